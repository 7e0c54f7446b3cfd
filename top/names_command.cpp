/*
 * Carries out one change to the name rules, or none, and then prints the rules as they stand. The
 * command decides how the store is opened, each name argument is split into a caller's name, and
 * refusals, which come back as text, go to the error stream and set the exit status.
 */
#include "top/names_command.h"

#include "common/glyphs/glyphs.h"
#include "common/process/exit_status.h"
#include "top/name_rules.h"
#include "top/schema.h"
#include "top/store_file.h"

namespace glean {
namespace {

std::string shown(const std::string& first, const std::string& last) {
  return cp437_to_utf8(last.empty() ? first : first + " " + last);
}

void list_names(Database& db, std::ostream& out) {
  const NameRules rules = stored_name_rules(db);
  if (rules.empty()) out << "no names hidden or merged\n";
  for (const FoldedName& name : rules.hidden)
    out << "hidden  " << shown(name.first, name.second) << "\n";
  for (const NameMerge& m : rules.merged)
    out << "merged  " << shown(m.from.first, m.from.second) << " into "
        << shown(m.into.first, m.into.last) << "\n";
}

// A name hidden or merged before the first import is kept for it: those two
// make the store. A look at the names, or a rule taken back, needs one.
std::unique_ptr<Database> store_for(Command command) {
  if (command != Command::hide && command != Command::merge) return open_existing_store();
  auto db = std::make_unique<Database>(kStoreName, /*create=*/true, kBusyTimeoutMs);
  open_store(*db);
  return db;
}

}  // namespace

int names_command(const Options& o, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<Database> store = store_for(o.command);
  Database& db = *store;
  std::vector<PersonName> names;
  for (const std::string& arg : o.names) names.push_back(name_argument(arg));
  int status = 0;
  const auto said = [&](std::string result) {
    // An empty result means done. Once a refusal has set the status, a later success does not
    // clear it.
    if (result.empty()) return;
    err << "gleantop: " << kStoreName << ": " << cp437_to_utf8(result) << "\n";
    status = status_code(ExitStatus::failed);
  };
  switch (o.command) {
    case Command::hide:
      for (const PersonName& name : names) said(hide_name(db, name));
      break;
    case Command::unhide:
      for (const PersonName& name : names) said(unhide_name(db, name));
      break;
    // The indexes are in range because the option parser lets merge through only with exactly two
    // names, and unmerge with one.
    case Command::merge: said(merge_name(db, names[0], names[1])); break;
    case Command::unmerge: said(unmerge_name(db, names[0])); break;
    default: break;
  }
  // Printed after a refusal too, so the output shows what did take hold.
  list_names(db, out);
  return status;
}

}  // namespace glean
