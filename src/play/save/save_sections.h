#pragma once
// The sections of a saved game as data: one row per section in file order,
// each with its number, its name and the writer and reader of its object.
// A row without a writer or reader is a section not saved yet: a save is
// refused, naming the first such row, before anything is written.
#include <span>

#include "platform/bytes.h"
#include "platform/types.h"

struct SaveSection {
  u8 number;
  const char* name;
  // False refuses the section (a count its form cannot hold).
  bool (*write)(ByteWriter& w);
  bool (*read)(ByteReader& r);
  // The row that restores the game's generator; any other reader leaves it
  // as it found it.
  bool sets_seed = false;
};

inline constexpr int kSaveSectionCount = 43;
// The last section read by GameFile::read_sections_1.
inline constexpr u8 kFirstHalfEnd = 18;

// The table the saved games walk: the game's 43 rows, or a test's.
std::span<const SaveSection> save_sections();
// A test's table; an empty span restores the game's.
void set_save_sections(std::span<const SaveSection> table);
// The game's own table.
std::span<const SaveSection> game_save_sections();
// The first row without a writer (or a reader); null when all have one.
const SaveSection* first_unsaved_section();
