#pragma once
// Decor: the static scenery of a city or a place (trees, benches, facades).
// Each piece refers to a shared model record of `decor_info_array`, which
// resolves model names to files under MODEL\EXTERIOR\DECOR\ (or a folder
// given), counts the record's users and loads the model on first use, from
// a building mesh file or a model file. `decor_array` owns the pieces and
// keeps the city's and the place's decor lists in step.
#include <string>
#include <vector>

#include "core/object_array.h"
#include "game/world_object.h"

class ActorDef;
class File;

class DecorInfo : public WorldObject {
 public:
  static constexpr u32 kFolderSize = 261;
  static constexpr u32 kNameSize = 41;

  DecorInfo() = default;
  ~DecorInfo() override { deinit(); }
  DecorInfo(const DecorInfo&) = delete;
  DecorInfo& operator=(const DecorInfo&) = delete;

  void init() override;
  void deinit() override;  // deletes the model
  bool is_shown() override;

  // Loads the model on the first call: the building mesh file folder +
  // name + ".BDM" when it exists (a file that does not read is fatal),
  // else the model file with the texture effect named like the model.
  ActorDef* get_model();

  ActorDef* model = nullptr;
  char folder[kFolderSize] = {};  // ends with a backslash
  char name[kNameSize] = {};
  u16 shadow = 0;  // SHADOW record, 0 for none
  float shadow_width = 0, shadow_height = 0;
  u8 init_bytes[2] = {};
  u16 use_count = 0;
  u32 tex_effect = 0;
};

class DecorInfoArray {
 public:
  static constexpr const char* kDefaultFolder = "MODEL\\EXTERIOR\\DECOR\\";
  static constexpr i32 kGrowth = 50;
  static constexpr i32 kShrink = 100;
  static constexpr int kMaxDepth = 16;

  DecorInfoArray() = default;
  ~DecorInfoArray() { deinit(); }
  DecorInfoArray(const DecorInfoArray&) = delete;
  DecorInfoArray& operator=(const DecorInfoArray&) = delete;

  void init() {}
  // Removes every record.
  void deinit();
  // The record of the exact pair, both without regard to case, last to first.
  DecorInfo* find(const char* name, const char* folder) const;
  // A new record for the model's file in the folder (the default folder
  // when empty), with `search` also in its sub-folders; null when none.
  DecorInfo* resolve(const char* name, const char* folder, bool search);
  // Whether a folder a file names may be searched: one of the data's model
  // trees (MODEL\, or ITEM\ of the map items), relative, with no step up.
  static bool is_model_folder(const char* folder);
  DecorInfo* add(const char* name, const char* folder);
  void add_use(DecorInfo* info);
  // At no users the record goes.
  void release_use(DecorInfo* info);
  // The main update's step: nothing to do each frame.
  void process() {}

  i32 count() const { return count_; }
  i32 capacity() const { return capacity_; }
  DecorInfo* operator[](i32 i) const { return i >= 1 && i <= count_ ? list_[size_t(i - 1)] : nullptr; }

 private:
  DecorInfo* resolve_in(const char* name, const char* folder, bool search, int depth);
  void remove(i32 i, bool shrink);

  std::vector<DecorInfo*> list_;
  i32 count_ = 0;
  i32 capacity_ = 0;
};

// A texture of a decor's model and the one shown in its place.
struct DecorSubstitution {
  static constexpr u32 kNameSize = 33;
  static constexpr u32 kImageSize = 66;
  char texture[kNameSize] = {};
  char replacement[kNameSize] = {};
};

class Decor : public WorldObject {
 public:
  // The stored form after the state block: 53 bytes, then the model's
  // folder and name.
  static constexpr u32 kImageSize = 53;

  Decor() = default;
  ~Decor() override { deinit(); }
  Decor(const Decor&) = delete;
  Decor& operator=(const Decor&) = delete;

  void deinit() override;  // frees the substitutions
  // The saved decor; the read resolves its model (find, then resolve with
  // sub-folders, then the default folder) and refuses, changing nothing,
  // a model no search finds or a substitution count the file cannot hold.
  // The stored folder is searched only when it is a model tree's
  // (is_model_folder), and a model name with a folder in it is refused.
  bool write(ByteWriter& w) const;
  bool read(ByteReader& r);
  bool write(File& file) override;
  bool read(File& file) override;
  void set_position(float px, float py, float pz) override;
  void move_to(float px, float py, float pz) override;
  void set_angle_x(float radians) override;
  bool is_shown() override;
  // Night brightness of its actor.
  void update() override;

  void set_substitution(const char* texture, const char* replacement);
  void remove_substitution(const char* texture);
  // 1-based; null outside 1..count.
  const DecorSubstitution* substitution(i32 i) const;
  i32 substitution_count() const { return i32(substitutions.size()); }

  // The night brightness of a minute of the day: up from 18:00 to midnight,
  // down to 6:00, 0 in the day.
  static i32 night_brightness(float minute);

  u32 number = 0;
  DecorInfo* info = nullptr;
  u16 city = 0;
  u16 floor = 0;
  Vector3 placed_position{0, 0, 0};
  float placed_heading = 0;
  float scale = 1.0f;
  u32 actor = 0;
  u8 tint = 0;
  std::vector<DecorSubstitution> substitutions;

  // Why the last read was refused.
  static std::string read_fault;
};

class DecorArray {
 public:
  static constexpr i32 kGrowth = 10;

  DecorArray() : decors_(kGrowth) {}
  ~DecorArray() { deinit(); }
  DecorArray(const DecorArray&) = delete;
  DecorArray& operator=(const DecorArray&) = delete;

  void init() {}
  // 0 and nothing added without a model.
  u32 add_decor(u16 city, u16 floor, DecorInfo* model);
  void del_decor(u32 number);
  // Files a read decor under its record number (0 when the slot it lands
  // in is not its number) and counts a use of its model.
  u32 add_read(Decor* decor);
  Decor* operator[](u32 number) const { return decors_.get(i32(number)); }
  bool is_deleted(u32 number) const { return decors_.is_deleted(i32(number)); }
  i32 size() const { return decors_.size(); }
  void deinit();

  // The saved section: the slot frame (u32 count) over Decor's bytes;
  // false, nothing written, for a decor without a model.
  bool write(ByteWriter& w) const;
  // Into an empty array, through add_read (a use more of each model);
  // refuses a decor under another record number or whose model no search
  // finds, keeping none of the section.
  bool read(ByteReader& r);

 private:
  void unlist(const Decor& decor);
  static void release_actor(Decor& decor);
  ObjectArray<Decor> decors_;
};

extern DecorInfoArray decor_info_array;
extern DecorArray decor_array;
