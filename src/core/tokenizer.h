#pragma once
// Cuts a script text into words, single-character delimiters and quoted
// strings, each with its line number, skipping white space and // comments.
// The script lexers derive from it and receive every token through add_token;
// they ignore empty tokens, which the cutting relies on.
#include "core/str_pool.h"
#include "platform/types.h"

class Tokenizer {
 public:
  static constexpr int kTokenMax = 2048;

  Tokenizer() = default;
  virtual ~Tokenizer() = default;
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  virtual void add_token(const char* text, i32 line) = 0;
  // Empties the pool; a lexer that keeps a token list clears it first.
  virtual void reset() { pool_.reset(); }

  void tokenize(const char* text);
  // The token's copy in the pool, valid until reset.
  const char* store_token(const char* buffer, int length);

  static bool is_white(u8 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
  static bool is_delimiter(u8 c) {
    return c == '(' || c == ')' || c == ',' || c == '{' || c == '}' || c == '/' || c == ':' || c == '"';
  }

 protected:
  // A lexer that copies every word it is given needs no stored copy:
  // add_token then gets the cutter's own buffer, valid for that call.
  explicit Tokenizer(bool stores_tokens) : stores_tokens_(stores_tokens) {}

 private:
  StrPool pool_;
  bool stores_tokens_ = true;
};
