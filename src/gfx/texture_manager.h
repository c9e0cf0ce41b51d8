#pragma once
// The texture manager hands out textures by name. A texture asked for by
// name is found through the texture directory, made as the kind asked for
// (2D, cube map or bump map) and read at once or in the background; one
// object per name is shared by reference count. A texture whose last outside
// reference goes is parked for a few frames, so a texture dropped and asked
// for again is not read twice. Background reads are turned into textures a
// few per frame. The manager also registers the unnamed textures that other
// code fills itself (render targets, dynamic textures, model textures).
//
// The frame loop calls purge_unused(2) and then finish_reads(0) once per
// drawn frame; code that needs its textures before it goes on calls
// wait_all_reads after its requests.
//
// Every list is sorted: `named` by name without regard to case (equal names
// may occur), the others by object address.
#include "core/heap_array.h"
#include "gfx/texture.h"

class Texture2D;
class CubeTexture;
class BumpTexture;
class DynamicTexture;
class RenderTexture;
class ResLx;

// The source name the manager's heap blocks carry.
inline constexpr const char* kTextureManagerSource = "engine-source\\gx3d\\texturea";

using TextureList = HeapArray<Texture*>;

class TextureManager {
 public:
  // Kinds asked for by callers.
  static constexpr i32 kKind2D = 1;
  static constexpr i32 kKindCube = 2;
  static constexpr i32 kKindBump = 3;
  // Background reads queue behind requests of the default priority.
  static constexpr i32 kReadPriority = 110;
  static constexpr i32 kListGrowth = 64;
  // Reads finished per frame.
  static constexpr i32 kReadsPerFrame = 2;

  constexpr TextureManager() = default;
  ~TextureManager() { deinit(); }
  TextureManager(const TextureManager&) = delete;
  TextureManager& operator=(const TextureManager&) = delete;

  // Registers the image extensions and the texture folders with `tex_dir`
  // (by screen mode and texture detail) and has it build its index.
  void init();
  // Frees parked textures and drops one reference from every listed one.
  void deinit();

  // The texture of that name (extension ignored by the lookup; the name as
  // given is the texture's name) with a new reference, read now or, with
  // `background`, by the background reader; null for an unknown name or
  // kind. An existing texture of the name is returned whatever its kind.
  Texture* get_texture(const char* texture_name, i32 kind, u8 background, u8 on_demand);
  // The first texture of that name, without a new reference.
  Texture* find_texture(const char* texture_name) const;
  // New reference count (0 for null); stamps the texture with `use_stamp`.
  i32 add_ref(Texture* t);
  // Drops a reference; parks a texture whose last outside reference goes
  // while `parking` is on; destroys one whose count reaches 0 and returns
  // the 1-based place it held in its list (else 0).
  i32 release_texture(Texture* t);

  // Empty objects of each kind, owned by the manager, in `unnamed`.
  Texture2D* new_texture2d();
  CubeTexture* new_cube_texture();
  BumpTexture* new_bump_texture();
  DynamicTexture* new_dynamic_texture();
  RenderTexture* new_render_texture();

  // Moves a texture between `named` and `unnamed` for its new name; called
  // by Texture::set_name before the name is stored. The new list position.
  i32 rename_texture(Texture* t, const char* new_name);
  // Turns finished background reads into textures: 2 per call, or all with
  // `all`; textures with a positive urgency first.
  void finish_reads(u8 all);
  // Sleeps (alertable) while reads are in progress, finishing them all.
  void wait_all_reads();
  // Frees parked textures older than `max_age` (0: all of them).
  void purge_unused(i32 max_age);
  // Sum of Texture::memory_size over the named and unnamed textures.
  u32 total_memory() const;

  TextureList named{kListGrowth, kTextureManagerSource};
  TextureList unnamed{kListGrowth, kTextureManagerSource};
  TextureList parked{kListGrowth, kTextureManagerSource};
  TextureList pending{kListGrowth, kTextureManagerSource};
  // Levels to create when loading; 0 takes them from the file.
  i32 mip_levels = 0;
  // 1: a texture whose last outside reference goes is parked.
  u32 parking = 0;
  // Written into a texture's last-use stamp when it gains a reference or is
  // parked. The mesh renderer sets -5000 around material changes.
  i32 use_stamp = 0;

 private:
  // Registers a new object in `unnamed`.
  template <class T>
  T* adopt(T* t);
  // Reads the file or archive record of a new texture at once.
  void read_now(Texture* t, i32 kind, const char* path, ResLx* archive, u32 record);
  // Queues the background read of a new texture; false when it could not
  // be started.
  bool read_later(Texture* t, i32 kind, const char* path, ResLx* archive, u32 record);
  // The end of a finished background read.
  void complete_read(Texture* t, i32 kind, const void* data, i32 size, bool ok);
  void remove_named(Texture* t, i32* place);
};

extern TextureManager texture_manager;
