/*
 * Runs the restarted program as the reporter: it checks the arguments, loads the report file,
 * shows the dialog and, on Send, delivers the text to the configured server. run_bug_reporter
 * leads through these steps, ReportDialog hands dialog events to the global crash_report, and
 * send_bug_report makes one connection with report_client and report_waiter. What the user typed
 * reaches the sender through the globals report_email and report_details. The session and
 * report_text must be set before the dialog opens, since its handlers read them.
 */
#include "crash/crash_reporter.h"

#include <cstdio>
#include <cstring>

#include "core/misc.h"
#include "crash/comm_client.h"
#include "crash/crash_report.h"
#include "crash/event_waiter.h"
#include "crash/report_settings.h"
#include "platform/bug_report_dialog.h"
#include "platform/crash_io.h"
#include "platform/messages.h"
#include "platform/winsock.h"

namespace {

constexpr u32 kConnectWaitMs = 20000;
constexpr u32 kSendSleepMs = 2000;

bool ends_with(const std::string& s, const char* end) {
  const size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

class ReportDialog final : public plat::BugReportDialogHandler {
 public:
  void on_init(plat::BugReportDialogBox& box) override { crash_report.init_dialog(box); }
  bool on_command(plat::BugReportDialogBox& box, int control, int code) override {
    return crash_report.dialog_proc(box, control, code);
  }
};

}  // namespace

bool read_report_file(const std::string& path, const std::string& program_folder, const std::string& save_folder,
                      std::string& text, std::string& error) {
  if (!ends_with(path, ".dmz")) {
    error = "not a report file (no .dmz name)";
    return false;
  }
  const std::string real = plat::crash_real_path(path);
  if (real.empty()) {
    error = "no such file";
    return false;
  }
  // File and folders are compared as resolved paths, so different spellings of one folder still
  // match.
  const std::string folder = folder_of(real);
  const std::string program = plat::crash_real_path(program_folder);
  const std::string save = plat::crash_real_path(save_folder);
  // Only the file's direct folder counts, so a file in a subfolder is refused. A folder that did
  // not resolve is empty and matches nothing.
  if (folder.empty() || ((program.empty() || folder != program) && (save.empty() || folder != save))) {
    error = "the file lies outside the program's and the save folder";
    return false;
  }
  u64 size = 0;
  if (!plat::crash_regular_file_size(real.c_str(), &size)) {
    error = "not a regular file";
    return false;
  }
  if (size > kMaxReportFile) {
    error = "the file is larger than 16 KiB";
    return false;
  }
  std::FILE* f = std::fopen(real.c_str(), "rb");
  if (!f) {
    error = "the file cannot be read";
    return false;
  }
  // One byte more than the limit, so that a file that grew after the size check shows up as 16385
  // bytes read. Exactly 16384 is accepted.
  char buf[kMaxReportFile + 1];
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  if (n > kMaxReportFile) {
    error = "the file is larger than 16 KiB";
    return false;
  }
  // report writes a zero behind the text, which is not taken over; without one, the n bytes read
  // are the bound.
  text.assign(buf, strnlen(buf, n));
  return true;
}

bool send_bug_report(const std::string& host, u16 port, const std::string& text) {
  CommClient* clients[] = {&report_client};
  // The waiter needs its slot for the client before connect is given the waiter. Each way out from
  // here on releases it.
  report_waiter.init(1, clients, 0, nullptr, 0, nullptr);
  const plat::HOSTENT* found = plat::gethostbyname(host.c_str());
  if (!found || !found->h_addr_list || !found->h_addr_list[0]) {
    std::fprintf(stderr, "bug report: the server %s does not resolve; nothing sent\n", host.c_str());
    report_waiter.release();
    return false;
  }
  plat::IN_ADDR address{};
  // Copies the four bytes of the first IPv4 address as they are, already in network order.
  std::memcpy(&address.s_addr, found->h_addr_list[0], 4);
  const std::string dotted = plat::inet_ntoa(address);
  if (report_client.connect(&report_waiter, dotted.c_str(), port, crash_report_on_receive, 0, 1) == 0) {
    std::fprintf(stderr, "bug report: no connection to %s port %u; nothing sent\n", host.c_str(), unsigned(port));
    report_waiter.release();
    return false;
  }
  const u32 start = Misc::get_time();
  u8 message[CrashReport::kMessageSize];
  const u16 length = build_report_message(report_details, report_email, text.data(), text.size(), message);
  for (;;) {
    // Waiting in slices of 50 ms lets the state and the time limit be checked even when nothing is
    // signalled. A negative result is a failed wait, and ends the loop.
    if (report_waiter.wait(50) < 0) break;
    plat::Msg msg;
    if (plat::peek_message(msg, true)) {
      if (msg.message == plat::WM_QUIT) break;
      plat::translate_message(msg);
      plat::dispatch_message(msg);
    }
    const i32 state = report_client.get_state();
    if (state == CommClient::kRemoved || state == CommClient::kFailed) break;
    if (Misc::get_time() - start > kConnectWaitMs) break;
    if (state == CommClient::kConnected) break;
  }
  // Read before the write, so the verdict rests on the connection as it was when the message was
  // handed over.
  const bool connected = report_client.get_state() == CommClient::kConnected;
  // A client still connecting queues the message; a failed one refuses it.
  const int queued = report_client.write(message, length);
  // The sleep is alertable so that completion routines can run on this thread. The count of
  // completed sends means something only after it.
  plat::SleepEx(kSendSleepMs, true);
  const bool sent = connected && queued == 1 && report_client.sends_completed() > 0;
  // The client is closed while the waiter still has its slot; only then are the handles released.
  report_client.close();
  report_waiter.release();
  if (sent)
    std::fprintf(stderr, "bug report: sent to %s port %u\n", host.c_str(), unsigned(port));
  else
    std::fprintf(stderr, "bug report: the server %s port %u did not answer; nothing sent\n", host.c_str(),
                 unsigned(port));
  return sent;
}

// Gives 2 when the arguments or the file are refused and 0 once the dialog has been shown, even if
// sending failed.
int run_bug_reporter(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], kBugReportWord) != 0) {
    std::fprintf(stderr, "bug report: usage: %s %s FILE SAVE-FOLDER\n", argc > 0 ? argv[0] : "kelvora", kBugReportWord);
    return 2;
  }
  plat::crash_name_process(argv[0]);
  // The folders are the reporter's own, as the game's handler named them.
  crash_report.init();
  // init has just worked out the save folder anew, and the argument must equal it character for
  // character. A reporter started with another HOME or working folder can therefore end here.
  if (std::strcmp(argv[3], crash_report.save_folder()) != 0) {
    std::fprintf(stderr, "bug report: %s is not the save folder; nothing read\n", argv[3]);
    return 2;
  }
  CrashReport::Session session;
  session.file = argv[2];
  std::string error;
  if (!read_report_file(session.file, folder_of(crash_report.program_path()), crash_report.save_folder(), session.text,
                        error)) {
    std::fprintf(stderr, "bug report: %s: %s; nothing sent\n", session.file.c_str(), error.c_str());
    return 2;
  }
  const ReportSettings settings = load_report_settings(crash_report.save_folder());
  session.host = settings.host;
  session.port = settings.port;
  session.settings_path = std::string(crash_report.save_folder()) + "BUGREPORT.INI";
  crash_report.set_session(&session);
  // Points into session.text, which must stay unchanged while the dialog can show it.
  report_text = session.text.c_str();

  ReportDialog dialog;
  const int answer = plat::run_bug_report_dialog("Bug Report", dialog);
  if (answer == 1 && !session.host.empty()) {
    if (!send_bug_report(session.host, session.port, session.text))
      std::fprintf(stderr, "bug report: the report is kept in %s\n", session.file.c_str());
  }
  // The session is a local, so the globals drop their pointers to it before it goes.
  crash_report.set_session(nullptr);
  report_text = nullptr;
  return 0;
}
