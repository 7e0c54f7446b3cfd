#pragma once
// Saving the node's record at the end of a pass that F10 asked to save.
namespace glean {

struct Editor;

// Writes the record back into the node file (stamped "V 5.0" and the node id)
// and shows the saved message once the record has reached the file. Any
// failure prints its message and ends the editor with status 7.
void save_configuration(Editor& ed);

}  // namespace glean
