/*
 * Turns a fault into a text report and, in the restarted program, drives the dialog that shows it.
 * CrashReport::init gathers beforehand what the fault handler needs, so that report can work from
 * fixed buffers: build_text fills a static block, file_name chooses the path and the program is
 * started again with reporter_argv_. In the reporter, init_dialog and dialog_proc work on the
 * session and on the global text, e-mail and details, which build_report_message packs into one
 * message. Without an earlier init there is no environment to start the reporter with, and the
 * text goes to stderr.
 */
#include "crash/crash_report.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "crash/comm_client.h"
#include "crash/event_waiter.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/text_window.h"

CrashReport crash_report;
const char* report_text = nullptr;
char report_email[33] = {};
char report_details[129] = {};
CommClient report_client;
EventWaiter report_waiter;

namespace {

// The reporter's texts, by string number.
const char* const kReportStrings[] = {
    "",
    "An error report can be created to help us fix this problem. It holds the paths of the program and its "
    "libraries, the processor's registers, the call stack and what you type below, and is sent unencrypted to the "
    "server named in BUGREPORT.INI.",
    "This application has encountered an error. We apologize for any inconvenience. ",
    "Please provide any relevant details about what was happening when the problem occurred:",
    "View Bug Report",
    "Email (Optional) :",
    "Send",
};

// Ends in '/', because file_name puts the file's name straight behind the folder.
constexpr const char* kSaveSubfolder = "/My Games/Kelvroa 2/";

// The environment the reporter starts with, taken at init.
std::vector<char*> g_report_environment;

// Cuts the text to size - 1 characters and terminates it. A null source gives an empty string,
// which is how an unset HOME leaves home_ empty.
void copy_into(char* out, size_t size, const char* s) {
  size_t i = 0;
  for (; s && i + 1 < size && s[i]; ++i) out[i] = s[i];
  if (size) out[i] = 0;
}

// Where the text goes when no reporter can show it.
void text_to_stderr(const char* text, size_t n) {
  // Written straight to descriptor 2: stdio has a lock and buffers that the fault may have left in
  // any state.
  plat::crash_write_all(2, text, n);
  plat::crash_write_all(2, "\n", 1);
}

size_t text_length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

CrashReport::~CrashReport() {
  if (dbghelp) FreeLibrary(dbghelp);
}

void CrashReport::set_program_path(const char* path) { copy_into(program_path_, sizeof program_path_, path); }
void CrashReport::set_home(const char* home) { copy_into(home_, sizeof home_, home); }
void CrashReport::set_save_folder(const char* folder) { copy_into(save_folder_, sizeof save_folder_, folder); }

void CrashReport::init() {
  dbghelp = LoadLibraryA("DBGHELP.DLL");
  mini_dump_write_dump = GetProcAddress(dbghelp, "MiniDumpWriteDump");
  kernel = LoadLibraryA("KERNEL32");
  create_snapshot = GetProcAddress(kernel, "CreateToolhelp32Snapshot");
  module_first = GetProcAddress(kernel, "Module32First");
  module_next = GetProcAddress(kernel, "Module32Next");

  plat::crash_program_path(program_path_, sizeof program_path_);
  set_home(std::getenv("HOME"));
  // The save folder as the start-up will build it (it does so later).
  std::string documents = plat::documents_folder(false);
  // The working folder stands in for a missing documents folder. If that is unknown too, the save
  // folder stays empty and report tries only the place beside the program.
  if (documents.empty()) {
    const std::string cwd = plat::crash_working_folder();
    if (!cwd.empty()) documents = cwd + "/My Documents";
  }
  // The joined string is a temporary that lives until the end of this statement, long enough for
  // set_save_folder to copy it.
  set_save_folder(documents.empty() ? "" : (documents + kSaveSubfolder).c_str());

  // The offset is worked out here because localtime_r may load time zone data, which the fault
  // handler must not do. The handler only adds it to a clock reading: 7200 for a zone two hours
  // ahead of UTC.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  time_offset_ = localtime_r(&now, &local) ? i64(local.tm_gmtoff) : 0;

  // Holds pointers to the environment's strings, not copies, and ends with the null that marks the
  // list's end. After init it has at least that null, so report takes an empty vector to mean that
  // init has not run.
  g_report_environment.clear();
  for (char** e = plat::crash_environment(); e && *e; ++e) g_report_environment.push_back(*e);
  g_report_environment.push_back(nullptr);
  // The arguments point at the member buffers themselves. The file name that report writes into
  // file_path_ later is therefore passed on without touching this array.
  reporter_argv_[0] = program_path_;
  reporter_argv_[1] = const_cast<char*>("--bug-report");
  reporter_argv_[2] = file_path_;
  reporter_argv_[3] = save_folder_;
  reporter_argv_[4] = nullptr;
}

// The home folder must match up to a '/' or the path's end: with home "/home/al", "/home/al/x"
// becomes "~/x" but "/home/albert/x" stays whole. A home of one character or none, such as "/", is
// not shortened. The "~" counts towards the cut, leaving 258 characters for the rest.
void CrashReport::put_path(plat::CrashText& out, const char* path) const {
  const size_t home = text_length(home_);
  size_t left = kPathSize - 1;
  if (home > 1 && std::strncmp(path, home_, home) == 0 && (path[home] == '/' || path[home] == 0)) {
    out.text("~");
    path += home;
    --left;
  }
  out.text(path, left);
}

// The caller's path buffer must hold kPathSize bytes. When a maps text is searched, a miss leaves
// the path empty and the base untouched.
bool CrashReport::find_module(u64 address, char* path, u64* base) const {
  if (!maps_text_) return plat::crash_find_module(address, path, kPathSize, base);
  plat::MapsScanner scan(address);
  scan.feed(maps_text_, text_length(maps_text_));
  scan.finish();
  path[0] = 0;
  if (!scan.found()) return false;
  copy_into(path, kPathSize, scan.path());
  *base = scan.base();
  return true;
}

size_t CrashReport::windows_version(plat::CrashText& out) const {
  const size_t before = out.size();
  char name[200];
  out.text("\r\nSystem:  ");
  out.text(plat::crash_system_name(name, sizeof name) ? name : "unknown");
  return out.size() - before;
}

size_t CrashReport::walk_stack(const plat::ExceptionInfo& info, plat::CrashText& out) const {
  const size_t before = out.size();
  const u64 fault = reinterpret_cast<u64>(info.instruction);
  // The guard's frames begin inside its handler; the fault's own frame is
  // the one at the faulting instruction.
  int first = 0;
  // If the faulting address is not among the frames, first stays 0 and the whole list is printed
  // behind the fault's own line.
  for (int i = 0; i < info.frame_count && i < plat::ExceptionInfo::kMaxFrames; ++i)
    if (reinterpret_cast<u64>(info.frames[i]) == fault) {
      first = i + 1;
      break;
    }
  u64 last_base = 0;
  bool any_module = false;
  char path[kPathSize];
  // k counts the lines and i indexes the guard's frames. With the fault at frames[3], first is 4:
  // k = 0 prints the fault address itself, and k = 1 goes on with frames[4]. A null fault address
  // prints no line of its own but still uses up one of the kMaxFrames rounds.
  for (int k = 0, i = first - 1; k < kMaxFrames; ++k, ++i) {
    u64 address = fault;
    if (k > 0) {
      if (i >= info.frame_count || i >= plat::ExceptionInfo::kMaxFrames) break;
      address = reinterpret_cast<u64>(info.frames[i]);
    } else if (!address) {
      continue;
    }
    u64 base = 0;
    if (find_module(address, path, &base)) {
      // A module's heading is written only when the base changes, so neighbouring frames of one
      // module share it; the sequence A, A, B, A gives three headings. any_module makes sure that
      // the first module gets its heading even at base 0.
      if (!any_module || base != last_base) {
        out.text("\r\n");
        out.hex(base, 16);
        out.text("  ");
        put_path(out, path);
        last_base = base;
        any_module = true;
      }
      out.text("\r\n  +");
      // The offset from the module's base stays the same wherever the module was loaded: 0x401234
      // in a module at 0x400000 gives 0x1234.
      out.hex(address - base, 8);
      if (k == 0) out.text("  Exception Offset");
    } else {
      out.text("\r\n");
      out.hex(address, 16);
    }
  }
  return out.size() - before;
}

// Each part starts with its own line break, so parts can be left out without leaving blank lines.
// The order matters at the front: windows_version has to come first for the text to begin with
// "System:" once the first break is dropped.
size_t CrashReport::build_text(const plat::ExceptionInfo& info, char* block, size_t size) const {
  plat::CrashText out(block, size);
  windows_version(out);
  out.text("\r\nProcess:  ");
  put_path(out, program_path_);

  const u64 fault = reinterpret_cast<u64>(info.instruction);
  char path[kPathSize];
  u64 base = 0;
  if (fault && find_module(fault, path, &base)) {
    out.text("\r\nModule:  ");
    put_path(out, path);
    i64 modified = 0;
    // With a maps text set, the paths need not name files on this machine, so no file date is
    // looked up.
    if (!maps_text_ && plat::crash_file_time(path, &modified)) {
      const plat::CrashDate d = plat::crash_date(modified + time_offset_);
      out.text("\r\nDate Modified:  ");
      out.dec(u64(d.month), 2);
      out.text("/");
      out.dec(u64(d.day), 2);
      out.text("/");
      out.dec(u64(d.year));
    }
  } else {
    out.text("\r\nException Addr:  ");
    out.hex(fault, 16);
  }
  out.text("\r\nException Code:  ");
  out.hex(info.exception_code, 8);
  // A signal another process sent (kill) carries no data address.
  if (info.exception_code == plat::EXCEPTION_ACCESS_VIOLATION && info.signal_code > 0) {
    out.text(info.write_access ? "\r\nWrite Address:  " : "\r\nRead Address:  ");
    out.hex(reinterpret_cast<u64>(info.fault_address), 16);
  }
  out.text("\r\nInstruction: ");
  u8 code[16];
  // After a jump to a bad address the instruction pointer itself may be unreadable. Only as many
  // bytes as the read reports are printed, and none for a null address.
  const size_t readable = fault ? plat::crash_read_memory(fault, code, sizeof code) : 0;
  for (size_t i = 0; i < readable; ++i) {
    out.text(" ");
    out.hex(code[i], 2);
  }
  out.text("\r\nRegisters:");
  // Four registers to a line: indexes 0, 4 and 8 start a new one, so nine registers take three
  // lines.
  for (int i = 0; i < info.register_count && i < plat::ExceptionInfo::kMaxRegisters; ++i) {
    out.text(i % 4 == 0 ? "\r\n" : "  ");
    out.text(info.register_names[i] ? info.register_names[i] : "?");
    out.text(": ");
    out.hex(info.registers[i], 16);
  }
  out.text("\r\nCall Stack:");
  walk_stack(info, out);
  // Every line was written with its line end in front.
  out.drop_front(2);
  return out.size();
}

// Without a folder the whole program path is kept and the time appended: "/opt/run" at 14:07:09 on
// 5 March 2024 gives "/opt/run-2024-03-05-140709.dmz". With folder "/s/" only the part behind the
// last '/' is used, giving "/s/run-2024-03-05-140709.dmz".
bool CrashReport::file_name(i64 now, const char* folder, char* out, size_t size) const {
  if (!program_path_[0] || size == 0) return false;
  plat::CrashText t(out, size);
  const char* name = program_path_;
  if (folder) {
    for (const char* p = program_path_; *p; ++p)
      if (*p == '/') name = p + 1;
    t.text(folder);
  }
  t.text(name);
  const plat::CrashDate d = plat::crash_date(now + time_offset_);
  t.text("-");
  t.dec(u64(d.year));
  t.text("-");
  t.dec(u64(d.month), 2);
  t.text("-");
  t.dec(u64(d.day), 2);
  t.text("-");
  t.dec(u64(d.hour), 2);
  t.dec(u64(d.minute), 2);
  t.dec(u64(d.second), 2);
  t.text(".dmz");
  // A full buffer cannot be told from a cut name, so a name of exactly size - 1 characters is
  // refused as well. For the 520 bytes of file_path_ the longest accepted name has 518.
  return t.size() + 1 < size;
}

// The text is built before anything that can fail, so it can still go to stderr when no file can
// be written or the reporter does not start.
void CrashReport::report(const plat::ExceptionInfo& info, int write_file) {
  // Static to keep 16 KiB off the guard's alternate stack, and because report_text goes on
  // pointing here after the return.
  static char block[kTextSize];
  const size_t n = build_text(info, block, sizeof block);
  report_text = block;
  if (!write_file) {
    // The reporter reads the file: without one, nobody shows it.
    text_to_stderr(block, n);
    return;
  }
  // Read once, so that both places would get the same time in the name.
  const i64 now = plat::crash_now();
  bool written = false;
  // Tries beside the program first, then the save folder. A name that does not fit, a file that
  // cannot be created and a failed write all lead on to the next place, and file_path_ ends up
  // holding the name that worked.
  for (int place = 0; place < 2 && !written; ++place) {
    if (place == 1 && !save_folder_[0]) break;
    if (!file_name(now, place == 0 ? nullptr : save_folder_, file_path_, sizeof file_path_)) continue;
    const int fd = plat::crash_create_file(file_path_);
    if (fd < 0) continue;
    // The text and its terminating zero.
    written = plat::crash_write_all(fd, block, n + 1);
    plat::crash_close(fd);
  }
  // Nowhere to keep it, or no reporter to show it.
  if (!written || g_report_environment.empty() ||
      plat::crash_start_self(reporter_argv_, g_report_environment.data()) < 0)
    text_to_stderr(block, n);
}

// Follows the same boundary rule as put_path. It may use std::string because it serves the dialog,
// not the fault handler.
std::string CrashReport::home_as_tilde(const std::string& path) const {
  const size_t home = text_length(home_);
  if (home > 1 && path.compare(0, home, home_) == 0 && (path.size() == home || path[home] == '/'))
    return "~" + path.substr(home);
  return path;
}

void CrashReport::init_dialog(plat::BugReportDialogBox& box) {
  // Texts come from the table cut at 255 characters.
  auto string = [](int i) { return std::string(kReportStrings[i]).substr(0, 255); };
  box.set_text(plat::kBugTitleId, string(2));
  std::string info = string(1);
  // Without a session only the general text is shown, and Send stays disabled further down.
  if (session_) {
    info += "\n\nThe report was saved as " + home_as_tilde(session_->file) + ".";
    if (session_->host.empty())
      info +=
          "\n\nNo report server is set, so it cannot be sent. To name one, write the lines \"host = NAME\" and "
          "\"port = N\" into " +
          home_as_tilde(session_->settings_path) + ".";
    else
      info += "\n\nSend sends it to " + session_->host + ", port " + std::to_string(session_->port) + ".";
  }
  box.set_text(plat::kBugInfoId, info);
  box.set_text(plat::kBugViewId, string(4));
  box.set_text(plat::kBugPromptId, string(3));
  box.set_text(plat::kBugEmailLabelId, string(5));
  box.set_text(plat::kBugSendId, string(6));
  // With no server to send to, Send is disabled and the focus goes to the view button instead.
  const bool can_send = session_ && !session_->host.empty();
  box.enable(plat::kBugSendId, can_send);
  box.set_focus(can_send ? plat::kBugSendId : plat::kBugViewId);
}

// The result tells whether the control was handled here; unknown controls give false.
bool CrashReport::dialog_proc(plat::BugReportDialogBox& box, int control, int code) {
  switch (control) {
    case plat::kBugSendId:
      if (code == 0) {
        // The fields are copied out before the dialog ends, because the message is built from
        // these globals only after it has closed. The last byte is zeroed so that both strings end
        // however much was filled in.
        box.get_text(plat::kBugEmailId, report_email, 32);
        box.get_text(plat::kBugDetailsId, report_details, 128);
        report_email[32] = 0;
        report_details[128] = 0;
        // This value comes back as the dialog's answer, and run_bug_reporter sends only on 1.
        box.end(1);
      }
      return true;
    case plat::kBugCancelId:
      box.end(0);
      return true;
    case plat::kBugViewId:
      // However long its lines, the window fits the screen and scrolls.
      plat::show_text_window(nullptr, report_text ? report_text : "", "Kelvora 2 Call Stack");
      return true;
    case 102:
    case plat::kBugEmailId:
      return true;
    default:
      return false;
  }
}

// Fixed layout: kind at 0, tag at 1, details at 34, e-mail at 163, text at 200. Zeroing the buffer
// first terminates the short fields, since at most 127 and 31 bytes are copied into them. The
// length covers only the text used: 100 bytes give 300, while 5000 are cut to 1901 and give 2101.
u16 build_report_message(const char* details, const char* email, const char* text, size_t text_size, u8* out) {
  std::memset(out, 0, CrashReport::kMessageSize);
  out[0] = 1;
  std::memcpy(out + 1, "KV", 2);
  if (details) std::memcpy(out + 34, details, strnlen(details, 127));
  if (email) std::memcpy(out + 163, email, strnlen(email, 31));
  size_t n = text ? text_size : 0;
  if (n > CrashReport::kMessageText) n = CrashReport::kMessageText;
  if (n) std::memcpy(out + CrashReport::kMessageHeader, text, n);
  return u16(CrashReport::kMessageHeader + n);
}

void crash_report_on_receive(CommClient*, const u8*, u32) {}
