// The report file the bug reporter reads back.
#include <algorithm>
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
    // A refusal is allowed only for a file above kMaxReportFile, and it must come with an error
    // text. Any smaller file has to be read, whatever bytes it holds.
    if (size <= kMaxReportFile || error.empty()) std::abort();
    return;
  }
  // The input may contain zero bytes or be damaged, but the text handed on must be free of zeros
  // and within the limit.
  if (text.size() > kMaxReportFile || text.find('\0') != std::string::npos) std::abort();
  u8 message[CrashReport::kMessageSize];
  // The returned length must fit the fixed message buffer, even for a text of the full
  // kMaxReportFile bytes.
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
  // The eight frames run from 0x401000 to 0x401070 in steps of 16, all inside the one mapped range
  // given above.
  for (int i = 0; i < 8; ++i) info.frames[info.frame_count++] = reinterpret_cast<void*>(u64(0x401000 + 16 * i));
  std::vector<char> block(CrashReport::kTextSize);
  const size_t n = report.build_text(info, block.data(), block.size());
  // One byte more than build_text returned is kept, so this seed also carries the byte that
  // follows the text.
  out.push_back({"report.dmz", kvfuzz::Bytes(block.begin(), block.begin() + long(n) + 1)});
  // Reports of other faults, a deep stack and a long map of modules, as the
  // reporter writes them, and one cut at its size limit.
  const struct {
    const char* name;
    u32 code;
    int frames;
  } kinds[] = {{"divide.dmz", plat::EXCEPTION_INT_DIVIDE_BY_ZERO, 1},
               {"stack.dmz", plat::EXCEPTION_STACK_OVERFLOW, plat::ExceptionInfo::kMaxFrames},
               {"instruction.dmz", plat::EXCEPTION_ILLEGAL_INSTRUCTION, 0},
               {"float.dmz", plat::EXCEPTION_FLT_INVALID_OPERATION, 3}};
  std::string maps;
  for (int i = 0; i < 40; ++i)
    maps += std::to_string(0x7f0000000000ull + u64(i) * 0x1000) + "-0 r-xp 00000000 08:01 " + std::to_string(i) +
            " /usr/lib/libmodule" + std::to_string(i) + ".so\n";
  // The same block is reused for each report, so only the first m bytes belong to the current one.
  for (const auto& k : kinds) {
    CrashReport r;
    r.set_program_path("/home/player/kelvora/kelvora");
    r.set_save_folder("/home/player/My Games/");
    r.set_time_offset(3600);
    r.set_maps_text(maps.c_str());
    plat::ExceptionInfo e;
    e.exception_code = k.code;
    e.instruction = reinterpret_cast<const void*>(u64(0x7f0000001234));
    // The frame counts go from none to kMaxFrames, which fills the frame array exactly and must
    // not be exceeded.
    for (int i = 0; i < k.frames; ++i)
      e.frames[e.frame_count++] = reinterpret_cast<void*>(u64(0x7f0000000000 + 64 * i));
    const size_t m = r.build_text(e, block.data(), block.size());
    out.push_back({k.name, kvfuzz::Bytes(block.begin(), block.begin() + long(m))});
  }
  // The block still starts with the last report of the loop. The copy is capped at the block's
  // size and then padded with spaces if that is shorter, so the seed is exactly kMaxReportFile
  // bytes long.
  kvfuzz::Bytes at_limit(block.begin(), block.begin() + long(std::min(kMaxReportFile, block.size())));
  at_limit.resize(kMaxReportFile, ' ');
  out.push_back({"at_limit.dmz", at_limit});
  out.push_back({"empty.dmz", {}});
  // One byte over the limit, the only size condition under which the run accepts a refusal.
  out.push_back({"too_large.dmz", kvfuzz::Bytes(kMaxReportFile + 1, 'x'), true});
}

const int report_file_registered = kvfuzz::add_target({"report_file", report_file_run, report_file_seeds, nullptr});

}  // namespace
