// The report file the bug reporter reads back.
#include <cstdlib>
#include <string>
#include <vector>

#include "crash/crash_report.h"
#include "crash/crash_reporter.h"
#include "fuzz_target.h"

namespace {

void report_file_run(const u8* data, size_t size) {
  const std::string name = kvfuzz::write_input("REPORT.dmz", data, size);
  std::string text, error;
  if (!read_report_file(name, ".", ".", text, error)) {
    if (size <= kMaxReportFile || error.empty()) std::abort();
    return;
  }
  if (text.size() > kMaxReportFile || text.find('\0') != std::string::npos) std::abort();
  u8 message[CrashReport::kMessageSize];
  if (build_report_message("d", "e", text.data(), text.size(), message) > CrashReport::kMessageSize) std::abort();
  kvfuzz::reached();
}

void report_file_seeds(kvfuzz::Seeds& out) {
  CrashReport report;
  report.set_program_path("/opt/game/kelvora");
  report.set_maps_text("00400000-00500000 r-xp 00000000 08:01 1 /opt/game/kelvora\n");
  plat::ExceptionInfo info;
  info.exception_code = plat::EXCEPTION_ACCESS_VIOLATION;
  info.instruction = reinterpret_cast<const void*>(u64(0x401000));
  for (int i = 0; i < 8; ++i) info.frames[info.frame_count++] = reinterpret_cast<void*>(u64(0x401000 + 16 * i));
  std::vector<char> block(CrashReport::kTextSize);
  const size_t n = report.build_text(info, block.data(), block.size());
  out.push_back({"report.dmz", kvfuzz::Bytes(block.begin(), block.begin() + long(n) + 1)});
  out.push_back({"empty.dmz", {}});
  out.push_back({"too_large.dmz", kvfuzz::Bytes(kMaxReportFile + 1, 'x'), true});
}

const int report_file_registered = kvfuzz::add_target({"report_file", report_file_run, report_file_seeds, nullptr});

}  // namespace
