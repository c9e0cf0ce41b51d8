#pragma once
// GameFile: one saved game, at the same time an entry of the save list
// (game_file_array) and the holder of the file's header fields. A save is
// made in memory, header, markers and sections, and written through a
// temporary file, so that a failed save leaves the previous file as it was;
// a load reads the file whole and checks its header and its end before the
// running game is touched (GameFileArray::load_game).
//
// game_file.cpp          header, save, load, companion and automatic-save names
// game_file_picture.cpp  the picture, removal, LZW-packed files
// save_sections.cpp      the section table and its walk
#include <string>
#include <vector>

#include "gfx/color_rgba.h"
#include "platform/bytes.h"
#include "platform/types.h"

class View3D;

class GameFile {
 public:
  static constexpr int kNameSize = 261;
  static constexpr int kDescriptionSize = 101;
  static constexpr int kCompanyNameSize = 31;
  // "ZSav" read as one little-endian word.
  static constexpr u32 kMagic = 0x7661535A;
  static constexpr u32 kMarker = 0x2FACEBEE;
  // The header on disk: 169 bytes of fields behind 12 length prefixes.
  static constexpr u32 kHeaderBytes = 193;
  static constexpr u32 kMarkerBytes = 6;
  // The largest file a load reads (or an LZW-packed one expands to).
  static constexpr size_t kMaxFileSize = size_t(256) << 20;
  // The pieces a save hands to the disk while it is made.
  static constexpr size_t kSavePiece = size_t(2) << 20;
  static constexpr const char* kAutoSave = "SAVE\\KVAUTO.SAV";

  GameFile() = default;

  // ---- the record ----
  i16 recno = 0;
  char name[kNameSize] = {};  // relative to the save folder
  u64 save_time = 0;          // UTC file time
  u64 local_save_time = 0;
  u8 view_mode = 0;
  u8 prev_view_mode = 0;
  u32 day = 0;
  float minute = 0;
  char description[kDescriptionSize] = {};
  char company_name[kCompanyNameSize] = {};
  ColorRGBA company_colour{0, 0, 0, 0};
  u8 format_version = 0;
  u8 campaign_stage = 0;
  u8 campaign = 0;

  void set_name(const char* text);

  // Writes the running game to the entry's file (a null description keeps
  // the one the entry holds), then makes the automatic save's companion.
  // False, with the reason in the list's error text, and the file on disk
  // as it was.
  bool save(const char* new_description);
  // Reads the file into `image` and checks it before anything is released:
  // its size, an LZW-packed file expanded in memory, the header (magic and
  // version) and the end marker at the end. False with the error text.
  bool read_image(std::vector<u8>& image);
  // Reads a checked image into the released, freshly initialised game and
  // sets the view, the automatic-save name and, for an automatic save, the
  // next scenario up (`level`: the easing level to set, 0 none).
  bool load(const std::vector<u8>& image, i16 level);
  // Deletes the picture, then the file; true only when both went.
  bool remove();
  // Renders the view into the picture beside the save.
  bool save_picture(View3D* view);
  // The name with everything from its last "." replaced by ".BMP".
  std::string picture_name() const;

  void fill_header(const char* new_description);
  void write_header(ByteWriter& w) const;
  // Magic, then the fields in their order; a stored field longer than its
  // field loses its surplus, a shorter one is zero-filled. Records text 13
  // for another magic and T_NEW 14 for a version other than 0.
  bool read_header(ByteReader& r);
  // The header of the entry's file, for the list.
  bool read_info();
  // True when the file does not begin with the magic (an LZW-packed save).
  bool is_compressed();
  // The expansion of an LZW-packed image, in memory; the file stays as it
  // is. False when it does not expand.
  static bool expand(std::vector<u8>& image, size_t limit);

  // The sections behind their markers, then the end marker: the two halves
  // (sections 1..18 and 19..43) of the table's walk. False at the first
  // writer or reader that refuses, with the text naming the section.
  static bool write_all(ByteWriter& w);
  static bool read_all(ByteReader& r);
  // The view modes of a game just read, entered as a new game enters them
  // but without touching its generator or its hiring candidates; the
  // building-site panel lists the read world's sites afresh.
  static void enter_loaded_view(i8 mode, i8 prev_mode);
  static bool write_sections_1(ByteWriter& w);
  static bool write_sections_2(ByteWriter& w);
  static bool read_sections_1(ByteReader& r);
  static bool read_sections_2(ByteReader& r);

 private:
  // The automatic save's companion beside a numbered save (step 6 of a save).
  void make_companion();
  void record_file_error(int text, const char* note);
};

struct SaveSection;
// Records error text `text`, then "section N (name)" and the note behind it.
void record_section_error(int text, const SaveSection& section, const char* note);

// The automatic save of the running play-through: "SAVE\KVAUTO.SAV" or one
// of its .AUT companions; set by every load and save.
extern std::string auto_save_name;

// The save folder followed by a name relative to it.
std::string save_path_of(const std::string& name);

// The companion name of a save: everything from the last "." replaced by
// ".AUT".
std::string companion_name(const char* name);
