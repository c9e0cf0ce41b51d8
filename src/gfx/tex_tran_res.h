#pragma once
// The texture transform resource: texture-coordinate animations of models,
// read at engine start from the records of "RESOURCE\textran.res" (when it
// exists) and from every "*.TTI" file under "RESOURCE\" and its subfolders.
// Each description names a model and defines time curves and animations;
// an animation binds a U and a V curve (a TexTransform) to a texture stage
// of a mesh material. Served by model name, by model index and by
// animation name.
//
// A description is text (tokens separated by blanks, commas, colons, tabs
// and '='; lines whose first token begins with ';' are comments) with four
// sections found by name from the start of the text:
//   [HEADER]  key-value: version (1.1 adds loop flags and address modes)
//   [MODEL]   key-value: name; key-value: kind word (S... kind 0, else 1)
//   [CURVE]   { CONST base value }, { CONST2 base value frames },
//             { LINEAR base from to frames }, { SIN base cycles amplitude
//             frames phase }, { COS ... }, { COMPOSE n n ... } up to [/CURVE]
//   [ANIMUV]  animations up to [/ANIMUV]: an optional named header
//             "( word sub-name )", then entries "{ material stage ucurve
//             vcurve [uloop vloop UADDRESS VADDRESS] }"
#include "core/heap_array.h"
#include "platform/types.h"

class TexCurve;
class TexTransform;

// Every counted array of the resource grows by 16 entries.
inline constexpr i32 kTexTranGrowth = 16;

struct TexAnimUV {
  static constexpr int kNameSize = 33;
  static constexpr int kSubNameSize = 51;

  TexAnimUV() = default;
  ~TexAnimUV();
  TexAnimUV(const TexAnimUV&) = delete;
  TexAnimUV& operator=(const TexAnimUV&) = delete;

  // Appends a transform (owned from then on) for a material and stage.
  void add_entry(TexTransform* transform, u32 material_number, u32 stage_number);

  u32 index = 0;  // 1-based place in the resource's animations
  u32 reserved = 0;
  char name[kNameSize] = {};                         // the model's name
  u16 kind = 0xFFFF;                                 // the model's kind
  char sub_name[kSubNameSize] = {};                  // empty when unnamed
  HeapArray<TexTransform*> entries{kTexTranGrowth};  // owned
  HeapArray<u32> material{kTexTranGrowth};           // per entry: the material number it applies to
  HeapArray<u32> stage{kTexTranGrowth};              // per entry: the texture stage
};

// A record that starts zeroed when the model array grows.
struct TexTranModel {
  static constexpr int kNameSize = 33;

  float version = 0;
  char name[kNameSize] = {};
  u8 kind = 0;  // 0 for a kind word starting with S, else 1
  u8 zero = 0;
  u32 index = 0;  // 1-based place in the resource's models
  // 1-based animation numbers, sorted by name, then sub-name.
  HeapArray<u32> anim_ids{kTexTranGrowth};
  HeapArray<TexCurve*> curves{kTexTranGrowth};  // in file order, owned

  // With exactly one animation: that one for number 0 or 1, else null.
  // Otherwise the animation of that sub-name (null: the unnamed one); the
  // number is not used. Animation numbers are those of `tex_tran_res`.
  TexAnimUV* get_anim(i16 number, const char* sub_name) const;
  // Frees the animation list and deletes the curves.
  void clear();
};

class TexTranRes {
 public:
  static constexpr const char* kArchiveName = "RESOURCE\\textran.res";
  static constexpr const char* kFolder = "RESOURCE\\";

  constexpr TexTranRes() = default;
  TexTranRes(const TexTranRes&) = delete;
  TexTranRes& operator=(const TexTranRes&) = delete;

  // Loads the archive's records, then the .TTI files, then builds the indices.
  void init();
  void deinit();

  // Reads one description into a new model; `file_name` names it in the
  // fatal reports of a bad curve type or section.
  void read_description(const void* text, u32 size, const char* file_name);
  void build_indices();

  // The kind is accepted and not compared.
  TexTranModel* find_model(const char* name, i32 kind) const;
  // Unchecked 1-based access, as the callers keep valid numbers.
  TexTranModel* model(i32 index) const { return const_cast<TexTranModel*>(&models[index - 1]); }
  TexAnimUV* anim(i32 index) const { return anims[index - 1]; }
  // The animation of a model name and sub-name (null: the unnamed one).
  TexAnimUV* find_anim(const char* name, u16 kind, const char* sub_name) const;

  u32* anim_index = nullptr;   // animation numbers by name, then sub-name
  u32* model_index = nullptr;  // model numbers by name
  HeapArray<TexTranModel> models{kTexTranGrowth};
  HeapArray<TexAnimUV*> anims{kTexTranGrowth};  // owned

 private:
  void read_folder(const char* folder);
  TexAnimUV* new_anim(TexTranModel& m);
};

extern TexTranRes tex_tran_res;
