#pragma once
// Face morph keys: a time and up to 25 named morph targets with their
// weights, read from and written to key lines ("2.5s,Smile[50]|Blink");
// the entry of a unit's timed key list; the developer tool that merges two
// key files into INTRO.TXT.
#include "platform/bytes.h"
#include "platform/types.h"

class File;

struct MorphKeyTarget {
  static constexpr i32 kNameSize = 21;  // 20 characters
  u16 kind = 0;                         // 2 for a name beginning with "EX", else 1
  char name[kNameSize] = {};
  float weight = 0;  // 0..100
};

struct MorphKey {
  static constexpr i32 kMaxTargets = 25;
  static constexpr u32 kTargetSize = 27;
  static constexpr u32 kSize = 4 + kMaxTargets * kTargetSize + 2;
  static constexpr i32 kMaxLine = 1000;

  float time = 0;  // seconds
  MorphKeyTarget targets[kMaxTargets];
  u16 count = 0;

  // A key line into this key (cleared first); false for an empty line, a
  // comment ("/...") or one without "s,".
  bool parse(const char* line);
  // An existing target of that name (case ignored) adds the weight, kept
  // within 0..100; a new one is appended as given. Its 1-based position;
  // 0 when the key is full.
  i32 add_target(const char* name, float weight);
  // At least one target, each named and of non-zero weight.
  bool valid() const;
  i32 first_kind() const { return count ? targets[0].kind : 0; }
  // The key line with its CR LF.
  void write(File& file) const;

  void write_image(ByteWriter& w) const;
  void read_image(ByteReader& r);
};

// One entry of a unit's key list (714 bytes saved).
struct UnitMorphKey {
  static constexpr i32 kNameSize = 21;
  static constexpr u32 kSize = kNameSize + MorphKey::kSize + 12;

  char name[kNameSize] = {};  // the list's file
  MorphKey key;
  u32 gap_ms = 0;   // from the previous key's time; 0 for the first
  u32 time_ms = 0;  // the key's time
  u32 stamp = 0;    // clock when the list started; 0 not playing

  void write(ByteWriter& w) const;
  bool read(ByteReader& r);
};

// INTRO: merges the two key files into INTRO.TXT in the working folder.
void convert_intro(int count, char** words);
