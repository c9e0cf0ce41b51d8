/*
 * Turns the text of a small settings file into a ReportSettings. load_report_settings reads the
 * bytes and passes them to read_report_settings, which cuts them into lines; take_line splits each
 * at its first '=' and lets host_name_ok or port_of judge the value. Bad input gives no error: a
 * refused value falls back to its default.
 */
#include "crash/report_settings.h"

#include <cstdio>

namespace {

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool host_name_ok(const std::string& host) {
  if (host.empty() || host.size() > ReportSettings::kMaxHost || host[0] == '-' || host[0] == '.') return false;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
      return false;
  return true;
}

// Five digits at most keep v at or below 99999, so the sum can't overflow. "00080" gives 80, while
// "65536" passes the loop and fails the range test.
u16 port_of(const std::string& text) {
  if (text.empty() || text.size() > 5) return ReportSettings::kDefaultPort;
  u32 v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return ReportSettings::kDefaultPort;
    v = v * 10 + u32(c - '0');
  }
  return v >= 1 && v <= 65535 ? u16(v) : ReportSettings::kDefaultPort;
}

void take_line(ReportSettings& s, const std::string& line) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  const std::string key = lower(trimmed(line.substr(0, eq)));
  const std::string value = trimmed(line.substr(eq + 1));
  // A refused host also clears one accepted earlier, so a bad later line leaves no server rather
  // than the old one.
  if (key == "host")
    s.host = host_name_ok(value) ? value : std::string();
  else if (key == "port")
    s.port = port_of(value);
}

}  // namespace

ReportSettings read_report_settings(const u8* data, size_t size) {
  ReportSettings s;
  std::string line;
  // The extra pass at i == size hands over a last line that has no newline; testing i first keeps
  // data[size] from being read.
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      take_line(s, line);
      line.clear();
    } else if (line.size() < ReportSettings::kMaxLine) {
      line += char(data[i]);
    }
  }
  return s;
}

ReportSettings load_report_settings(const std::string& folder) {
  std::FILE* f = std::fopen((folder + "BUGREPORT.INI").c_str(), "rb");
  if (!f) return {};
  std::string data;
  char chunk[4096];
  size_t n;
  bool too_large = false;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    data.append(chunk, n);
    // Tested after each chunk, so an oversized file costs at most one chunk beyond the limit in
    // memory.
    if (data.size() > ReportSettings::kMaxFile) {
      too_large = true;
      break;
    }
  }
  std::fclose(f);
  if (too_large) return {};
  return read_report_settings(reinterpret_cast<const u8*>(data.data()), data.size());
}
