#pragma once
// The reporter: the program started again by a fault's handler with
// "--bug-report FILE SAVE-FOLDER". In a clean process it reads the report
// file, shows the bug report dialog and, on Send, sends the report to the
// server of BUGREPORT.INI. The program's entry hands it the arguments
// before anything else runs.
#include <string>

#include "platform/types.h"

inline constexpr const char* kBugReportWord = "--bug-report";
inline constexpr size_t kMaxReportFile = 16 * 1024;

// Reads a report file the reporter may read: a name ending in ".dmz", a
// regular file of at most 16 KiB lying in `program_folder` or `save_folder`.
// The text up to its first zero byte; false with the reason in `error`.
bool read_report_file(const std::string& path, const std::string& program_folder, const std::string& save_folder,
                      std::string& text, std::string& error);

// Sends the text with the fields the dialog's Send stored, in one mode-1
// message: resolve, connect, wait up to 20 s for the connection (serving
// window messages), write, let the send complete, close. True when the
// message went out.
bool send_bug_report(const std::string& host, u16 port, const std::string& text);

// The whole reporter; its exit code.
int run_bug_reporter(int argc, char** argv);
