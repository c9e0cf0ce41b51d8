#pragma once
// AnimConvert: brings the compiled copies (".AMT") of skeletal animation
// sets up to date in bulk. Every set it is pointed at is loaded through
// AnimDef; a set whose compiled copy is missing or older than its sources
// is written out again. Nothing in the game runs it; the data tool does
// (`kvdata animconvert`).
//
//   animconvert [-s] [pattern]      the ".AM2" files matching the pattern
//                                   ("*.AM2" by default), with -s also in
//                                   every folder below, depth first
//   animconvert -L am2-archive am3-archive
//                                   every record of an ".AM2" archive with
//                                   the ".AM3" record of its name
//
// -t, -q and -d with a number are accepted and change nothing; other
// options are ignored. A set whose loading ends in a fatal report is passed
// over when the fatal handler throws (the data tool's does); the others are
// still converted and main answers 1.
#include "platform/types.h"

class AnimConvert {
 public:
  static constexpr const char* kNeedArchives = "please specify am2 and am3 resource files";
  static constexpr const char* kDefaultPattern = "*.AM2";

  // argv[0] is the program name. 0 when done, 1 when a set could not be
  // loaded; archive mode without both archives ends with a fatal report.
  static int main(int argc, const char* const* argv);
  // Returns 1.
  static int convert_files(const char* pattern, bool recurse);
  // `folder` (null: the folder of the ".AM2" archive) receives the
  // compiled copies. Returns 1.
  static int convert_archives(const char* am2_path, const char* am3_path, const char* folder);
};
