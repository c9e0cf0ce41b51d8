/*
 * Sorts the pieces of text cut by the shared tokenizer into kinds and keeps them, with their
 * lines, in one list. add_token drops empty pieces, asks classify for the kind and appends the
 * result. classify decides by the first character and, for words, looks in a sorted copy of the
 * keyword table that is built on first use. reset has to run between two texts, or the tokens of
 * the first stay in front of those of the second.
 */
#include "scene/particle_tokenizer.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "core/misc.h"
#include "platform/ascii_text.h"

ParticleTokenizer particle_tokenizer;

// The order is free, since lookups use a sorted copy. Words must start with a capital letter to be
// indexed; the punctuation entries are not found through the index, so classify has its own case
// for each.
const ParticleKeyword particle_keywords[kParticleKeywordCount] = {
    {"=", ptok::kEquals},
    {",", ptok::kComma},
    {"(", ptok::kOpen},
    {")", ptok::kClose},
    {"{", ptok::kOpenBrace},
    {"}", ptok::kCloseBrace},
    {"PARTICLESYSTEM", ptok::kParticleSystem},
    {"EVENTSEQUENCE", ptok::kEventSequence},
    {"RANDOM", ptok::kRandom},
    {"XYZ", ptok::kXyz},
    {"RGBA", ptok::kRgba},
    {"TEXTURE", ptok::kTexture},
    {"MODEL", ptok::kModel},
    {"FADE", ptok::kFade},
    {"SO", ptok::kSo},
    {"AT", ptok::kAt},
    {"INITIAL", ptok::kInitial},
    {"FINAL", ptok::kFinal},
    {"POSITION", ptok::kSystemVector},
    {"LIFETIME", ptok::kNumberProperty},
    {"EMITRATE", ptok::kNumberProperty},
    {"NUMPARTICLES", ptok::kNumberProperty},
    {"LOOP", ptok::kNumberProperty},
    {"TIMEDELAY", ptok::kNumberProperty},
    {"SOURCEBLENDING", ptok::kNumberProperty},
    {"DESTBLENDING", ptok::kNumberProperty},
    {"FOLLOWCAMERA", ptok::kNumberProperty},
    {"SELFROTATION", ptok::kNumberProperty},
    {"SELFROTSPEED", ptok::kNumberProperty},
    {"HAS_ROTATION", ptok::kNumberProperty},
    {"ISSMO", ptok::kNumberProperty},
    {"TEXTURENUMBER", ptok::kNumberProperty},
    {"TEXTUREPERIOD", ptok::kNumberProperty},
    {"RCHANGE", ptok::kNumberProperty},
    {"ORIR", ptok::kNumberProperty},
    {"ROTATION_SPEED", ptok::kNumberProperty},
    {"SPAWNDIR", ptok::kVectorProperty},
    {"EMITRADIUS", ptok::kVectorProperty},
    {"GRAVITY", ptok::kVectorProperty},
    {"ORIENTATION", ptok::kVectorProperty},
    {"SELFROTAXIS", ptok::kVectorProperty},
    {"ROTATION_CENTER", ptok::kVectorProperty},
    {"ROTATION_AXIS", ptok::kVectorProperty},
    {"OFFSET", ptok::kVectorProperty},
    {"COLOROP", ptok::kColorOp},
    {"ALPHAOP", ptok::kAlphaOp},
    {"EVENTTIMER", ptok::kTimedNumber},
    {"SIZE", ptok::kTimedNumber},
    {"COLORRED", ptok::kTimedNumber},
    {"COLORGREEN", ptok::kTimedNumber},
    {"COLORBLUE", ptok::kTimedNumber},
    {"COLORALPHA", ptok::kTimedNumber},
    {"VELOCITYX", ptok::kTimedNumber},
    {"VELOCITYY", ptok::kTimedNumber},
    {"VELOCITYZ", ptok::kTimedNumber},
    {"VELOCITY", ptok::kTimedVector},
    {"COLOR", ptok::kTimedColor},
};

namespace {

// The table sorted without regard to case, with the first and last sorted
// position of each initial letter (first > last: no word of that letter).
struct KeywordIndex {
  ParticleKeyword sorted[kParticleKeywordCount];
  int first[27];
  int last[27];

  KeywordIndex() {
    std::copy(std::begin(particle_keywords), std::end(particle_keywords), sorted);
    std::sort(std::begin(sorted), std::end(sorted),
              [](const ParticleKeyword& a, const ParticleKeyword& b) { return compare_nocase(a.text, b.text) < 0; });
    // Starting with first above last marks a letter as empty, which also makes the search loop in
    // find end before it begins.
    for (int l = 0; l < 27; ++l) first[l] = 1, last[l] = 0;
    for (int i = 0; i < kParticleKeywordCount; ++i) {
      const u8 c = u8(sorted[i].text[0]);
      if (c < 'A' || c > 'Z') continue;
      const int l = c - 'A';
      // Sorting puts words with the same initial side by side, so a first and last position
      // describe them all: A covers ALPHAOP and AT.
      if (first[l] > last[l]) first[l] = i;
      last[l] = i;
    }
  }

  // The word must begin with a letter, as the array index comes straight from it; classify checks
  // this. A result of 0 means no keyword, and no token kind has that value.
  i32 find(const char* word) const {
    const int l = Misc::to_upper(u8(word[0])) - 'A';
    int lo = first[l], hi = last[l];
    while (lo <= hi) {
      // For "fade" the range is FADE, FINAL, FOLLOWCAMERA: the middle word FINAL is too high, so
      // the range shrinks to FADE, which matches.
      const int mid = (lo + hi) / 2;
      const int c = compare_nocase(word, sorted[mid].text);
      if (c == 0) return sorted[mid].kind;
      if (c < 0)
        hi = mid - 1;
      else
        lo = mid + 1;
    }
    return 0;
  }
};

bool is_digit(u8 c) { return c >= '0' && c <= '9'; }
bool is_letter(u8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

i32 ParticleTokenizer::classify(const char* text) {
  static const KeywordIndex index;
  const u8 c = u8(text[0]);
  if (is_digit(c)) return ptok::kNumber;
  if (is_letter(c)) {
    // Whole keywords are tried before the prefixes. COLOR_X is in no table entry and so falls
    // through to the colour operation modes.
    if (i32 kind = index.find(text)) return kind;
    if (Misc::starts_with_nocase(text, "COLOR_")) return ptok::kColorOpMode;
    if (Misc::starts_with_nocase(text, "ALPHA_")) return ptok::kAlphaOpMode;
    return ptok::kOther;
  }
  switch (c) {
    case '"':
      return ptok::kString;
    case '(':
      return ptok::kOpen;
    case ')':
      return ptok::kClose;
    case ',':
      return ptok::kComma;
    case '-':
      return ptok::kNumber;
    case '=':
      return ptok::kEquals;
    case '{':
      return ptok::kOpenBrace;
    case '}':
      return ptok::kCloseBrace;
    default:
      return ptok::kOther;
  }
}

void ParticleTokenizer::add_token(const char* text, i32 line) {
  // This also guarantees that classify has a first character to look at.
  if (!text || !text[0]) return;
  const ParticleToken t{text, classify(text), u32(line)};
  tokens.add(&t);
}

void ParticleTokenizer::reset() {
  // The list goes together with the base's state, because its entries point to texts in the
  // tokenizer's pool.
  tokens.clear(0);
  Tokenizer::reset();
}
