/*
 * Builds the sound table in memory. The column list and each row's text cells are written in the
 * same order, because a cell belongs to its column by position alone; a column added to one must
 * be added to the other.
 */
#include "lib/sound_table.h"

#include <cstdio>

namespace kvtools {

namespace {

// The callers pass the decimals of the column, so 1.0 becomes "1.00" under GAIN.
std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

}  // namespace

std::vector<DbfField> sound_table_fields() {
  return {{"CODE", 'C', 10},      {"FILE", 'C', 48},      {"VARIANTS", 'N', 2},   {"GAIN", 'N', 6, 2},
          {"PITCHLO", 'N', 5, 2}, {"PITCHHI", 'N', 5, 2}, {"REFDIST", 'N', 8, 1}, {"MAXDIST", 'N', 8, 1},
          {"ROLLOFF", 'N', 7, 2}, {"LOOP", 'C', 1},       {"FAST", 'C', 1},       {"OWNER", 'C', 1},
          {"ANIM", 'C', 20},      {"FRAME1", 'N', 5},     {"FRAME2", 'N', 5}};
}

DbfTable make_sound_table(const std::vector<SoundTableRow>& rows) {
  DbfTable table{sound_table_fields(), {}};
  for (const SoundTableRow& r : rows) {
    // Absent variants give an empty cell, not "0".
    table.records.push_back(
        {{r.code, r.file, r.variants ? std::to_string(*r.variants) : "", fixed(r.gain, 2), fixed(r.pitch_low, 2),
          fixed(r.pitch_high, 2), fixed(r.reference_distance, 1), fixed(r.max_distance, 1), fixed(r.rolloff, 2),
          r.loop ? "Y" : "N", r.fast ? "Y" : "N", std::string(1, r.owner), r.anim, std::to_string(r.first_frame),
          std::to_string(r.last_frame)}});
  }
  return table;
}

}  // namespace kvtools
