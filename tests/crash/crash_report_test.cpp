/*
 * Checks the crash report from the fault to the player's answer: the text built from an
 * ExceptionInfo and a memory map, the message and file name, the settings that name a server, the
 * reading of saved files and the dialog. The text tests use a synthetic map, so offsets can be
 * worked out by hand. The dialog tests pass a session to CrashReport and share the globals
 * report_text, report_email and report_details. These outlive a test, so report_text has to be
 * reset before the text it points to is gone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "crash/crash_report.h"
#include "crash/crash_reporter.h"
#include "crash/report_settings.h"
#include "platform/bug_report_dialog.h"
#include "platform/crash_io.h"
#include "platform/font_raster.h"
#include "support/test_support.h"

namespace {

// Two files mapped in pieces, a gap of anonymous memory and the stack.
const char kReportMaps[] =
    "00400000-00401000 r--p 00000000 08:01 100    /opt/game/kelvora\n"
    "00401000-00500000 r-xp 00001000 08:01 100    /opt/game/kelvora\n"
    "00500000-00510000 rw-p 00000000 00:00 0 \n"
    "7f0000000000-7f0000001000 r--p 00000000 08:01 200    /home/player/lib/libfoo.so\n"
    "7f0000001000-7f0000100000 r-xp 00001000 08:01 200    /home/player/lib/libfoo.so\n"
    "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0      [stack]";

// A report object on the synthetic maps, its home /home/player.
struct ReportRig {
  CrashReport report;
  ReportRig() {
    report.set_program_path("/opt/game/kelvora");
    report.set_home("/home/player");
    // The report shortens paths under this folder to ~, so libfoo.so is listed as ~/lib/libfoo.so
    // while the program under /opt keeps its full path.
    report.set_save_folder("/home/player/save/");
    report.set_maps_text(kReportMaps);
    report.set_time_offset(0);
  }
  // build_text returns the length of the text, which is used here so that the comparison does not
  // rest on a terminator.
  std::string text(const plat::ExceptionInfo& info) {
    std::vector<char> block(CrashReport::kTextSize);
    const size_t n = report.build_text(info, block.data(), block.size());
    return std::string(block.data(), n);
  }
};

// Builds a SIGSEGV at instruction `at` that touched data address 0x10. The same `at` goes into
// RIP, so a test can look for it in both the register line and the call stack.
plat::ExceptionInfo report_fault(u64 at, u32 code = plat::EXCEPTION_ACCESS_VIOLATION) {
  plat::ExceptionInfo info;
  info.signal = 11;
  info.signal_code = 1;  // an address not mapped
  info.exception_code = code;
  info.instruction = reinterpret_cast<const void*>(at);
  info.fault_address = reinterpret_cast<const void*>(u64(0x10));
  info.register_count = 2;
  info.register_names[0] = "RAX";
  info.registers[0] = 0x1122334455667788ull;
  info.register_names[1] = "RIP";
  info.registers[1] = at;
  return info;
}

// Appends to the frames already there, so repeated calls build up one stack.
void add_frames(plat::ExceptionInfo& info, std::initializer_list<u64> frames) {
  for (u64 f : frames) info.frames[info.frame_count++] = reinterpret_cast<void*>(f);
}

TEST(CrashReportText, LinesInOrderFromTheSystemToTheStack) {
  ReportRig rig;
  plat::ExceptionInfo info = report_fault(0x401234);
  info.write_access = true;
  // The handler's own frame first, then the fault and its callers: two in
  // the program, one in the library, back in the program, then nowhere.
  add_frames(info, {0x7f0000000aa0, 0x401234, 0x401300, 0x401400, 0x7f0000002500, 0x401500, 0x12345678});
  const std::string t = rig.text(info);
  char system[200];
  ASSERT_TRUE(plat::crash_system_name(system, sizeof system));
  // The system line is asked from the same function the report uses, so the expected text holds on
  // any machine. The Instruction line stays empty because the synthetic address has no readable
  // bytes.
  const std::string expected = std::string("System:  ") + system +
                               "\r\nProcess:  /opt/game/kelvora"
                               "\r\nModule:  /opt/game/kelvora"
                               "\r\nException Code:  C0000005"
                               "\r\nWrite Address:  0000000000000010"
                               "\r\nInstruction: "
                               "\r\nRegisters:"
                               "\r\nRAX: 1122334455667788  RIP: 0000000000401234"
                               "\r\nCall Stack:"
                               "\r\n0000000000400000  /opt/game/kelvora"
                               "\r\n  +00001234  Exception Offset"
                               "\r\n  +00001300"
                               "\r\n  +00001400"
                               "\r\n00007F0000000000  ~/lib/libfoo.so"
                               "\r\n  +00002500"
                               "\r\n0000000000400000  /opt/game/kelvora"
                               "\r\n  +00001500"
                               "\r\n0000000012345678";
  EXPECT_EQ(t, expected);
}

TEST(CrashReportText, WithoutTheFileTheReportGoesToStandardError) {
  ReportRig rig;
  ::testing::internal::CaptureStderr();
  rig.report.report(report_fault(0x401234), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, rig.text(report_fault(0x401234)) + "\n");
  EXPECT_EQ(std::string(report_text), rig.text(report_fault(0x401234)));
  // report() leaves the global pointing at its text; it is reset so that later tests do not see
  // this report.
  report_text = nullptr;
}

// The exception code decides whether there is a line, and write_access only chooses its wording: a
// division by zero marked as a write still gets none.
TEST(CrashReportText, TheAccessLineOnlyForAccessFaults) {
  struct Case {
    u32 code;
    bool write;
    const char* line;  // null: no access line
  } cases[] = {
      {plat::EXCEPTION_ACCESS_VIOLATION, true, "\r\nWrite Address:  0000000000000010\r\n"},
      {plat::EXCEPTION_ACCESS_VIOLATION, false, "\r\nRead Address:  0000000000000010\r\n"},
      {plat::EXCEPTION_INT_DIVIDE_BY_ZERO, true, nullptr},
      {plat::EXCEPTION_ILLEGAL_INSTRUCTION, false, nullptr},
  };
  ReportRig rig;
  for (const Case& c : cases) {
    plat::ExceptionInfo info = report_fault(0x401234, c.code);
    info.write_access = c.write;
    const std::string t = rig.text(info);
    if (c.line) {
      EXPECT_NE(t.find(c.line), std::string::npos) << t;
    } else {
      EXPECT_EQ(t.find(" Address:  "), std::string::npos) << t;
    }
  }
  // The signal of a kill: no data address to tell.
  plat::ExceptionInfo sent = report_fault(0x401234);
  // The exception code is still an access violation, so it is the signal code of 0 that suppresses
  // the line.
  sent.signal_code = 0;
  EXPECT_EQ(rig.text(sent).find(" Address:  "), std::string::npos);
}

TEST(CrashReportText, AnAddressInNoModuleAndReadableInstructionBytes) {
  ReportRig rig;
  // Real memory of this process, so the bytes can be read back into the Instruction line, while
  // its address lies in none of the synthetic modules.
  static const u8 code[16] = {0x48, 0x89, 0xE5, 0x90, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xFF};
  const u64 at = reinterpret_cast<u64>(code);
  plat::ExceptionInfo info = report_fault(at);
  add_frames(info, {at, 0x00500004});
  const std::string t = rig.text(info);
  // Sixteen hex digits and the terminating zero.
  char addr[17];
  plat::CrashText h(addr, sizeof addr);
  h.hex(at, 16);
  // With no module to name, the plain address stands where the Module line would be, ahead of the
  // exception code.
  EXPECT_NE(t.find(std::string("\r\nException Addr:  ") + addr + "\r\nException Code:"), std::string::npos) << t;
  EXPECT_EQ(t.find("Module:"), std::string::npos);
  EXPECT_NE(t.find("\r\nInstruction:  48 89 E5 90 01 02 03 04 05 06 07 08 09 0A 0B FF\r\n"), std::string::npos) << t;
  // The anonymous gap is no module either.
  EXPECT_NE(t.find(std::string("Call Stack:\r\n") + addr + "\r\n0000000000500004"), std::string::npos) << t;
}

TEST(CrashReportText, TwentyFramesAtMostAndPathsCutAt259) {
  ReportRig rig;
  // 5 + 300 = 305 characters, well past the cut at 259.
  const std::string long_path = "/opt/" + std::string(300, 'x');
  const std::string maps = "00400000-00500000 r-xp 00000000 08:01 100 " + long_path + "\n";
  rig.report.set_maps_text(maps.c_str());
  rig.report.set_program_path(long_path.c_str());
  plat::ExceptionInfo info = report_fault(0x401000);
  // Forty frames, the first equal to the fault address, all inside the one mapping so that each
  // would give an offset line.
  for (int i = 0; i < 40; ++i) add_frames(info, {u64(0x401000 + i)});
  const std::string t = rig.text(info);
  size_t offsets = 0;
  // Counts the offset lines. The twenty include the line of the fault itself, so nineteen callers
  // are listed.
  for (size_t p = t.find("\r\n  +"); p != std::string::npos; p = t.find("\r\n  +", p + 1)) ++offsets;
  EXPECT_EQ(offsets, 20u);
  EXPECT_NE(t.find("\r\nProcess:  " + long_path.substr(0, 259) + "\r\n"), std::string::npos);
  EXPECT_EQ(t.find(long_path.substr(0, 260)), std::string::npos);
}

// The fault line comes from info.instruction and not from the frames, so it is there even when no
// frame matches it.
TEST(CrashReportText, TheFirstFrameWithoutAMatchingGuardFrame) {
  // Without the fault among the guard's frames every frame is listed after it.
  ReportRig rig;
  plat::ExceptionInfo info = report_fault(0x401234);
  add_frames(info, {0x401300});
  const std::string t = rig.text(info);
  EXPECT_NE(t.find("Exception Offset\r\n  +00001300"), std::string::npos) << t;
}

TEST(CrashReportInit, TakesWhatTheHandlerNeeds) {
  CrashReport report;
  report.init();
  char exe[CrashReport::kPathSize] = {};
  // readlink writes no terminator; the zeroed array and the size less one supply it.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_STREQ(report.program_path(), exe);
  const std::string save = report.save_folder();
  const std::string end = "/My Games/Kelvroa 2/";
  // Checked first, because the subtraction in the next check would wrap for a shorter path.
  ASSERT_GT(save.size(), end.size());
  EXPECT_EQ(save.substr(save.size() - end.size()), end);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ASSERT_TRUE(localtime_r(&now, &local));
  // Seconds east of UTC at this moment, with summer time included when it is in force.
  EXPECT_EQ(report.time_offset(), i64(local.tm_gmtoff));
}

TEST(CrashReportMaps, PiecesOfAnySizeFindTheSameModule) {
  // From single characters, which split every field, up to the whole text at once, so the scanner
  // must carry a half-read line from one feed to the next.
  for (size_t piece : {size_t(1), size_t(7), size_t(64), sizeof kReportMaps}) {
    plat::MapsScanner scan(0x7f0000050000);
    // The size less one leaves out the string's terminator, and min shortens the last piece to
    // what remains.
    for (size_t i = 0; i < sizeof kReportMaps - 1; i += piece)
      scan.feed(kReportMaps + i, std::min(piece, sizeof kReportMaps - 1 - i));
    scan.finish();
    ASSERT_TRUE(scan.found()) << piece;
    // The address lies in the library's second piece, which starts at 0x7F0000001000; the base is
    // still the start of the first.
    EXPECT_EQ(scan.base(), 0x7f0000000000u);
    EXPECT_STREQ(scan.path(), "/home/player/lib/libfoo.so");
  }
  plat::MapsScanner stack(0x7ffd00000100);
  stack.feed(kReportMaps, sizeof kReportMaps - 1);
  // The last line of the map has no newline, so the stack's entry is complete only once finish()
  // is called. Its name is in brackets and no file, so it does not count as a module.
  stack.finish();
  EXPECT_FALSE(stack.found());
}

TEST(CrashReportMaps, TheProcessFindsItsOwnCode) {
  char path[CrashReport::kPathSize];
  u64 base = 0;
  // A function linked into the test program, so the module found must be the executable itself.
  const u64 here = reinterpret_cast<u64>(&plat::crash_find_module);
  ASSERT_TRUE(plat::crash_find_module(here, path, sizeof path, &base));
  EXPECT_LE(base, here);
  char exe[CrashReport::kPathSize] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_STREQ(path, exe);
  u8 byte;
  // Unreadable memory gives a count of 0 bytes; the call must not fault, since it would then crash
  // while handling a crash.
  EXPECT_EQ(plat::crash_read_memory(0, &byte, 1), 0u);
}

TEST(CrashReportMessage, LayoutAndCuts) {
  const std::string text(3000, 'r');
  // Filled with 0xEE so that a zero found later was written by the function and was not there
  // before.
  std::vector<u8> m(CrashReport::kMessageSize, 0xEE);
  const std::string long_email(40, 'e');
  char email[33] = {};
  std::strncpy(email, long_email.c_str(), 31);
  const u16 n = build_report_message("it fell over", email, text.data(), text.size(), m.data());
  // The text starts at byte 200 and is cut to 1901 bytes: 200 + 1901 = 2101.
  EXPECT_EQ(n, 2101);
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&m[1]), 3), std::string("KV\0", 3));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&m[34])), "it fell over");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&m[163])), std::string(31, 'e'));
  // The last byte of each area before the text: details run from 34 to 162, the email from 163 to
  // 195. They must be zero even when a field is filled to its limit.
  for (size_t i : {size_t(33), size_t(162), size_t(195), size_t(199)}) EXPECT_EQ(m[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&m[200]), 1901), text.substr(0, 1901));
  // A short text: 200 + its length, the rest cleared.
  EXPECT_EQ(build_report_message(nullptr, nullptr, "abc", 3, m.data()), 203);
  // This byte held an 'r' of the longer message before, so zero shows that the rest of the buffer
  // is cleared. Null details and email count as empty.
  EXPECT_EQ(m[203], 0);
  EXPECT_EQ(m[34], 0);
}

TEST(CrashReportFile, NameFromTheLocalTime) {
  CrashReport report;
  report.set_program_path("/opt/game/kelvora");
  // One hour east of UTC, so 08:05:07 becomes 090507 in the name.
  report.set_time_offset(3600);
  std::tm at{};
  at.tm_year = 2009 - 1900;
  // tm_mon counts from 0, so 1 is February.
  at.tm_mon = 1;
  at.tm_mday = 3;
  at.tm_hour = 8;  // 9 o'clock an hour east
  at.tm_min = 5;
  at.tm_sec = 7;
  const i64 now = i64(timegm(&at));
  char name[600];
  ASSERT_TRUE(report.file_name(now, nullptr, name, sizeof name));
  // Without a folder the file goes next to the program, named after its full path; with one, only
  // the program's last path part is kept.
  EXPECT_STREQ(name, "/opt/game/kelvora-2009-02-03-090507.dmz");
  ASSERT_TRUE(report.file_name(now, "/home/p/save/", name, sizeof name));
  EXPECT_STREQ(name, "/home/p/save/kelvora-2009-02-03-090507.dmz");
  // The name takes 39 characters and a zero, so 20 bytes are too few, and the call fails and does
  // not cut it.
  EXPECT_FALSE(report.file_name(now, nullptr, name, 20));
  // Dates across leap days and before 1970.
  const plat::CrashDate leap = plat::crash_date(951782400);  // 29 February 2000
  EXPECT_EQ(leap.year * 10000 + leap.month * 100 + leap.day, 20000229);
  // One second before 1970 has to round down to the day before: day -1 and second 86399, which is
  // 23:59:59. Plain division towards zero would give day 0.
  const plat::CrashDate before = plat::crash_date(-1);
  EXPECT_EQ(before.year * 10000 + before.month * 100 + before.day, 19691231);
  EXPECT_EQ(before.hour * 10000 + before.minute * 100 + before.second, 235959);
}

ReportSettings settings_of(const std::string& text) {
  return read_report_settings(reinterpret_cast<const u8*>(text.data()), text.size());
}

TEST(CrashReportSettings, HostAndPortLines) {
  // Each line stands alone: a refused host leaves the port usable and the other way round. A
  // refused or absent port gives 2907, and a refused host an empty string. Keys ignore case, a
  // later line replaces an earlier one, and the limits are tried on both sides: 65535 and 65536,
  // 255 and 256 characters.
  struct Case {
    std::string text;
    std::string host;
    u16 port;
  } cases[] = {
      {"host = reports.example.org\nport = 4000\n", "reports.example.org", 4000},
      {"HOST=10.0.0.2\r\nPort = 65535\r\n", "10.0.0.2", 65535},
      {"port = 4000\n", "", 4000},
      {"host = a\nport = 0\n", "a", 2907},
      {"host = a\nport = 65536\n", "a", 2907},
      {"host = a\nport = 12ab\n", "a", 2907},
      {"host = a;rm -rf ~\n", "", 2907},
      {"host = a b\n", "", 2907},
      {"host = " + std::string(255, 'h') + "\n", std::string(255, 'h'), 2907},
      {"host = " + std::string(256, 'h') + "\n", "", 2907},
      {"; a comment = here\nserver = x\nhost = one\nhost = two", "two", 2907},
      // A long line is cut, and what is cut off does not become a line.
      {"# " + std::string(400, 'c') + "host = x\nport = 99\n", "", 99},
      {"", "", 2907},
  };
  for (const Case& c : cases) {
    const ReportSettings s = settings_of(c.text);
    EXPECT_EQ(s.host, c.host) << c.text.substr(0, 60);
    EXPECT_EQ(s.port, c.port) << c.text.substr(0, 60);
  }
}

TEST(CrashReportSettings, TheFileInTheSaveFolder) {
  const std::string dir = kvtest::fresh_dir("report_settings") + "/";
  // No file is no error: the host stays empty, which the dialog takes as having no server.
  EXPECT_TRUE(load_report_settings(dir).host.empty());
  kvtest::write_text(dir + "BUGREPORT.INI", "host = 127.0.0.1\nport = 3000\n");
  const ReportSettings s = load_report_settings(dir);
  EXPECT_EQ(s.host, "127.0.0.1");
  EXPECT_EQ(s.port, 3000);
  // The first line is valid by itself, but a file of more than 70 KiB is refused as a whole, so
  // the host stays empty.
  kvtest::write_text(dir + "BUGREPORT.INI", "host = 127.0.0.1\n" + std::string(70 * 1024, '#'));
  EXPECT_TRUE(load_report_settings(dir).host.empty());
}

TEST(CrashReportFile, TheReporterReadsOnlyItsOwnFiles) {
  const std::string dir = kvtest::fresh_dir("report_files");
  const std::string program = dir + "/bin", save = dir + "/save", other = dir + "/other";
  // The first 19 characters are the expected text. The zero after them ends the report, and what
  // follows it in the file is not returned.
  std::string report("System:  test\r\nline", 19);
  report.push_back('\0');
  report += "after the zero";
  kvtest::write_text(program + "/kelvora-1.dmz", report);
  kvtest::write_text(save + "/kelvora-2.dmz", "saved");
  kvtest::write_text(other + "/kelvora-3.dmz", "elsewhere");
  kvtest::write_text(program + "/notes.txt", "not a report");
  kvtest::write_text(program + "/big.dmz", std::string(20 * 1024, 'b'));
  // The link sits in an allowed folder but leads out of it, so the check has to look at where a
  // path ends up.
  ASSERT_EQ(symlink((other + "/kelvora-3.dmz").c_str(), (program + "/link.dmz").c_str()), 0);
  struct Case {
    std::string path;
    bool ok;
    std::string text;
  } cases[] = {
      {program + "/kelvora-1.dmz", true, "System:  test\r\nline"},
      {save + "/kelvora-2.dmz", true, "saved"},
      {program + "/../save/kelvora-2.dmz", true, "saved"},
      {other + "/kelvora-3.dmz", false, ""},
      {program + "/link.dmz", false, ""},
      {program + "/notes.txt", false, ""},
      {program + "/big.dmz", false, ""},
      {program + "/missing.dmz", false, ""},
      {program, false, ""},
  };
  for (const Case& c : cases) {
    std::string text, error;
    // One folder is passed with a closing slash and one without; both forms must work. The path
    // through ".." is accepted because it resolves into the save folder.
    EXPECT_EQ(read_report_file(c.path, program, save + "/", text, error), c.ok) << c.path << ": " << error;
    if (c.ok) {
      EXPECT_EQ(text, c.text);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

// The dialog on the report object, as the reporter runs it.
class ReportDialogHandler final : public plat::BugReportDialogHandler {
 public:
  explicit ReportDialogHandler(CrashReport& r) : report(r) {}
  void on_init(plat::BugReportDialogBox& box) override { report.init_dialog(box); }
  bool on_command(plat::BugReportDialogBox& box, int control, int code) override {
    return report.dialog_proc(box, control, code);
  }
  CrashReport& report;
};

struct DialogRig {
  CrashReport report;
  CrashReport::Session session;
  // Holds a reference to report, which must therefore be declared above it.
  ReportDialogHandler handler{report};
  plat::BugReportDialogBox box;
  kvtest::BoxRecorder boxes;
  explicit DialogRig(const std::string& host) {
    session.file = "/opt/game/kelvora-2009-02-03-090507.dmz";
    session.text = "System:  the report";
    session.host = host;
    session.settings_path = "/home/p/save/BUGREPORT.INI";
    report.set_session(&session);
    report_text = session.text.c_str();
    // Filled with a nonzero byte so that the tests can tell whether the dialog writes the closing
    // zeros itself.
    std::memset(report_email, 0x55, sizeof report_email);
    std::memset(report_details, 0x55, sizeof report_details);
    handler.on_init(box);
  }
  // The global points into this rig's session and would dangle once the session is destroyed.
  ~DialogRig() { report_text = nullptr; }
};

TEST(CrashReportDialog, OpeningTextsAndSendOnlyWithAServer) {
  DialogRig with("reports.example.org");
  EXPECT_EQ(with.box.text(plat::kBugTitleId),
            "This application has encountered an error. We apologize for any inconvenience. ");
  EXPECT_EQ(with.box.text(plat::kBugViewId), "View Bug Report");
  EXPECT_EQ(with.box.text(plat::kBugEmailLabelId), "Email (Optional) :");
  EXPECT_EQ(with.box.text(plat::kBugSendId), "Send");
  const std::string& info = with.box.text(plat::kBugInfoId);
  EXPECT_NE(info.find("unencrypted"), std::string::npos);
  EXPECT_EQ(info.find("anonymous"), std::string::npos);
  EXPECT_NE(info.find("saved as /opt/game/kelvora-2009-02-03-090507.dmz"), std::string::npos);
  EXPECT_NE(info.find("reports.example.org, port 2907"), std::string::npos);
  EXPECT_TRUE(with.box.enabled(plat::kBugSendId));
  EXPECT_EQ(with.box.focus(), plat::kBugSendId);

  DialogRig without("");
  without.report.set_home("/home/p");
  // The constructor has already opened the dialog, so it is opened again for the new home folder
  // to show in the text.
  without.handler.on_init(without.box);
  EXPECT_FALSE(without.box.enabled(plat::kBugSendId));
  EXPECT_NE(without.box.text(plat::kBugInfoId).find(" into ~/save/BUGREPORT.INI."), std::string::npos);
}

TEST(CrashReportDialog, CommandsAsTheDialogProcedureAnswersThem) {
  DialogRig rig("h");
  rig.box.set_text(plat::kBugEmailId, std::string(40, 'e'));
  rig.box.set_text(plat::kBugDetailsId, std::string(200, 'd'));
  EXPECT_TRUE(rig.report.dialog_proc(rig.box, plat::kBugEmailId, 0));
  EXPECT_TRUE(rig.report.dialog_proc(rig.box, 102, 0));
  // False tells the caller that the control is not one the procedure handles; email and control
  // 102 are accepted without further effect.
  EXPECT_FALSE(rig.report.dialog_proc(rig.box, 1234, 0));
  // A notification other than a click does not send.
  EXPECT_TRUE(rig.report.dialog_proc(rig.box, plat::kBugSendId, 1));
  EXPECT_FALSE(rig.box.ended());
  EXPECT_TRUE(rig.report.dialog_proc(rig.box, plat::kBugViewId, 0));
  ASSERT_EQ(rig.boxes.calls.size(), 1u);
  EXPECT_EQ(rig.boxes.calls[0].title, "Kelvora 2 Call Stack");
  EXPECT_EQ(rig.boxes.calls[0].text, "System:  the report");
  EXPECT_EQ(rig.boxes.calls[0].style, plat::MB_OK | plat::MB_ICONHAND);
  EXPECT_TRUE(rig.report.dialog_proc(rig.box, plat::kBugSendId, 0));
  EXPECT_EQ(rig.box.result(), 1);
  // The copies are cut to 31 and 127 characters, although the box holds 40 and 200.
  EXPECT_EQ(std::string(report_email), std::string(31, 'e'));
  EXPECT_EQ(std::string(report_details), std::string(127, 'd'));
  EXPECT_EQ(report_email[32], 0);
  EXPECT_EQ(report_details[128], 0);

  DialogRig cancel("h");
  EXPECT_TRUE(cancel.report.dialog_proc(cancel.box, plat::kBugCancelId, 0));
  EXPECT_EQ(cancel.box.result(), 0);
}

TEST(CrashReportDialog, TheResponderAnswersThroughTheProcedure) {
  DialogRig rig("h");
  // These runs use the global report object, so it needs the rig's session as well.
  crash_report.set_session(&rig.session);
  auto answer = [](bool send) {
    return [send](const plat::BugReportDialogBox&) { return plat::BugReportAnswer{send, "details", "me@here"}; };
  };
  plat::set_bug_report_responder(answer(true));
  ReportDialogHandler global(crash_report);
  EXPECT_EQ(plat::run_bug_report_dialog("Bug Report", global), 1);
  EXPECT_STREQ(report_details, "details");
  EXPECT_STREQ(report_email, "me@here");
  plat::set_bug_report_responder(answer(false));
  EXPECT_EQ(plat::run_bug_report_dialog("Bug Report", global), 0);
  // Send is not there to press without a server.
  CrashReport::Session no_server = rig.session;
  no_server.host.clear();
  crash_report.set_session(&no_server);
  plat::set_bug_report_responder(answer(true));
  // The responder asks to send, but the disabled button cannot be pressed, so the dialog ends with
  // 0 as if cancelled.
  EXPECT_EQ(plat::run_bug_report_dialog("Bug Report", global), 0);
  plat::set_bug_report_responder({});
  // The session is local to this test, so the global object must let go of it before the test
  // returns.
  crash_report.set_session(nullptr);
}

class CrashReportDialogView : public ::testing::Test {
 protected:
  void SetUp() override { font.open_default(13); }
  static plat::Rect centre_of(plat::Rect r) { return {r.x + r.w / 2, r.y + r.h / 2, 0, 0}; }
  // Presses the middle of a control. The result is true when the press ended the dialog, so Send
  // gives true while a field or View gives false.
  bool click(plat::BugReportDialogView& view, int id) {
    const plat::Rect c = centre_of(view.rect(id));
    return view.press(c.x, c.y);
  }
  plat::FontRaster font;
};

TEST_F(CrashReportDialogView, DrawsTheControlsAndShowsSendDisabled) {
  if (!font.is_open()) GTEST_SKIP() << "no installed font";
  DialogRig with("h"), without("");
  plat::BugReportDialogView on(with.box, with.handler, &font), off(without.box, without.handler, &font);
  plat::Canvas a(plat::BugReportDialogView::kWidth, plat::BugReportDialogView::kHeight);
  plat::Canvas b(plat::BugReportDialogView::kWidth, plat::BugReportDialogView::kHeight);
  on.draw(a);
  off.draw(b);
  const plat::Rect send = on.rect(plat::kBugSendId);
  // The button's face and its label's ink differ with its state.
  EXPECT_EQ(a.at(send.x + 3, send.y + 3), plat::kDialogButton);
  EXPECT_EQ(b.at(send.x + 3, send.y + 3), plat::kDialogFace);
  // Returns the lowest blue value in the rectangle, where dark ink is low and a light background
  // high. Two pixels are skipped on each side so that a border is not taken for text.
  auto darkest = [](const plat::Canvas& c, plat::Rect r) {
    u32 best = 0xFFu;
    for (int y = r.y + 2; y < r.y + r.h - 2; ++y)
      for (int x = r.x + 2; x < r.x + r.w - 2; ++x) best = std::min(best, c.at(x, y) & 0xFFu);
    return best;
  };
  EXPECT_LT(darkest(a, send), 0x40u);
  EXPECT_GT(darkest(b, send), 0x60u);
  // Text in every static (both lines of the prompt), white edit fields.
  const plat::Rect prompt = on.rect(plat::kBugPromptId);
  // The lower third holds the second line. Starting 2 pixels higher makes up for the margin that
  // darkest skips, so the scan begins at exactly two thirds of the height.
  EXPECT_LT(darkest(a, {prompt.x, prompt.y + prompt.h * 2 / 3 - 2, prompt.w, prompt.h / 3 + 2}), 0x40u);
  for (int id : {plat::kBugTitleId, plat::kBugInfoId, plat::kBugPromptId, plat::kBugEmailLabelId, plat::kBugViewId})
    EXPECT_LT(darkest(a, on.rect(id)), 0x40u) << id;
  const plat::Rect details = on.rect(plat::kBugDetailsId);
  EXPECT_EQ(a.at(details.x + details.w - 4, details.y + details.h - 4), plat::kDialogBack);
  // Many lines: the field shows its end, where the player types.
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "i\n";
  with.box.set_text(plat::kBugDetailsId, lines + "WWWWWW");
  on.draw(a);
  const int lh = font.line_height();
  // The field keeps 3 pixels free above and below its text, hence the 6.
  const int rows = (details.h - 6) / lh;
  // The last visible row, from 20 pixels in: a lone "i" does not reach that far but the W's do, so
  // ink here means that the final line is the one shown there.
  const plat::Rect last{details.x + 20, details.y + 3 + (rows - 1) * lh, 40, lh};
  EXPECT_LT(darkest(a, last), 0x40u);
  for (int id : {plat::kBugTitleId, plat::kBugInfoId, plat::kBugViewId, plat::kBugPromptId, plat::kBugDetailsId,
                 plat::kBugEmailLabelId, plat::kBugEmailId, plat::kBugSendId}) {
    const plat::Rect r = on.rect(id);
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, plat::BugReportDialogView::kWidth);
    EXPECT_LE(r.y + r.h, plat::BugReportDialogView::kHeight);
  }
}

TEST_F(CrashReportDialogView, ThePlayerTypesAndSends) {
  DialogRig rig("h");
  plat::BugReportDialogView view(rig.box, rig.handler, font.is_open() ? &font : nullptr);
  // The click ends nothing but moves the focus, which decides where the typed text goes.
  EXPECT_FALSE(click(view, plat::kBugDetailsId));
  view.type("It froze");
  // The control character is dropped and the rest of the same input is kept.
  view.type("\x01!");
  EXPECT_EQ(rig.box.text(plat::kBugDetailsId), "It froze!");
  view.key(plat::DialogKey::backspace);
  EXPECT_EQ(rig.box.text(plat::kBugDetailsId), "It froze");
  view.key(plat::DialogKey::tab);
  EXPECT_EQ(rig.box.focus(), plat::kBugEmailId);
  view.type("p@q.r");
  // View opens its message box and leaves the dialog running with the typed text intact.
  EXPECT_FALSE(click(view, plat::kBugViewId));
  EXPECT_EQ(rig.boxes.calls.size(), 1u);
  EXPECT_TRUE(click(view, plat::kBugSendId));
  EXPECT_EQ(rig.box.result(), 1);
  EXPECT_STREQ(report_details, "It froze");
  EXPECT_STREQ(report_email, "p@q.r");
}

TEST_F(CrashReportDialogView, KeysCancelAndTheDefaultButton) {
  DialogRig rig("h");
  plat::BugReportDialogView view(rig.box, rig.handler, nullptr);
  // The focus starts on Send when there is a server, so Enter sends at once. No font is passed, as
  // keys do not depend on drawing.
  EXPECT_TRUE(view.key(plat::DialogKey::enter));
  EXPECT_EQ(rig.box.result(), 1);

  DialogRig esc("h");
  plat::BugReportDialogView esc_view(esc.box, esc.handler, nullptr);
  EXPECT_TRUE(esc_view.key(plat::DialogKey::escape));
  EXPECT_EQ(esc.box.result(), 0);

  // Without a server neither Enter nor a click on Send ends it, and Tab
  // passes Send by.
  DialogRig off("");
  plat::BugReportDialogView off_view(off.box, off.handler, nullptr);
  EXPECT_FALSE(click(off_view, plat::kBugSendId));
  EXPECT_FALSE(off_view.key(plat::DialogKey::enter));
  EXPECT_EQ(off.boxes.calls.size(), 1u);  // Enter on View (the focus) views
  // Four presses in a row, so that the check covers more than the first step away from View.
  for (int i = 0; i < 4; ++i) {
    off_view.key(plat::DialogKey::tab);
    EXPECT_NE(off.box.focus(), plat::kBugSendId);
  }
  EXPECT_FALSE(off.box.ended());
}

}  // namespace
