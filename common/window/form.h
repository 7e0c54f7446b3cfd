#pragma once
// The data-entry form: fields placed in the active window, each editing one of
// the caller's text slots through an edit text of its own. The slots receive
// the edit texts only when the form is finished; an escaped form leaves them as
// they were when the fields were defined.
//
// Every way of leaving a field runs its check routine first, and finishing the
// form runs every check in screen order; a refusal keeps the refused field
// current with the cursor on its first position.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/window/keys.h"

namespace glean {

class Kit;

// Letter conversion of typed keys (text from the slot is shown unchanged).
enum class Letters {
  as_typed,
  mixed_case,  // capital at the start and after a blank or , - . / _; small elsewhere
  capitals,
};

// A check routine gets the field's edit text (exactly the field's width,
// blank-padded, NUL-terminated behind the view) and returns true to accept it
// or false to refuse it, having shown its own message.
using FieldCheck = std::function<bool(std::string_view text)>;

struct FieldDefinition {
  int row = 0, col = 0;      // inside the active window
  char* slot = nullptr;      // the caller's text, NUL-terminated within slot_size
  size_t slot_size = 0;      // at least the field's width plus one
  std::string_view picture;  // one '*' per position, each taking 0x20 to 0x7E
  Letters letters = Letters::as_typed;
  // The text is kept right-justified (trailing blanks move to the front): when
  // the field is defined, on Enter and before its check runs.
  bool right_justified = false;
  bool show_initial = true;  // start from the slot's text, else from blanks
  FieldCheck check = {};     // may be empty: every text is accepted
  int16_t help_category = 0;
};

enum class FormEnd { finished, escaped };

// Trailing blanks move to the front: the text of a right-justified field.
void right_justify(std::string& text);

class Form {
 public:
  // Begins a form in the active window: the attribute of the field being edited
  // and the attribute of the others.
  Form(Kit& kit, uint8_t edit_attr, uint8_t field_attr);

  // Pads (or cuts) the slot to the field's width, terminates it right behind
  // and shows the field.
  void define(const FieldDefinition& def);

  // Takes keys until the form is finished (every check accepted, every edit
  // text copied into its slot) or escaped (nothing copied).
  FormEnd read();

  // A field's edit text as it stands while the form is read (the slots get
  // the edit texts only when the form is finished).
  std::string_view edit_text(size_t field) const { return fields_[field].text; }

 private:
  struct Field {
    FieldDefinition def;
    int width;
    std::string text;
  };
  enum class Step { stay, finish, escape };

  Step handle(KeyCode key);
  void type(char ch);
  bool leave_to(size_t target, int target_pos);
  bool check(size_t field);
  bool finish_checks();
  void enter_field(size_t field, int pos);
  void delete_at(int pos);
  void draw(size_t field);
  void place_cursor();

  Kit& kit_;
  uint8_t edit_attr_, field_attr_;
  std::vector<Field> fields_;
  size_t current_ = 0;
  int pos_ = 0;
  bool insert_ = false;
};

}  // namespace glean
