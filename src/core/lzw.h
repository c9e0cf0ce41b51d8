#pragma once
// Variable-width LZW: codes of 9 to 15 bits packed least significant bit
// first. Codes 0-255 are bytes, 256 ends the stream, 257 widens the codes by
// one bit, 258 empties the dictionary (back to 9 bits), 259 and up are
// dictionary strings. A compressed file is the code stream alone.
#include <vector>

#include "platform/types.h"

class Lzw {
 public:
  static constexpr u16 kEnd = 256;
  static constexpr u16 kWiden = 257;
  static constexpr u16 kReset = 258;
  static constexpr u16 kFirstFree = 259;
  static constexpr u16 kMaxWidth = 15;
  static constexpr u32 kTableSize = 35023;

  // One file of a pack (folder path with a trailing '\', file name).
  struct PackEntry {
    char folder[100];
    char name[50];
    u32 offset;
    u32 size;
  };
  static constexpr u32 kPackEntrySize = 158;

  Lzw() = default;
  ~Lzw();
  Lzw(const Lzw&) = delete;
  Lzw& operator=(const Lzw&) = delete;

  // Decodes into dest (dest_size bytes; a null dest only counts). Gives the
  // byte count, or -1 for a damaged stream (a code beyond the dictionary, a
  // width past 15 bits, a dictionary overflow, output past dest_size). A
  // stream without an end code stops at the end of the data; ended() tells
  // whether the end code was met.
  i32 expand(const u8* data, u32 size, u8* dest, u32 dest_size);
  bool ended() const { return ended_; }
  // Decodes X.SAV.LZW into X.SAV, or X.SAV in place; a stream without its
  // end code is decoded to the end of the file. 0, leaving every file as it
  // was, when the file cannot be read or its stream is damaged.
  int expand_file(const char* name);

  // Encodes n bytes; gives the number of bits (a null dest only counts). The
  // stream takes (bits + 7) / 8 bytes; -1 when dest_size is smaller.
  i64 compress(const u8* src, u32 n, u8* dest, u32 dest_size);
  // Writes name + ".lzw"; 0 for a folder, a missing or empty file, a ".lzw"
  // file and "compress.exe".
  int compress_file(const char* name);

  // The folder-packing tool over the current folder and its subfolders:
  // either every file compressed beside itself (name + ".lzw") plus the table
  // file `table_name`, or all of them in the one pack `pack_name`.
  int compress_folder(const char* table_name);
  int pack_folder(const char* pack_name);
  // Recreates the files of a pack below the current folder. A pack entry
  // naming a place outside that folder is refused.
  int unpack(const char* pack_name);

  u32 entry_count() const { return entry_count_; }
  const PackEntry* entries() const { return entries_; }

 private:
  struct Slot {
    u16 code;
    u16 prefix;
    u8 character;
  };
  void alloc_tables();
  void reset_dictionary();
  bool collect(const char* folder, bool pack, std::vector<u8>* pack_data);
  void add_entry(const PackEntry& e);

  Slot* dict_ = nullptr;
  u8* stack_ = nullptr;
  u16 next_free_ = kFirstFree;
  u16 width_ = 9;
  u16 threshold_ = 511;
  bool ended_ = false;
  u32 entry_count_ = 0;
  PackEntry* entries_ = nullptr;
};
