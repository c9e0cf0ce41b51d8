#pragma once
// The people models (global `model_res`): the model classes (M_CLASS), the
// texture variants of body parts (M_TEX), the unique models of fixed
// persons (M_UNIQ), the body models (M_BODY) and the head models (M_HEAD),
// each found by number and by name. A class names the animation sets its
// models load with; the other records name their class and the unit kind
// they are for. Bodies and heads also come from the optional variant files
// TEXTURE\M_BODYx.DBF and TEXTURE\M_HEADx.DBF and from the user's
// head-and-body combinations (`model_head_body_res`).
//
// Models and textures are loaded on the first request and kept until
// deinit; the getters by number answer null outside 1 .. count, since a
// failed name lookup gives 0.
#include <memory>
#include <string>

#include "game/tables/table_records.h"
#include "game/world_object.h"
#include "mesh/actor_def.h"

class Texture;

struct ModelClassInfo {
  i16 id;
  char name[21];
  char gender;  // 'M' for male classes
  char letters[2];
  i16 anim_set;       // `animation_res` record, 0 when none
  i16 user_anim_set;  // the same, for the user's own bodies
};

struct ModelTexInfo {
  enum Part : u8 { kOtherPart, kSkin, kUpperBody, kLowerBody, kHeadN, kHeadH, kHeadU };
  i16 id;
  char group[21];  // shared by the variants of one group
  u8 part;
  char file_name[21];  // upper case
  char code[4];        // upper case
  Texture* texture;

  // Loaded through the texture manager on the first request.
  Texture* get_texture();
  void release();
  // "SKIN" .. "HEAD_U" as read; any other text kOtherPart.
  static u8 part_of(const char* text);
};

// Where a body or head record comes from.
enum ModelSource : u8 { kTableModel, kVariantModel, kUserModel };

// What unique, body and head records share: the model loaded on demand and
// the two real-time frame stamps (milliseconds).
class ModelRecord : public WorldObject {
 public:
  static constexpr i32 kNameSize = 21;
  // The stored name is cut to this.
  static constexpr i32 kNameWidth = kNameSize - 1;

  i16 id = 0;
  i16 model_class = 0;
  i16 unit_kind = 0;
  char name[kNameSize] = {};  // the model file's name
  u32 load_time = 0;
  u32 last_use = 0;

  // Stamps the last use without loading.
  void touch();
  // Deletes the model, if any; the stamps stay.
  void release() { model_.reset(); }
  ActorDef* loaded_model() const { return model_.get(); }

 protected:
  // The idle release: when loaded and unused (since loading when never
  // used) for `idle_ms`, releases and clears both stamps.
  bool release_after(u32 idle_ms);
  // Makes the model with `load` unless there is one; stamps the load time.
  template <class Load>
  void load_once(Load load);

  std::unique_ptr<ActorDef> model_;
};

struct ModelUniqueInfo : ModelRecord {
  static constexpr u32 kIdleMs = 30000;
  i16 preview_idle = -1;  // animation code shown outside play
  u8 heavy = 0;           // seated with the heavy clip
  // Animation codes (positions in the person clip-name table), -1 none.
  i16 idle_code = -1;
  i16 idle_break_code = -1;
  i32 idle_break_ms = 0;
  i16 walk_code = -1;

  ActorDef* get_model();
  // A unique's stamps go with its model.
  void release() {
    ModelRecord::release();
    load_time = last_use = 0;
  }
  bool release_if_idle() { return release_after(kIdleMs); }
};

// Bodies and heads.
struct ModelPartInfo : ModelRecord {
  i16 quality = 0;  // 1 low, 2 medium, 3 high, 0 other
  u8 textured = 0;  // the record names texture groups
  u8 source = kTableModel;
  const char* folder = nullptr;
};

struct ModelBodyInfo : ModelPartInfo {
  static constexpr int kGroups = 3;
  static constexpr u32 kIdleMs = 15000;
  char texture_groups[kGroups][21] = {};

  ActorDef* get_model();
  void load_model();
  bool release_if_idle() { return release_after(kIdleMs); }
};

struct ModelHeadInfo : ModelPartInfo {
  static constexpr u32 kIdleMs = 10000;
  char texture_group[21] = {};

  ActorDef* get_model();
  void load_model();
  bool release_if_idle() { return release_after(kIdleMs); }
};

class ModelRes {
 public:
  static constexpr const char* kClassTable = "M_CLASS";
  static constexpr const char* kTextureTable = "M_TEX";
  static constexpr const char* kUniqueTable = "M_UNIQ";
  static constexpr const char* kBodyTable = "M_BODY";
  static constexpr const char* kHeadTable = "M_HEAD";
  static constexpr const char* kBodyVariantFile = "TEXTURE\\M_BODYx.DBF";
  static constexpr const char* kHeadVariantFile = "TEXTURE\\M_HEADx.DBF";
  static constexpr const char* kModelFolder = "MODEL\\INTERIOR\\UNIT\\";
  static constexpr const char* kUserFolder = "USERDATA\\HEADBODY\\";
  static constexpr i32 kUniqueVisits = 5;
  static constexpr i32 kBodyVisits = 10;

  ModelRes()
      : classes_(16, "ModelRes"),
        textures_(16, "ModelRes"),
        uniques_(16, "ModelRes"),
        bodies_(16, "ModelRes"),
        heads_(16, "ModelRes") {}
  ~ModelRes() { deinit(); }
  ModelRes(const ModelRes&) = delete;
  ModelRes& operator=(const ModelRes&) = delete;

  // Reloads when called again; needs the animation sets, the unit kinds and
  // `model_head_body_res`. A table model whose file is missing is fatal.
  void init();
  void deinit();
  bool loaded() const { return loaded_ != 0; }
  i32 class_count() const { return classes_.size(); }
  i32 texture_count() const { return textures_.size(); }
  i32 unique_count() const { return uniques_.size(); }
  i32 body_count() const { return bodies_.size(); }
  i32 head_count() const { return heads_.size(); }
  // By 1-based number; null outside 1 .. count.
  ModelClassInfo* get_model_class(i32 i) { return in_range(classes_, i); }
  ModelTexInfo* get_texture(i32 i) { return in_range(textures_, i); }
  ModelUniqueInfo* get_unique(i32 i) { return in_range(uniques_, i); }
  ModelBodyInfo* get_body(i32 i) { return in_range(bodies_, i); }
  ModelHeadInfo* get_head(i32 i) { return in_range(heads_, i); }
  // The first record whose name equals the text without regard to case
  // (and, for a class other than 0, of that class); 0 when none.
  i16 search_class(const char* name) const;
  i16 search_texture(const char* file_name) const;
  i16 search_unique(const char* name, i32 model_class) const;
  i16 search_body(const char* name, i32 model_class) const;
  i16 search_head(const char* name, i32 model_class) const;
  // A saved look's body (model) or head (model set) number fitted to the
  // running tables: a number outside 0 .. count (a user model since
  // removed, a damaged save) becomes the first record of the look's class,
  // else 1; 0 with no records. 0 (no model chosen yet) stays. Nothing then
  // indexes past a table.
  u16 fit_body(i32 number, i32 model_class) const;
  u16 fit_head(i32 number, i32 model_class) const;
  // "LOW" 1, "MEDIUM" 2, "HIGH" 3, without regard to case; 0 for any other.
  static i16 quality_from_text(const char* text);
  // The name a body or head loads under the configured model detail: with
  // level 2 name + "#3" when that file exists, else with level 1 or 2
  // name + "#2" when that exists, else the name; cut to 20 characters.
  static std::string detail_name(const char* folder, const char* name, const char* ext);
  // A class's gender, 1 male or 2 female: classes 1 to 5 and 11 are male and
  // 6 to 10 female whatever their letter, others by their letter; 0 for an
  // unknown class.
  i32 class_gender(i32 model_class) const;
  // The gender of a body's class; 0 for an unknown body.
  i32 body_gender(i32 body) const;

  void load_bodies();
  void load_heads();
  // Gives every user combination a body and a head record of its own folder.
  void add_user_combinations();
  // The frame step: walks the unique and body records a few at a time.
  void process();

 private:
  template <class Record>
  static Record* in_range(HeapArray<Record>& records, i32 i) {
    return i >= 1 && i <= records.size() ? &records[i - 1] : nullptr;
  }
  void load_uniques();

  HeapArray<ModelClassInfo> classes_;
  HeapArray<ModelTexInfo> textures_;
  HeapArray<ModelUniqueInfo> uniques_;
  HeapArray<ModelBodyInfo> bodies_;
  HeapArray<ModelHeadInfo> heads_;
  u8 loaded_ = 0;
  i16 unique_cursor_ = 0;
  i16 body_cursor_ = 0;
};

extern ModelRes model_res;
