#pragma once
// The lexer of the particle scripts: the shared tokenizer cuts the text and
// every token is kept with its kind (below) and line in one list, which the
// compiler walks. One global instance; every compile resets it.
#include "core/dyn_array.h"
#include "core/tokenizer.h"
#include "platform/types.h"

// Token kinds.
namespace ptok {
inline constexpr i32 kNumber = 1;
inline constexpr i32 kEquals = 2;
inline constexpr i32 kComma = 3;
inline constexpr i32 kOpen = 4;
inline constexpr i32 kClose = 5;
inline constexpr i32 kOpenBrace = 6;
inline constexpr i32 kCloseBrace = 7;
inline constexpr i32 kString = 8;
inline constexpr i32 kParticleSystem = 9;
inline constexpr i32 kEventSequence = 10;
inline constexpr i32 kRandom = 11;
inline constexpr i32 kXyz = 12;
inline constexpr i32 kRgba = 13;
inline constexpr i32 kTexture = 14;
inline constexpr i32 kModel = 15;
inline constexpr i32 kFade = 16;
inline constexpr i32 kSo = 17;
inline constexpr i32 kAt = 18;
inline constexpr i32 kInitial = 19;
inline constexpr i32 kFinal = 20;
inline constexpr i32 kColorOpMode = 21;
inline constexpr i32 kAlphaOpMode = 22;
inline constexpr i32 kSystemVector = 23;
inline constexpr i32 kNumberProperty = 24;
inline constexpr i32 kVectorProperty = 25;
inline constexpr i32 kColorOp = 26;
inline constexpr i32 kAlphaOp = 27;
inline constexpr i32 kTimedNumber = 28;
inline constexpr i32 kTimedVector = 29;
inline constexpr i32 kTimedColor = 30;
inline constexpr i32 kOther = 31;
}  // namespace ptok

struct ParticleToken {
  const char* text;  // in the tokenizer's pool
  i32 kind;
  u32 line;
};

struct ParticleKeyword {
  const char* text;
  i32 kind;
};
inline constexpr int kParticleKeywordCount = 57;
extern const ParticleKeyword particle_keywords[kParticleKeywordCount];

class ParticleTokenizer : public Tokenizer {
 public:
  static constexpr i32 kGrowth = 300;
  static constexpr i32 kCapacity = 2000;

  ParticleTokenizer() : tokens(sizeof(ParticleToken), kGrowth, kCapacity) {}

  // Empty texts add nothing.
  void add_token(const char* text, i32 line) override;
  void reset() override;
  // The kind of a token text by its first character and the keyword table.
  static i32 classify(const char* text);

  i32 count() const { return tokens.size(); }
  // 1-based; null outside the list.
  const ParticleToken* at(i32 i) const { return static_cast<const ParticleToken*>(tokens.element_ptr(i)); }

  DynArray tokens;
};

extern ParticleTokenizer particle_tokenizer;
