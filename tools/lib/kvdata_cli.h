#pragma once
// The command line of `kvdata`, the data tool: its commands, their usage
// (-h or --help after the tool or a command prints it and does nothing
// else), and errors signed "kvdata" on standard error.
//
//   kvdata build <content folder> <data folder>
//   kvdata check <content folder> <data folder>
//   kvdata animconvert [-s] [pattern] | -L <am2 archive> <am3 archive>
namespace kvtools {

// argv[0] is the program. `register_rules` adds the content rules that
// build uses. 0 when done, 1 when something failed, 2 for a command line
// that names no command.
int kvdata_main(int argc, const char* const* argv, void (*register_rules)());

}  // namespace kvtools
