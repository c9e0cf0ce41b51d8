#pragma once
// The debugger output channel. Text goes to standard error when the
// environment variable KELVORA_DEBUG_OUTPUT is set, and to a capture function
// when one is installed (tests).
#include <functional>
#include <string>

namespace plat {

void output_debug_string(const char* text);
// One line of the run's log (without its line end): always on standard
// error, and through the debug channel's capture.
void log_line(const char* text);
std::function<void(const std::string&)> set_debug_output_capture(std::function<void(const std::string&)> capture);

}  // namespace plat
