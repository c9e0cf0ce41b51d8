/*
 * Starts the game as a child process with a controlled environment and working folder, then polls
 * for its end and kills it after a deadline. A nonzero result of spawn_game is the pid that
 * wait_game reaps.
 */
#include "game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace apptest {

pid_t spawn_game(const std::string& data, const std::string& docs, const std::string& error_file) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    // Drops inherited values of the three names set below, so that each appears once in the
    // child's environment.
    if (key != "XDG_DOCUMENTS_DIR" && key != "SDL_VIDEODRIVER" && key != "ALSOFT_DRIVERS") env.push_back(entry);
  }
  env.push_back("XDG_DOCUMENTS_DIR=" + docs);
  env.push_back("SDL_VIDEODRIVER=offscreen");
  env.push_back("ALSOFT_DRIVERS=null");
  std::vector<char*> envp;
  // The pointers refer into env's strings, so env must be complete here: a later push_back could
  // move them.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = KV_TEST_GAME_PROGRAM;
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order added, so a relative error_file is created inside data.
  posix_spawn_file_actions_addchdir_np(&actions, data.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : 0;
}

int wait_game(pid_t pid, int patience_ms) {
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
    if (waited >= patience_ms) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught; this wait collects the dead child so that no zombie stays.
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace apptest
