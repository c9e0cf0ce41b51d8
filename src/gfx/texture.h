#pragma once
// Texture: a named, reference-counted wrapper around one device texture,
// with the size and level count of that texture, the background read that is
// still filling it (if any), and two cached facts about its pixels (whether
// some texel is transparent, how many alpha bits the format has) that the
// mesh material setup uses to choose alpha blending or alpha testing.
//
// The texture manager creates, names, counts and destroys texture objects;
// nothing else deletes one. The kinds whose pixels come from files are
// Texture2D, CubeTexture and BumpTexture; DynamicTexture and RenderTexture
// live in the device's default pool and are rebuilt after a device reset.
#include "platform/gfx/d3d9.h"

class AsyncFile;
class TextureManager;

class Texture {
 public:
  static constexpr int kMaxName = 64;

  // Values of `kind`, written by create, attach and restore.
  static constexpr i32 kKindNone = 0;
  static constexpr i32 kKind2D = 1;
  static constexpr i32 kKindCube = 2;  // also a bump map read by the manager
  static constexpr i32 kKindBumpMade = 3;
  static constexpr i32 kKindDynamic = 4;
  static constexpr i32 kKindRender = 5;

  // Cache values of the two pixel queries.
  static constexpr i32 kNotDetermined = -1;
  static constexpr i32 kCannotDetermine = -2;

  Texture();
  // Destroys the read request and releases the device texture.
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Bytes of texel memory of all levels.
  virtual u32 memory_size();
  // 1 when level 0 has a transparent texel, 0 when not, -1 while a read is
  // pending, -2 when it cannot be told.
  virtual i32 transparency();
  // Alpha bits of the format: 0, 1, 4 or 8; -1 or -2 as above.
  virtual i32 alpha_bits();
  // Every texel of every level is opaque white (a stage modulating by it
  // changes nothing); false when it cannot be told.
  virtual bool every_texel_white() { return false; }

  // Files the texture under the new name with its manager, then keeps the
  // first 64 characters.
  void set_name(const char* new_name);
  // Takes one reference on `base` and records the size, levels and kind;
  // both caches start again.
  void set_device_texture(IDirect3DBaseTexture9* base, u32 w, u32 h, u32 level_count, i32 texture_kind);
  bool is_loaded() const;
  bool is_read_pending() const;
  int is_ready() const { return is_loaded() ? 1 : 0; }
  // With a read under way: the read is served ahead of others (AsyncFile
  // priority) and completed ahead of others by the manager.
  i32 set_read_priority(i32 priority);
  // Gives one reference back through the owning manager.
  void release();

  // Marks a background read as failed; the first failure is logged.
  void note_read_failure(const char* why);

  IDirect3DBaseTexture9* base_texture = nullptr;
  i32 kind = kKindNone;
  i32 ref_count = 1;
  // Signed: the mesh renderer stamps with -5000 to keep a texture parked long.
  i32 last_use = 0;
  TextureManager* owner = nullptr;
  char name[kMaxName + 1] = {};
  u32 width = 0;
  u32 height = 0;
  // Before a background read ends: the level count its loader asks for.
  u32 levels = 0;
  i32 transparency_cache = kNotDetermined;
  i32 alpha_bits_cache = kNotDetermined;
  AsyncFile* read_request = nullptr;  // owned
  i32 read_urgency = 0;
  // A background read of this texture failed or could not be decoded.
  u8 read_failed = 0;

 protected:
  // Releases `base_texture`.
  void drop_base();
};

// Ends the program with the message for a failed texture creation.
[[noreturn]] void report_texture_creation_failure(HRESULT result);

// The base interface of a device texture with its own reference, or null.
IDirect3DBaseTexture9* query_base_texture(IUnknown* texture);
