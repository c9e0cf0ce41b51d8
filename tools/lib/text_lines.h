#pragma once
// Splitting readable sources into lines (LF or CR LF) and lines into words.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kvtools {

std::vector<std::string> split_lines(const std::string& source);

// The words of source line `number`: blanks separate them, a word in
// double quotes may hold blanks, '#' outside quotes starts a comment.
// Throws std::runtime_error "line N: ..." for an unclosed quote.
std::vector<std::string> split_words(const std::string& line, size_t number);

// Calls `statement` with the number and words of every line of `text`
// that has words.
void for_each_statement(const std::string& text,
                        const std::function<void(size_t number, const std::vector<std::string>& words)>& statement);

// Whole numbers and reals that fill the word; false otherwise.
bool parse_int(const std::string& word, long& out);
bool parse_real(const std::string& word, float& out);

}  // namespace kvtools
