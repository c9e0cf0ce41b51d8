// BUGREPORT.INI: the report server the player names.
#include <cstdlib>
#include <string>

#include "crash/report_settings.h"
#include "fuzz_target.h"

namespace {

// Holds for every result, also after bad input: the port is never 0, and the host is at most
// kMaxHost characters of letters, digits, '-' and '.'. An empty host passes.
void report_settings_check(const ReportSettings& s) {
  if (s.port == 0 || s.host.size() > ReportSettings::kMaxHost) std::abort();
  for (char c : s.host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
      std::abort();
}

void report_settings_run(const u8* data, size_t size) {
  report_settings_check(read_report_settings(data, size));
  kvfuzz::write_input("BUGREPORT.INI", data, size);
  const ReportSettings loaded = load_report_settings("");
  report_settings_check(loaded);
  // The same bytes read from memory and from disk must name the same host. Above kMaxFile the two
  // ways may differ, so the comparison is skipped there.
  if (size <= ReportSettings::kMaxFile && loaded.host != read_report_settings(data, size).host) std::abort();
  kvfuzz::reached();
}

kvfuzz::Bytes report_settings_bytes(const std::string& s) { return kvfuzz::Bytes(s.begin(), s.end()); }

void report_settings_seeds(kvfuzz::Seeds& out) {
  out.push_back({"valid.ini", report_settings_bytes("host = reports.example.org\r\nport = 4000\r\n")});
  // The port 99999999 is far beyond 65535, the largest a 16-bit port can be.
  out.push_back({"long_lines.ini", report_settings_bytes("; " + std::string(500, 'x') +
                                                         "\nhost = " + std::string(300, 'h') + "\nport = 99999999\n")});
  std::string bad = "host\n= \nport = -1\nhost = a;b\nHOST=127.0.0.1\n";
  // The zero is appended separately because a string built from a literal would stop at it and
  // lose the port line that follows.
  bad.push_back('\0');
  bad += "\nport=8\n";
  out.push_back({"bad_lines.ini", report_settings_bytes(bad)});
}

const int report_settings_registered =
    kvfuzz::add_target({"report_settings", report_settings_run, report_settings_seeds, nullptr});

}  // namespace
