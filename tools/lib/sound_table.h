#pragma once
// Writer of the SOUND table of the standard data set: one row per sound
// effect, fixed-width columns (132 bytes after the deletion flag).
#include <optional>
#include <string>
#include <vector>

#include "lib/dbf_writer.h"

namespace kvtools {

struct SoundTableRow {
  std::string code;                 // up to 10 characters
  std::string file;                 // sample name template, up to 48 ("%1d" the variant, "%2d" the set)
  std::optional<int> variants = 1;  // blank when absent
  double gain = 1.0;
  double pitch_low = 1.0, pitch_high = 1.0;
  double reference_distance = 1000.0;
  double max_distance = 10000.0;
  double rolloff = 1.0;
  bool loop = false;
  bool fast = false;  // plays at fast game speed
  char owner = ' ';   // 'I', 'U' or 'W' for animation sounds
  std::string anim;   // animation name, up to 20
  int first_frame = 0, last_frame = 0;
};

// The fields, in order: CODE C10, FILE C48, VARIANTS N2, GAIN N6.2,
// PITCHLO N5.2, PITCHHI N5.2, REFDIST N8.1, MAXDIST N8.1, ROLLOFF N7.2,
// LOOP C1, FAST C1, OWNER C1, ANIM C20, FRAME1 N5, FRAME2 N5.
std::vector<DbfField> sound_table_fields();
// Throws std::runtime_error for a value that does not fit its column.
DbfTable make_sound_table(const std::vector<SoundTableRow>& rows);

}  // namespace kvtools
