/*
 * Turns the words of a script into tokens with a kind and a line, then lets the parser walk them.
 * Tokenizing feeds add_token, which classifies each word through kind_of; the compiler then calls
 * rewind and parses with peek, next and the read methods. Line ends stay in the list but peek
 * steps over them. The cursor and the current line are shared by all of this, and the compile
 * report takes its line and token from them after an error.
 */
#include "play/script/es_lexer.h"

#include <cctype>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct LexWord {
  std::string_view text;  // its length kept: every word is checked against the tables
  i32 kind;
};

// A single "=" and the braces are not here; kind_of finds them in its switch.
constexpr LexWord kLexOperators[] = {
    {"+", kTokPlus},      {"-", kTokMinus},   {"*", kTokTimes},   {"/", kTokDivide},     {"^", kTokPower},
    {"<", kTokLess},      {">", kTokGreater}, {"<=", kTokLessEq}, {">=", kTokGreaterEq}, {"==", kTokEqual},
    {"!=", kTokNotEqual}, {"&&", kTokAnd},    {"||", kTokOr},     {"(", kTokOpen},       {")", kTokClose},
};

// Words must be in upper case and at most 11 letters, the length of EVENTSYSTEM; a longer one
// needs the limit and the buffer in kind_of raised.
constexpr LexWord kLexKeywords[] = {
    {"EVENTSYSTEM", kTokEventSystem},
    {"ID", kTokId},
    {"INIT", kTokInit},
    {"RESET", kTokReset},
    {"WAIT", kTokWait},
    {"CHOICE", kTokChoice},
    {"IF", kTokIf},
    {"SPEAKER", kTokSpeaker},
    {"UNIT", kTokUnit},
    {"OBJECT", kTokObject},
    {"GOTO", kTokGoto},
    {"EXIT", kTokExit},
    {"FUNC", kTokFunc},
    {"DIALOG", kTokDialog},
    {"CAMERA", kTokCamera},
    {"ACTION", kTokAction},
    {"PARA", kTokPara},
    {"XYZ", kTokXyz},
    {"SCRIPT", kTokScript},
    {"INT", kTokIntDecl},
    {"FLOAT", kTokFloatDecl},
    {"STRING", kTokStringDecl},
    {"VECTOR", kTokVectorDecl},
};

}  // namespace

void ESLexer::add_token(const char* text, i32 line) {
  if (!text || !*text) return;
  // Classified on the word as it comes; its text is written once, a
  // string literal's without its quotes.
  const size_t length = std::strlen(text);
  // The cut lies past kMaxStrLen, so an accepted word is stored whole and only one about to be
  // refused is shortened.
  const size_t n = std::min<size_t>(length, 400);
  const i32 kind = kind_of(text, n);
  if (kind == kTokString && n >= 2)
    tokens_.push_back({std::string(text + 1, n - 2), kind, line});
  else
    tokens_.push_back({std::string(text, n), kind, line});
  // The length counts a literal's quotes: 348 characters between them pass, 349 are refused.
  if (length > size_t(kMaxStrLen)) {
    // The report names the word that was too long.
    cursor_ = i32(tokens_.size());
    line_ = line;
    throw ScriptError("String Length longer then MAX_STR_LEN " + std::to_string(kMaxStrLen));
  }
}

namespace {

// The word equals the table's text (its length first, so most words are
// turned away without comparing a byte).
bool lex_same(const char* word, size_t n, std::string_view text) {
  return text.size() == n && std::memcmp(word, text.data(), n) == 0;
}

}  // namespace

// Needs the raw word, quotes included. Calling it again on a string token would classify the bare
// contents instead.
void ESLexer::classify(ESToken& token) {
  const size_t n = token.text.size();
  token.kind = kind_of(token.text.data(), n);
  if (token.kind == kTokString && n >= 2) token.text = token.text.substr(1, n - 2);
}

i32 ESLexer::kind_of(const char* t, size_t n) {
  // Must come before the number test, which would take a lone "-" for an integer.
  if (n <= 2)
    for (const LexWord& op : kLexOperators)
      if (lex_same(t, n, op.text)) return op.kind;
  const char first = n == 0 ? 0 : t[0];
  // Only the first character and a point decide: "-5" is an integer, "-2.5" a float, and "7a" an
  // integer too.
  if ((first >= '0' && first <= '9') || first == '-') return std::memchr(t, '.', n) ? kTokFloat : kTokInt;
  if (first == '"') return kTokString;
  if (n == 1) {
    switch (first) {
      case '{':
        return kTokBraceOpen;
      case '}':
        return kTokBraceClose;
      case '=':
        return kTokAssign;
      case ',':
        return kTokComma;
      case ':':
        return kTokColon;
      case '\n':
        return kTokLineEnd;
      default:
        break;
    }
  }
  bool name = n > 0;
  // Digits are not part of names, so "door2" becomes kTokOther. The cast to u8 matters because
  // isalpha is undefined for negative values.
  for (size_t i = 0; i < n && name; ++i) name = std::isalpha(u8(t[i])) || t[i] == '_';
  // The limit keeps the copy within upper. Comparing in upper case makes "goto" and "Goto" the
  // same keyword.
  if (name && n <= 11) {
    char upper[12];
    for (size_t i = 0; i < n; ++i) upper[i] = char(std::toupper(u8(t[i])));
    for (const LexWord& k : kLexKeywords)
      if (lex_same(upper, n, k.text)) return k.kind;
  }
  return name ? kTokIdentifier : kTokOther;
}

void ESLexer::rewind() {
  cursor_ = 1;
  line_ = 1;
}

const ESToken* ESLexer::peek() {
  while (cursor_ <= i32(tokens_.size()) && tokens_[size_t(cursor_ - 1)].kind == kTokLineEnd) ++cursor_;
  // At the end line_ keeps its last value, so an error there still reports the line of the last
  // token seen.
  if (cursor_ < 1 || cursor_ > i32(tokens_.size())) return nullptr;
  const ESToken* t = &tokens_[size_t(cursor_ - 1)];
  line_ = t->line;
  return t;
}

const ESToken* ESLexer::next() {
  // The last token cannot be stepped past. When only line ends follow, though, the step succeeds
  // and peek returns null, so callers must check the result.
  if (at_end()) throw ScriptError("Unexpected end-of-file.");
  ++cursor_;
  return peek();
}

i32 ESLexer::int_value(const char* text) {
  // Digits past the 32 bits wrap rather than overflow.
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  u32 value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10u + u32(*p++ - '0');
  // Negating while unsigned lets "-2147483648" come out exactly, where a signed negation would
  // overflow.
  return i32(negative ? 0u - value : value);
}

double ESLexer::float_value(const char* text) {
  // Decimal only: sign, digits, a point and digits; no exponent.
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  double value = 0.0;
  while (*p >= '0' && *p <= '9') value = value * 10.0 + (*p++ - '0');
  if (*p == '.') {
    double scale = 0.1;
    // For "2.25" this adds 2 * 0.1 and then 5 * 0.01 to the 2 already read.
    for (++p; *p >= '0' && *p <= '9'; ++p, scale *= 0.1) value += (*p - '0') * scale;
  }
  return negative ? -value : value;
}

i32 ESLexer::read_int() {
  const ESToken* t = peek();
  if (!t || t->kind != kTokInt) throw ScriptError("Expecting int.");
  const i32 value = int_value(t->text.c_str());
  // Stepping on raises an error if the number is the very last token, so something must follow it.
  next();
  return value;
}

float ESLexer::read_float() {
  const ESToken* t = peek();
  if (!t || t->kind != kTokFloat) throw ScriptError("Expecting float.");
  const float value = float(float_value(t->text.c_str()));
  next();
  return value;
}

void ESLexer::read_vector(float out[3]) {
  if (kind() != kTokXyz) throw ScriptError("Expecting XYZ(...)!");
  const ESToken* t = next();
  if (!t || t->kind != kTokOpen) throw ScriptError("Expecting ( after XYZ!");
  next();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (kind() != kTokComma) throw ScriptError("Vector components must be seperated by a comma.");
      next();
    }
    // Integers and floats may be mixed, as in XYZ(1, 2.5, 3); anything else gets read_float's
    // error.
    out[i] = kind() == kTokInt ? float(read_int()) : read_float();
  }
  if (kind() != kTokClose) throw ScriptError("Expecting ) to close vector.");
  next();
}

void ESLexer::enter() {
  // Level 256 passes and 257 raises. When this throws inside ParseDepth's constructor, its
  // destructor does not run and the count stays raised, which fits a lexer that serves one
  // compilation.
  if (++depth_ > kMaxDepth) throw ScriptError(kNestedTooDeeply);
}
