/*
 * Turns text into numbered word lists: for_each_statement cuts it into lines, splits each into
 * words and passes on those that have some, while the parsers convert single words and report
 * failure by returning false.
 */
#include "lib/text_lines.h"

#include <stdexcept>

namespace kvtools {

std::vector<std::string> split_lines(const std::string& source) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < source.size()) {
    size_t end = source.find('\n', pos);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // A final newline adds no empty line, but blank lines are kept, so index + 1 stays the source
    // line number.
    pos = end + 1;
  }
  return lines;
}

std::vector<std::string> split_words(const std::string& line, size_t number) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      // There is no escape for a quote inside the word; "" gives an empty word.
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos)
        throw std::runtime_error("line " + std::to_string(number) + ": a quoted word is not closed");
      out.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      // A quote after the first character is plain text: a"b c gives a"b and c.
      const size_t end = line.find_first_of(" \t#", i);
      out.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end == std::string::npos ? line.size() : end;
    }
  }
  return out;
}

void for_each_statement(const std::string& text,
                        const std::function<void(size_t number, const std::vector<std::string>& words)>& statement) {
  const std::vector<std::string> lines = split_lines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::vector<std::string> w = split_words(lines[n], n + 1);
    if (!w.empty()) statement(n + 1, w);
  }
}

bool parse_int(const std::string& word, long& out) {
  size_t used = 0;
  try {
    out = std::stol(word, &used);
  } catch (const std::exception&) {
    return false;
  }
  // 12x stops at used = 2 and is rejected, though out already holds 12.
  return used == word.size();
}

bool parse_real(const std::string& word, float& out) {
  size_t used = 0;
  try {
    // An out-of-range number throws as well, leaving out as it was.
    out = std::stof(word, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == word.size();
}

}  // namespace kvtools
