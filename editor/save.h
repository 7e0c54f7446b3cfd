#pragma once
// Saving the node's record at the end of a pass that F10 asked to save.
namespace glean {

struct Editor;

// Writes the record back into the node file (stamped "V 5.0" and the node id)
// and shows the saved message once the record has reached the file. False
// after the failure's message; the editor then ends with status 7.
bool save_configuration(Editor& ed);

}  // namespace glean
