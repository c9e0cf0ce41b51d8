#pragma once
// The people models (global `model_res`): the model classes (M_CLASS), the
// unique models of fixed persons (M_UNIQ) and the body models (M_BODY),
// each found by name. A class names the animation sets its models load
// with; uniques and bodies name their class and the unit kind they are for.
#include "game/tables/table_records.h"

struct ModelClassInfo {
  i16 id;
  char name[21];
  char gender;  // 'M' for male classes
  char letters[2];
  i16 anim_set;       // `animation_res` record, 0 when none
  i16 user_anim_set;  // the same, for the user's own bodies
};

struct ModelUniqueInfo {
  i16 id;
  i16 model_class;
  i16 unit_kind;
  char name[21];  // the model file's name
  u8 heavy;       // seated with the heavy clip
  i32 idle_break_ms;
};

struct ModelBodyInfo {
  static constexpr int kGroups = 3;
  i16 id;
  i16 model_class;
  i16 unit_kind;
  char name[21];  // the model file's name
  i16 quality;    // 1 low, 2 medium, 3 high, 0 other
  u8 textured;    // the record names texture groups
  char texture_groups[kGroups][21];
};

class ModelRes {
 public:
  static constexpr const char* kClassTable = "M_CLASS";
  static constexpr const char* kUniqueTable = "M_UNIQ";
  static constexpr const char* kBodyTable = "M_BODY";

  ModelRes() : classes_(16, "ModelRes"), uniques_(16, "ModelRes"), bodies_(16, "ModelRes") {}
  ~ModelRes() { deinit(); }
  ModelRes(const ModelRes&) = delete;
  ModelRes& operator=(const ModelRes&) = delete;

  // Reloads when called again; needs the animation sets and the unit kinds.
  void init();
  void deinit();
  bool loaded() const { return loaded_ != 0; }
  i32 class_count() const { return classes_.size(); }
  i32 unique_count() const { return uniques_.size(); }
  i32 body_count() const { return bodies_.size(); }
  // By 1-based number, without a range check.
  const ModelClassInfo& get_model_class(i32 i) const { return classes_[i - 1]; }
  const ModelUniqueInfo& get_unique(i32 i) const { return uniques_[i - 1]; }
  const ModelBodyInfo& get_body(i32 i) const { return bodies_[i - 1]; }
  // The first record whose name equals the text without regard to case
  // (and, for a class other than 0, of that class); 0 when none.
  i16 search_class(const char* name) const;
  i16 search_unique(const char* name, i32 model_class) const;
  i16 search_body(const char* name, i32 model_class) const;
  // "LOW" 1, "MEDIUM" 2, "HIGH" 3, without regard to case; 0 for any other.
  static i16 quality_from_text(const char* text);

 private:
  HeapArray<ModelClassInfo> classes_;
  HeapArray<ModelUniqueInfo> uniques_;
  HeapArray<ModelBodyInfo> bodies_;
  u8 loaded_ = 0;
};

extern ModelRes model_res;
