/*
 * Walks a text once as a four-state machine, collecting characters in a local buffer and handing
 * finished pieces to the virtual add_token. Each piece is passed either as a copy in the pool or
 * straight from the buffer, which is then reused.
 */
#include "core/tokenizer.h"

#include "core/err.h"

const char* Tokenizer::store_token(const char* buffer, int length) { return pool_.add(buffer, length); }

void Tokenizer::tokenize(const char* text) {
  enum class State { between, word, string, comment };
  char buffer[kTokenMax + 1];
  int len = 0;
  i32 line = 1;
  State state = State::between;
  auto pass = [&](const char* t, int n) {
    const char* stored = stores_tokens_ ? store_token(t, n) : t;
    add_token(stored ? stored : "", line);
  };
  auto pass_buffer = [&] {
    buffer[len] = 0;
    pass(buffer, len);
    len = 0;
  };

  for (const char* p = text; *p; ++p) {
    u8 b = u8(*p);
    bool comment_start = b == '/' && p[1] == '/';
    switch (state) {
      case State::between:
        if (is_white(b)) break;
        if (comment_start) {
          len = 0;
          state = State::comment;
          break;
        }
        buffer[0] = char(b);
        len = 1;
        state = b == '"' ? State::string : State::word;
        break;
      case State::word:
        if (is_white(b)) {
          pass_buffer();
          state = State::between;
        } else if (is_delimiter(b)) {
          if (comment_start) {
            if (len) pass_buffer();
            len = 0;
            state = State::comment;
          } else {
            // The word in front of the delimiter goes out first. Unless a quote follows, the state
            // stays word with an empty buffer, so "f(x" passes f, then (, and starts collecting x.
            pass_buffer();
            if (b == '"') {
              buffer[0] = '"';
              len = 1;
              state = State::string;
            } else {
              char one[2] = {char(b), 0};
              pass(one, 1);
            }
          }
        } else if (len >= kTokenMax) {
          buffer[len] = 0;
          err.message("Tokenize Error");
          err.message("Length:%d MaxLength:%d", len, kTokenMax);
          err.message("OriginalText:%s", text);
          err.message("Token String:%s", buffer);
        } else {
          buffer[len++] = char(b);
        }
        break;
      case State::string:
        if (len < kTokenMax) buffer[len++] = char(b);
        // A line end closes an unfinished string as well.
        if (b == '"' || b == '\r' || b == '\n') {
          pass_buffer();
          state = State::between;
        }
        break;
      case State::comment:
        if (b == '\n') state = State::between;
        break;
    }
    // Counted after the switch, so a token ended by this newline still carries the number of its
    // own line.
    if (b == '\n') ++line;
  }
  if (state == State::comment) len = 0;
  // A last word or an unclosed string has no later character to end it, so it is passed here.
  pass_buffer();
}
