#pragma once
// The crash report. In the faulting process, on the guard's alternate stack,
// `report` only builds the text into a fixed block, writes the report file
// and starts the program again as the reporter ("--bug-report FILE
// SAVE-FOLDER"); nothing there takes the heap or a lock, since the fault may
// have broken either. The reporter, a clean process, shows the bug report
// dialog and sends the report only on the player's Send, to the server that
// BUGREPORT.INI in the save folder names.
#include <cstddef>
#include <string>

#include "platform/bug_report_dialog.h"
#include "platform/crash_guard.h"
#include "platform/crash_io.h"
#include "platform/module.h"
#include "platform/types.h"

class CommClient;
class EventWaiter;

class CrashReport {
 public:
  static constexpr size_t kTextSize = 16 * 1024;
  static constexpr int kMaxFrames = 20;
  static constexpr size_t kPathSize = 260;  // paths cut at 259 characters
  static constexpr size_t kMessageSize = 2101;
  static constexpr size_t kMessageHeader = 200;
  static constexpr size_t kMessageText = kMessageSize - kMessageHeader;
  static constexpr u16 kDefaultPort = 2907;

  CrashReport() = default;
  ~CrashReport();
  CrashReport(const CrashReport&) = delete;
  CrashReport& operator=(const CrashReport&) = delete;

  // Looks the debug-help library and the module snapshot functions up
  // (missing here: null entries) and prepares what the fault handler needs:
  // the program's path, the reporter's arguments, the home and save folders
  // and the local-time offset.
  void init();
  // The whole report of a fault: the text, the file (write_file non-zero),
  // the reporter started. Signal-safe.
  void report(const plat::ExceptionInfo& info, int write_file);

  // The text into `out` (at most `size` - 1 characters, zero-terminated);
  // its length. It starts with "System:".
  size_t build_text(const plat::ExceptionInfo& info, char* out, size_t size) const;
  // The system line and the call stack, appended; each answers the count of
  // characters written.
  size_t windows_version(plat::CrashText& out) const;
  size_t walk_stack(const plat::ExceptionInfo& info, plat::CrashText& out) const;
  // The module holding an address: its path (cut at 259 characters) and
  // base.
  bool find_module(u64 address, char* path, u64* base) const;
  // The report file's name for a clock reading: the program's path, then
  // "-YYYY-MM-DD-HHMMSS.dmz" in local time, in `folder` when given (ending
  // in '/') else beside the program. False when it does not fit.
  bool file_name(i64 now, const char* folder, char* out, size_t size) const;

  // The reporter's dialog: its command handling and its opening.
  bool dialog_proc(plat::BugReportDialogBox& box, int control, int code);
  void init_dialog(plat::BugReportDialogBox& box);

  // What init takes from the system; tests set them.
  void set_program_path(const char* path);
  void set_home(const char* home);
  void set_save_folder(const char* folder);
  void set_time_offset(i64 seconds) { time_offset_ = seconds; }
  // A maps text to find modules in instead of the process's own (tests).
  void set_maps_text(const char* text) { maps_text_ = text; }
  const char* program_path() const { return program_path_; }
  const char* save_folder() const { return save_folder_; }
  const char* file_path() const { return file_path_; }
  i64 time_offset() const { return time_offset_; }

  // The reporter's view of the report: its file, what it says, the server.
  struct Session {
    std::string file;
    std::string text;
    std::string host;  // empty: no server set
    u16 port = kDefaultPort;
    std::string settings_path;
  };
  void set_session(const Session* session) { session_ = session; }

 private:
  // A path as the text writes it: the home folder as "~", cut at 259.
  void put_path(plat::CrashText& out, const char* path) const;
  // The same for the dialog's texts.
  std::string home_as_tilde(const std::string& path) const;

  HMODULE dbghelp = nullptr;
  HMODULE kernel = nullptr;
  FARPROC mini_dump_write_dump = nullptr;
  FARPROC create_snapshot = nullptr;
  FARPROC module_first = nullptr;
  FARPROC module_next = nullptr;

  char program_path_[kPathSize] = {};
  char home_[kPathSize] = {};
  char save_folder_[kPathSize] = {};
  char file_path_[2 * kPathSize] = {};
  char* reporter_argv_[5] = {};
  i64 time_offset_ = 0;
  const char* maps_text_ = nullptr;
  const Session* session_ = nullptr;
};

extern CrashReport crash_report;

// The report's globals: the text, the fields the dialog's Send reads (their
// last bytes always zero), and the client and waiter that send it.
extern const char* report_text;
extern char report_email[33];
extern char report_details[129];
extern CommClient report_client;
extern EventWaiter report_waiter;

// The message: kind 1, the product tag, the details, the e-mail and at most
// 1,901 bytes of the text, into a buffer of kMessageSize; its length.
u16 build_report_message(const char* details, const char* email, const char* text, size_t text_size, u8* out);

// The receive handler of the report's client: the server's words are ignored.
void crash_report_on_receive(CommClient* client, const u8* data, u32 length);
