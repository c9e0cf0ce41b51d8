#pragma once
// The shell's own options, read before anything else starts: --help and
// --version answer and end the program; any other word beginning with
// "--" is refused with the usage. Everything else (the developer words,
// nothing at all) is left to the program.
#include <cstdio>

// Exit codes of the shell's own refusals; 1 stays the code of a normal run.
inline constexpr int kExitUsage = 2, kExitNoData = 3, kExitStartFailed = 4;

// -1 to go on; otherwise the exit code, the text written to `out` (help,
// version) or `err` (an unknown option).
int read_shell_options(int argc, char** argv, std::FILE* out, std::FILE* err);

// The game runs in its data folder; outside one it says which folder it
// needs on `err` and answers false.
bool in_data_folder(std::FILE* err);

// The version the program reports, on --version and on the title screen.
extern const char* const kProgramVersion;
