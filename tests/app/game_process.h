#pragma once
// The real program started as a process of its own, headless, in a data
// folder with its documents folder elsewhere.
#include <sys/types.h>

#include <string>

namespace apptest {

// Starts the game in `data` with its documents folder at `docs`, standard
// error into `error_file`; 0 when it could not be started.
pid_t spawn_game(const std::string& data, const std::string& docs, const std::string& error_file);

// Waits for the game's end, killing it after `patience_ms`: its exit code,
// or -1 when it was killed or ended by a signal.
int wait_game(pid_t pid, int patience_ms);

}  // namespace apptest
