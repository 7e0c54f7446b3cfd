#pragma once
// Memory for the way out. When an allocation fails, the program ends through
// its normal error path ("Memory allocation error", status 3, outputs flushed
// and closed, the terminal restored). That path must itself be able to throw
// and print: a small reserve taken at start-up is given back the moment
// memory runs out, before std::bad_alloc is thrown.
namespace glean {

// Takes the reserve and installs the handler; first thing in main(). False
// when not even the reserve can be had: the program cannot run, and ends at
// once with the message and status 3 (nothing is open yet).
bool keep_memory_for_errors();

}  // namespace glean
