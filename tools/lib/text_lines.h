#pragma once
// Splitting readable sources into lines (LF or CR LF) and lines into words.
#include <cstddef>
#include <string>
#include <vector>

namespace kvtools {

std::vector<std::string> split_lines(const std::string& source);

// The words of source line `number`: blanks separate them, a word in
// double quotes may hold blanks, '#' outside quotes starts a comment.
// Throws std::runtime_error "line N: ..." for an unclosed quote.
std::vector<std::string> split_words(const std::string& line, size_t number);

// Whole numbers and reals that fill the word; false otherwise.
bool parse_int(const std::string& word, long& out);
bool parse_real(const std::string& word, float& out);

}  // namespace kvtools
