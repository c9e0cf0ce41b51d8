/*
 * Builds the text of a code page resource from a locale name, a code page number, a character set
 * and an optional lead-byte list, one value a line. Readable source text is split and parsed into
 * the same four values and then passed to the writer, so both ways in obey the same limits.
 */
#include "lib/code_page_writer.h"

#include <cstdlib>
#include <stdexcept>

#include "lib/text_lines.h"

namespace kvtools {

namespace {

bool is_separator(char c) { return c == ' ' || c == ',' || c == ':' || c == '\t' || c == '='; }

// Length is counted in bytes. A NUL or 0x1A counts as a line end here too, not just CR and LF.
void check_line(const std::string& s, size_t max, const char* what) {
  if (s.size() > max) throw std::runtime_error(std::string(what) + " over " + std::to_string(max) + " characters");
  for (char c : s)
    if (c == '\r' || c == '\n' || c == 0x1A || c == 0)
      throw std::runtime_error(std::string(what) + " holds a line end");
}

}  // namespace

std::vector<unsigned char> write_codepage_res(const std::string& locale, std::uint32_t code_page, int mode,
                                              const std::string& lead_bytes) {
  check_line(locale, 80, "locale name");
  check_line(lead_bytes, 120, "lead-byte list");
  // The line reader drops leading separators and passes over an empty line.
  if (locale.empty() || is_separator(locale[0])) throw std::runtime_error("the locale line must begin with its name");
  // Checked after the text fields, and for parsed sources as well, since codepage_res_from_source
  // tests only that the digits parse.
  if (mode < 0 || mode > 3) throw std::runtime_error("character set must be 0 to 3");
  std::string out = locale + "\r\n" + std::to_string(code_page) + "\r\n" + std::to_string(mode) + "\r\n";
  if (!lead_bytes.empty()) out += lead_bytes + "\r\n";
  return std::vector<unsigned char>(out.begin(), out.end());
}

std::vector<unsigned char> codepage_res_from_source(const std::string& source) {
  std::vector<std::string> lines = split_lines(source);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() < 3 || lines.size() > 4) throw std::runtime_error("expected three or four lines");
  char* end = nullptr;
  unsigned long cp = std::strtoul(lines[1].c_str(), &end, 10);
  // strtoul leaves end at the first character it did not use, so "1252x" stops at the x and is
  // refused. An empty line also leaves end at a zero byte, hence the separate test.
  if (lines[1].empty() || *end) throw std::runtime_error("bad code page: " + lines[1]);
  long mode = std::strtol(lines[2].c_str(), &end, 10);
  if (lines[2].empty() || *end) throw std::runtime_error("bad character set: " + lines[2]);
  return write_codepage_res(lines[0], std::uint32_t(cp), int(mode), lines.size() == 4 ? lines[3] : "");
}

}  // namespace kvtools
