#pragma once
// The script lexer: the core tokenizer's words classified into tokens of a
// fixed kind, walked by the parser with a cursor. One lexer serves one
// compilation. Errors are raised as ScriptError and caught by the compiler.
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tokenizer.h"
#include "platform/types.h"

// A compile error: its text ends the compilation.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Token kinds; the compile report prints the number.
enum TokenKind : i32 {
  kTokPlus = -50,
  kTokMinus = -49,
  kTokTimes = -48,
  kTokDivide = -47,
  kTokPower = -46,
  kTokLess = -45,
  kTokGreater = -44,
  kTokLessEq = -43,
  kTokGreaterEq = -42,
  kTokEqual = -41,
  kTokNotEqual = -40,
  kTokAnd = -39,
  kTokOr = -38,
  kTokOpen = -37,
  kTokClose = -36,
  kTokInt = 1,
  kTokFloat = 2,
  kTokString = 3,
  kTokBraceOpen = 4,
  kTokBraceClose = 5,
  kTokAssign = 6,
  kTokComma = 7,
  kTokColon = 8,
  kTokLineEnd = 9,
  kTokEventSystem = 10,
  kTokId = 11,
  kTokInit = 12,
  kTokReset = 13,
  kTokWait = 14,
  kTokChoice = 15,
  kTokIf = 16,
  kTokSpeaker = 17,
  kTokUnit = 18,
  kTokObject = 19,
  kTokGoto = 20,
  kTokExit = 21,
  kTokFunc = 22,
  kTokDialog = 23,
  kTokCamera = 24,
  kTokAction = 25,
  kTokPara = 26,
  kTokXyz = 27,
  kTokScript = 28,
  kTokIntDecl = 29,
  kTokFloatDecl = 30,
  kTokStringDecl = 31,
  kTokVectorDecl = 32,
  kTokIdentifier = 33,
  kTokOther = 34,
};

struct ESToken {
  std::string text;  // a string literal without its quotes
  i32 kind = 0;
  i32 line = 0;
};

class ESLexer final : public Tokenizer {
 public:
  static constexpr int kMaxStrLen = 350;
  static constexpr i32 kInitialTokens = 2000;
  // Deeper parsing than this raises kNestedTooDeeply.
  static constexpr i32 kMaxDepth = 256;
  static constexpr const char* kNestedTooDeeply = "Script nested too deeply.";

  ESLexer() : Tokenizer(false) { tokens_.reserve(kInitialTokens); }

  void add_token(const char* text, i32 line) override;
  static void classify(ESToken& token);
  // The kind of a word of n bytes (a string literal with its quotes).
  static i32 kind_of(const char* text, size_t n);

  void rewind();
  // The token at the cursor (line ends stepped over); null when none.
  const ESToken* peek();
  // One token on; "Unexpected end-of-file." from the last one.
  const ESToken* next();
  bool at_end() const { return cursor_ >= i32(tokens_.size()); }
  i32 line() const { return line_; }
  i32 count() const { return i32(tokens_.size()); }
  const ESToken& token(i32 n) const { return tokens_[size_t(n - 1)]; }
  // The current token's kind, 0 when there is none.
  i32 kind() {
    const ESToken* t = peek();
    return t ? t->kind : 0;
  }

  i32 read_int();
  float read_float();
  void read_vector(float out[3]);

  // The nesting depth of the parse: enter raises past kMaxDepth.
  void enter();
  void leave() { --depth_; }

  // The decimal value of a word: sign, then digits up to another character.
  static i32 int_value(const char* text);
  static double float_value(const char* text);

 private:
  std::vector<ESToken> tokens_;
  i32 cursor_ = 1;  // 1-based
  i32 line_ = 1;
  i32 depth_ = 0;
};

// One level of parse nesting for the scope of a parse.
class ParseDepth {
 public:
  explicit ParseDepth(ESLexer& lexer) : lexer_(lexer) { lexer_.enter(); }
  ~ParseDepth() { lexer_.leave(); }
  ParseDepth(const ParseDepth&) = delete;
  ParseDepth& operator=(const ParseDepth&) = delete;

 private:
  ESLexer& lexer_;
};
