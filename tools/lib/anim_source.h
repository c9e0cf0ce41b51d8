#pragma once
// Animation sources of the demo data: a readable text (see content/README.md,
// "Animation sets") describing a skeleton, its clips and their keys, built
// into the set's ".AM2" and ".AM3" and, when asked, the compiled ".AMT" that
// the game's own loader writes from them.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/anim_writer.h"
#include "lib/content_build.h"

namespace kvtools {

struct AnimSourceKey {
  float time = 0;                                   // ms from the clip's start
  std::array<float, 3> angles{};                    // degrees about x, then y, then z
  std::optional<std::array<float, 3>> translation;  // from the parent; default the rest offset
};

struct AnimSourceBone {
  std::string name;
  i32 parent = -1;
  std::array<float, 3> rest{};  // the source's axes (y up), from the model's origin
};

struct AnimSourceClip {
  std::string name;
  float start = 0, end = 0;
  i32 value = 0;
  std::vector<std::vector<AnimSourceKey>> keys;  // per bone, in time order
};

struct AnimSource {
  std::vector<AnimSourceBone> bones;
  std::vector<AnimSourceClip> clips;
  // Per material, keys at times on the set's line.
  std::vector<std::vector<ColorKey>> colors;
  std::vector<std::vector<AlphaKey>> alphas;
  bool compiled = false;
};

// Throws std::runtime_error naming the line of a fault.
AnimSource parse_anim_source(const std::string& text);

// The authored file: every bone keyed, in the game's model space (z up),
// at every key time of each clip (and at its start and end).
Am2File anim_source_am2(const AnimSource& source);
Am3File anim_source_am3(const AnimSource& source);

// The compiled form of a built pair, as the game's loader makes it: the
// set read from the two files and written back compiled. Throws when the
// set does not load.
Bytes compile_anim_set(const std::filesystem::path& am2, const std::filesystem::path& am3);

// "NAME.anim" becomes NAME.AM2, NAME.AM3 and, with `compiled`, NAME.AMT
// (newer than the other two) in out_dir.
void build_anim_source(const std::filesystem::path& source, const std::filesystem::path& out_dir);

std::vector<ContentRule> anim_content_rules();

}  // namespace kvtools
