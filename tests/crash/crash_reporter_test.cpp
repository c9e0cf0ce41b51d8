/*
 * Runs a small probe program as a child process, lets it fault, and judges it by its exit status,
 * the report file it leaves, its standard error and what a report server in this process receives.
 * An end-to-end case builds a ProbeRun, calls serve() if the reporter is to find a server, then
 * run(), and drain() before it looks at what arrived. The server's callbacks write to two globals
 * that the ProbeRun constructor resets, so only one run may be alive at a time. The last case
 * calls send_bug_report directly, without a child.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "crash/comm_server.h"
#include "crash/crash_reporter.h"
#include "crash/event_waiter.h"
#include "support/test_support.h"

#ifndef KV_CRASH_PROBE
// The fallback is a relative path, so the copy in ProbeRun then looks for the probe in the test's
// working directory.
#define KV_CRASH_PROBE "crash_probe"
#endif

namespace {

std::vector<std::vector<u8>> g_reports_received;
// Counts connections and is not lowered when a reporter leaves, so zero at the end means that
// nobody connected during the run.
int g_reporters_accepted = 0;

void reporter_accepted(CommServer*, u32, u32) { ++g_reporters_accepted; }
// The bytes are copied out, so a recorded message does not depend on the server's buffer after the
// callback returns.
void reporter_message(CommServer*, u32, const u8* data, u32 n) { g_reports_received.emplace_back(data, data + n); }
void reporter_left(CommServer*, u32, u32, u32) {}

// Gives full paths in whatever order readdir yields them. A folder that cannot be opened gives an
// empty list, which the callers' size checks then report.
std::vector<std::string> files_in(const std::string& dir, const std::string& end) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // The strict comparison skips a file named just ".dmz" and keeps the unsigned subtraction
      // from wrapping. For "a.dmz" it compares 4 characters from position 1.
      if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
        out.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  return out;
}

// The probe copied into a folder of its own, a home with the save folder,
// and a report server on 127.0.0.1 pumped while the probe runs.
struct ProbeRun {
  std::string root, bin, home, save, probe;
  CommServer server;
  EventWaiter waiter;
  std::string err;
  // The raw waitpid status. If run() stops at a failed assertion, only run() returns and the test
  // goes on; the -1 then fails the WIFEXITED check, since its low seven bits are not zero.
  int status = -1;

  explicit ProbeRun(const std::string& name) {
    g_reports_received.clear();
    g_reporters_accepted = 0;
    root = kvtest::fresh_dir(name);
    bin = root + "/bin";
    home = root + "/home";
    save = home + "/Documents/My Games/Kelvroa 2";
    probe = bin + "/crash_probe";
    kvtest::write_text(save + "/keep", "");
    std::filesystem::create_directories(bin);
    // A copy is needed because "fault-orphan" deletes its own file and folder. rmdir takes only an
    // empty folder, so nothing else may lie in bin before such a run.
    std::filesystem::copy_file(KV_CRASH_PROBE, probe);
    WaiterServer* servers[] = {&server};
    waiter.init(0, nullptr, 1, servers, 0, nullptr);
  }
  ~ProbeRun() {
    // The server was started on this waiter, so it is closed while the waiter still has its
    // handles.
    server.close();
    waiter.release();
  }
  void serve() {
    ASSERT_EQ(server.start(&waiter, 0, reporter_accepted, reporter_message, reporter_left, nullptr, 1), 1);
    // Written after the start because it carries the port the server reports, and before run()
    // because the reporter takes its server from it.
    kvtest::write_text(save + "/BUGREPORT.INI", "host = 127.0.0.1\nport = " + std::to_string(server.port()) + "\n");
  }
  // Runs the probe to the end of its standard error, which the reporter
  // shares, so the reporter has finished too.
  void run(const char* mode, const char* answer) {
    // The environment is built from nothing, so the child sees the test's home and not the real
    // one. Only the variables named below are passed on.
    std::vector<std::string> env = {"HOME=" + home, "SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null"};
    for (const char* pass : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
      if (const char* v = std::getenv(pass)) env.push_back(std::string(pass) + "=" + v);
    if (answer) env.push_back(std::string("CRASH_PROBE_ANSWER=") + answer);
    std::vector<char*> envp;
    // These pointers lead into the strings of env, so env must not change after this loop.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = probe, word = mode;
    char* argv[] = {program.data(), word.data(), nullptr};

    int pipe_fds[2];
    // Close-on-exec keeps both pipe ends out of the child. The dup2 onto descriptor 2 does not
    // carry the flag, so standard error stays open there and in the reporter.
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, read would not see the end of the stream and the loop
    // would use up its rounds.
    close(pipe_fds[1]);
    ASSERT_EQ(spawned, 0);
    // Bounded: a minute of rounds at most.
    bool open = true;
    for (int round = 0; open && round < 6000; ++round) {
      pollfd p{pipe_fds[0], POLLIN, 0};
      // The wait is short because this same thread also serves the reporter's connection, further
      // down in the round. A hang-up wakes poll too, and the read then returns 0.
      if (poll(&p, 1, 10) > 0) {
        char buf[4096];
        const ssize_t n = read(pipe_fds[0], buf, sizeof buf);
        if (n > 0)
          err.append(buf, size_t(n));
        else
          open = false;
      }
      if (server.started()) waiter.wait(0);
    }
    close(pipe_fds[0]);
    // Checked before waitpid, which would block for as long as the child is still running.
    ASSERT_FALSE(open) << "the probe did not finish";
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  // What the server still has to take in: the reporter is gone, so its
  // bytes are all there.
  void drain() {
    // Runs its full 200 waits while the server is up, about 0.2 s when nothing comes in. It does
    // not stop at the first message, so a second one would show up as well.
    for (int i = 0; i < 200 && server.started(); ++i) waiter.wait(1);
  }
  bool said(const std::string& s) const { return err.find(s) != std::string::npos; }
};

std::string file_text(const std::string& path) {
  const std::vector<unsigned char> b = kvtest::read_file(path);
  return std::string(b.begin(), b.end());
}

TEST(CrashReporterEndToEnd, HeadlessTheDialogGoesToStandardErrorAndNothingIsSent) {
  ProbeRun run("reporter_headless");
  run.serve();
  run.run("fault", nullptr);
  ASSERT_TRUE(WIFEXITED(run.status));
  // With SIGSEGV as 11 this is 139: the probe exits by itself with that code and is not killed by
  // the signal.
  EXPECT_EQ(WEXITSTATUS(run.status), 128 + SIGSEGV);
  const std::vector<std::string> files = files_in(run.bin, ".dmz");
  ASSERT_EQ(files.size(), 1u) << run.err;
  EXPECT_EQ(files[0].rfind(run.probe + "-", 0), 0u);
  const std::string text = file_text(files[0]);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\0');
  // The first zero byte is also the last byte, so the text has one terminator and none inside.
  EXPECT_EQ(text.find('\0'), text.size() - 1);
  EXPECT_EQ(text.rfind("System:  ", 0), 0u);
  // The leading line break ties a label to the start of its line. The zero write address is the
  // null pointer the probe stores through.
  for (const char* line :
       {"\r\nProcess:  ", "\r\nModule:  ", "\r\nDate Modified:  ", "\r\nException Code:  C0000005",
        "\r\nWrite Address:  0000000000000000", "\r\nRegisters:\r\nRAX: ", "\r\nCall Stack:\r\n", "  Exception Offset"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // The home folder is written as "~" (the probe lies outside it).
  EXPECT_NE(text.find("Process:  " + run.probe), std::string::npos);
  EXPECT_TRUE(run.said("Bug Report\nThis application has encountered an error.")) << run.err;
  EXPECT_TRUE(run.said("Send sends it to 127.0.0.1"));
  EXPECT_TRUE(run.said("[Kelvora 2 Call Stack] System:  "));
  run.drain();
  EXPECT_EQ(g_reporters_accepted, 0);
  EXPECT_TRUE(g_reports_received.empty());
}

TEST(CrashReporterEndToEnd, SendDeliversOneMessageOfTheReport) {
  ProbeRun run("reporter_send");
  run.serve();
  run.run("fault", ("send|it crashed on the menu|" + std::string(40, 'm')).c_str());
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 128 + SIGSEGV);
  EXPECT_TRUE(run.said("bug report: sent to 127.0.0.1")) << run.err;
  // Started through /proc/self/exe, it still carries the program's name.
  EXPECT_TRUE(run.said("reporter process: crash_probe\n")) << run.err;
  // Waits for the first message; the drain after it gives a surplus one time to arrive before the
  // count is checked.
  kvtest::pump_until([] { return !g_reports_received.empty(); }, [&] { run.waiter.wait(1); }, 2000);
  run.drain();
  ASSERT_EQ(g_reports_received.size(), 1u) << run.err;
  const std::vector<u8>& m = g_reports_received[0];
  const std::vector<std::string> files = files_in(run.bin, ".dmz");
  ASSERT_EQ(files.size(), 1u);
  std::string text = file_text(files[0]);
  // The file's closing zero byte is not part of the message, so it is dropped before the lengths
  // are compared.
  text.pop_back();
  // The message is 200 bytes of fields and then at most 1901 bytes of text: a report of 500
  // characters makes 700 bytes, one of 5000 makes 2101.
  const size_t n = std::min<size_t>(text.size(), 1901);
  ASSERT_EQ(m.size(), 200 + n);
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[1]), 3), std::string("KV\0", 3));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[34])), "it crashed on the menu");
  // Forty letters were given and 31 arrive, with the terminator at offset 194, still ahead of the
  // text at 200.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[163])), std::string(31, 'm'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[200]), n), text.substr(0, n));
}

TEST(CrashReporterEndToEnd, NoSettingsNoServer) {
  ProbeRun run("reporter_no_settings");
  // Started directly and not through serve(), so a server listens but no settings file names it.
  // Zero connections then come from the absent settings, not from an absent server.
  ASSERT_EQ(run.server.start(&run.waiter, 0, reporter_accepted, reporter_message, reporter_left, nullptr, 1), 1);
  // The player's Send is not there to give.
  run.run("fault", "send|x|y");
  EXPECT_FALSE(run.said("bug report: sent")) << run.err;
  run.drain();
  EXPECT_EQ(g_reporters_accepted, 0);
  EXPECT_EQ(files_in(run.bin, ".dmz").size(), 1u);
}

TEST(CrashReporterEndToEnd, WithoutItsFolderTheFileGoesToTheSaveFolder) {
  ProbeRun run("reporter_orphan");
  run.run("fault-orphan", nullptr);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 128 + SIGSEGV);
  // There is no serve() here, so run() skips the pumping and the dialog has no server to name.
  const std::vector<std::string> files = files_in(run.save, ".dmz");
  ASSERT_EQ(files.size(), 1u) << run.err;
  EXPECT_EQ(files[0].rfind(run.save + "/crash_probe-", 0), 0u);
  // The dialog writes the home folder as "~".
  EXPECT_TRUE(run.said("The report was saved as ~/Documents/My Games/Kelvroa 2/crash_probe-")) << run.err;
  EXPECT_TRUE(run.said("No report server is set"));
  EXPECT_EQ(file_text(files[0]).rfind("System:", 0), 0u);
}

TEST(CrashReporterEndToEnd, TheReporterRefusesOtherFiles) {
  ProbeRun run("reporter_refuses");
  const std::string outside = run.root + "/elsewhere/report.dmz";
  kvtest::write_text(outside, "System:  not ours");
  kvtest::write_text(run.bin + "/big.dmz", std::string(20 * 1024, 'b'));
  const std::string save_arg = run.save + "/";
  // The first file lies outside both the program's and the save folder; the second is in the
  // program's folder but 20480 bytes long. The reporter is started directly on each, without a
  // fault.
  for (const std::string& file : {outside, run.bin + "/big.dmz"}) {
    std::vector<std::string> env = {"HOME=" + run.home, "SDL_VIDEODRIVER=offscreen"};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = run.probe, word = "--bug-report", f = file, s = save_arg;
    char* argv[] = {program.data(), word.data(), f.data(), s.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << file;
  }
}

TEST(CrashReporterSend, NoServerListeningSendsNothingAndSaysSo) {
  // A port that was just given up.
  u16 port = 0;
  {
    CommServer server;
    EventWaiter waiter;
    WaiterServer* servers[] = {&server};
    waiter.init(0, nullptr, 1, servers, 0, nullptr);
    ASSERT_EQ(server.start(&waiter, 0, reporter_accepted, reporter_message, reporter_left, nullptr, 1), 1);
    // Has to be read before the close; the number is then used with nobody behind it.
    port = server.port();
    server.close();
    waiter.release();
  }
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(send_bug_report("127.0.0.1", port, "System:  nobody listens"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("nothing sent"), std::string::npos) << said;
  // "sent to" is the wording of a delivered report, so it must not appear beside the failure.
  EXPECT_EQ(said.find("sent to"), std::string::npos) << said;
}

}  // namespace
