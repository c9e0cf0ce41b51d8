#include "gfx/texture_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/screen_mode.h"
#include "core/async_file.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/misc.h"
#include "gfx/bump_texture.h"
#include "gfx/cube_texture.h"
#include "gfx/dynamic_texture.h"
#include "gfx/path_split.h"
#include "gfx/render_texture.h"
#include "gfx/sys3d.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_2d.h"
#include "platform/alertable.h"
#include "platform/bytes.h"
#include "platform/file_io.h"
#include "platform/gfx/d3dx9.h"

constinit TextureManager texture_manager;

namespace {

// ---- the sorted lists ----------------------------------------------------------

// Places are 1-based, as the binary search gives them.
void insert_at(TextureList& l, i32 place, Texture* t) { l.insert(place - 1, t); }

void remove_at(TextureList& l, i32 place) { l.erase(place - 1); }

void free_list(TextureList& l) { l.release(); }

int compare_address(const void* key, const void* record) {
  const auto a = reinterpret_cast<std::uintptr_t>(key);
  const auto b = reinterpret_cast<std::uintptr_t>(*static_cast<Texture* const*>(record));
  return a < b ? -1 : a > b ? 1 : 0;
}

int compare_name(const void* key, const void* record) {
  return compare_nocase(static_cast<const char*>(key), (*static_cast<Texture* const*>(record))->name);
}

// 1-based place of `t` in an address-sorted list, 0 when absent.
i32 find_address(const TextureList& l, Texture* t, int* insert_place = nullptr) {
  return Misc::binary_search(t, l.data(), l.size(), int(sizeof(Texture*)), compare_address, insert_place);
}

// Inserts `t` unless present; its place either way.
i32 insert_address(TextureList& l, Texture* t) {
  int place = 0;
  if (i32 at = find_address(l, t, &place)) return at;
  insert_at(l, place, t);
  return place;
}

// Removes `t` when present; the place it held, else 0.
i32 remove_address(TextureList& l, Texture* t) {
  const i32 at = find_address(l, t);
  if (at) remove_at(l, at);
  return at;
}

// The name as the manager keeps it: at most 64 characters.
struct NameKey {
  explicit NameKey(const char* text) {
    std::strncpy(chars, text ? text : "", Texture::kMaxName);
    chars[Texture::kMaxName] = '\0';
  }
  char chars[Texture::kMaxName + 1];
};

// ---- decoding ----------------------------------------------------------------

// The level count a DDS header asks for (0 counts as 1), or 0 when the data
// is not DDS; the header must be there to be read.
UINT dds_levels(const void* data, size_t size) {
  const u8* p = static_cast<const u8*>(data);
  if (!p || size < 32 || std::memcmp(p, "DDS ", 4) != 0) return 0;
  const u32 n = le::u32_at(p + 28);
  return n ? n : 1;
}

// The first 32 bytes of a file (fewer when it is shorter).
size_t read_head(const char* path, u8 (&head)[32]) {
  plat::FileHandle f;
  if (!f.open(path, plat::OpenMode::read)) return 0;
  const i64 n = f.read(head, sizeof head);
  return n > 0 ? size_t(n) : 0;
}

struct Decoded {
  IDirect3DTexture9* flat = nullptr;
  IDirect3DCubeTexture9* cube = nullptr;
  ~Decoded() {
    safe_release(flat);
    safe_release(cube);
  }
};

// Makes the device texture of a file (`path`) or of bytes in memory. With
// `levels` 0 the plain readers make a full chain; otherwise the extended
// readers ask for that many levels, in the stored format, managed.
HRESULT decode(i32 kind, const char* path, const void* data, u32 size, UINT levels, Decoded& out) {
  IDirect3DDevice9* dev = sys3d.device;
  const bool cube = kind == TextureManager::kKindCube;
  if (path) {
    if (cube)
      return levels
                 ? D3DXCreateCubeTextureFromFileExA(dev, path, D3DX_DEFAULT, levels, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                    D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &out.cube)
                 : D3DXCreateCubeTextureFromFileA(dev, path, &out.cube);
    return levels ? D3DXCreateTextureFromFileExA(dev, path, D3DX_DEFAULT, D3DX_DEFAULT, levels, 0, D3DFMT_UNKNOWN,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                 &out.flat)
                  : D3DXCreateTextureFromFileA(dev, path, &out.flat);
  }
  if (cube)
    return levels ? D3DXCreateCubeTextureFromFileInMemoryEx(dev, data, size, D3DX_DEFAULT, levels, 0, D3DFMT_UNKNOWN,
                                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                            nullptr, &out.cube)
                  : D3DXCreateCubeTextureFromFileInMemory(dev, data, size, &out.cube);
  return levels ? D3DXCreateTextureFromFileInMemoryEx(dev, data, size, D3DX_DEFAULT, D3DX_DEFAULT, levels, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      nullptr, nullptr, &out.flat)
                : D3DXCreateTextureFromFileInMemory(dev, data, size, &out.flat);
}

// Hands a decoded image to the texture of its kind: 2D as kind 1, cube maps
// as kind 2, bump maps converted from the height map and attached as kind 2.
// False when nothing could be attached.
bool attach_decoded(Texture* t, i32 kind, Decoded& d) {
  switch (kind) {
    case TextureManager::kKind2D:
      if (!d.flat) return false;
      static_cast<Texture2D*>(t)->attach(d.flat, Texture::kKind2D);
      return true;
    case TextureManager::kKindCube:
      if (!d.cube) return false;
      static_cast<CubeTexture*>(t)->attach(d.cube, Texture::kKindCube);
      return true;
    case TextureManager::kKindBump: {
      IDirect3DTexture9* bump = nullptr;
      BumpTexture::make_bump_map(d.flat, &bump);
      if (!bump) return false;
      static_cast<BumpTexture*>(t)->attach(bump, Texture::kKindCube);
      bump->Release();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// ---- life of the manager -------------------------------------------------------

void TextureManager::init() {
  deinit();
  mip_levels = 0;
  parking = 1;
  use_stamp = 1;

  for (const char* ext : {".DDS", ".TGA", ".BMP", ".JPG"}) tex_dir.add_extension(ext);
  tex_dir.add_category("INTERFACE");

  // Interface folders from the current screen mode down: the current mode's
  // folder comes first, the other one after it.
  for (i32 m = std::clamp(screen_layout.index, 0, 5); m >= 0; --m) {
    const std::string folder = m >= 2 ? "INT6X4\\" : "INT8X6\\";
    if (!Misc::dir_exists(folder.c_str())) continue;
    tex_dir.add_folder(folder.c_str(), 0, nullptr, 0);
    const std::string sub = folder + "INTERFACE\\";
    if (Misc::dir_exists(sub.c_str())) tex_dir.add_folder(sub.c_str(), 1, "INTERFACE", 0);
  }

  // Texture roots, the preferred detail level first.
  static constexpr const char* kRoots[3][3] = {{"TEXTUREL\\", "TEXTURE\\", "TEXTUREH\\"},
                                               {"TEXTURE\\", "TEXTUREL\\", "TEXTUREH\\"},
                                               {"TEXTUREH\\", "TEXTURE\\", "TEXTUREL\\"}};
  static constexpr const char* kSubfolders[] = {"INTERFACE\\", "ITEM\\", "UNIT\\", "TERRAIN\\", "PARTICLE\\", "MISC\\"};
  const int detail = game_config.texture_detail <= 2 ? game_config.texture_detail : 1;
  for (const char* root : kRoots[detail]) {
    if (!Misc::dir_exists(root)) continue;
    for (const char* sub : kSubfolders) {
      const std::string path = std::string(root) + sub;
      if (Misc::dir_exists(path.c_str())) tex_dir.add_folder(path.c_str(), 0, nullptr, 0);
    }
    tex_dir.add_folder(root, 1, nullptr, 0);
  }
  tex_dir.build_index(1);
}

void TextureManager::deinit() {
  if (parked.size()) purge_unused(0);
  parking = 0;
  // Each list from its end: a texture destroyed on the way leaves only the
  // places already passed.
  for (TextureList* l : {&pending, &unnamed, &named})
    for (i32 i = l->size() - 1; i >= 0; --i)
      if (i < l->size()) release_texture((*l)[i]);
  free_list(pending);
  free_list(unnamed);
  free_list(named);
  free_list(parked);
}

// ---- references ---------------------------------------------------------------

i32 TextureManager::add_ref(Texture* t) {
  if (!t) return 0;
  ++t->ref_count;
  t->last_use = use_stamp;
  return t->ref_count;
}

i32 TextureManager::release_texture(Texture* t) {
  if (!t) return 0;
  if (t->ref_count == 1 && parking == 1) {
    // The parked list holds a reference of its own.
    add_ref(t);
    t->last_use = use_stamp;
    insert_address(parked, t);
  }
  if (--t->ref_count > 0) return 0;
  i32 place = 0;
  if (t->name[0])
    remove_named(t, &place);
  else
    place = remove_address(unnamed, t);
  remove_address(pending, t);
  remove_address(parked, t);
  t->owner = nullptr;
  delete t;
  return place;
}

void TextureManager::remove_named(Texture* t, i32* place) {
  if (place) *place = 0;
  const i32 at = Misc::binary_search(t->name, named.data(), named.size(), int(sizeof(Texture*)), compare_name, nullptr);
  if (!at) return;
  // Among equal names the very object is searched outward from the hit.
  i32 found = 0;
  for (i32 d = 0; !found; ++d) {
    const i32 below = at - d, above = at + d;
    if (below < 1 && above > named.size()) break;
    if (below >= 1 && named[below - 1] == t)
      found = below;
    else if (above <= named.size() && named[above - 1] == t)
      found = above;
  }
  if (!found) return;
  remove_at(named, found);
  if (place) *place = found;
}

template <class T>
T* TextureManager::adopt(T* t) {
  t->owner = this;
  insert_address(unnamed, t);
  return t;
}

Texture2D* TextureManager::new_texture2d() { return adopt(new Texture2D); }
CubeTexture* TextureManager::new_cube_texture() { return adopt(new CubeTexture); }
BumpTexture* TextureManager::new_bump_texture() { return adopt(new BumpTexture); }
DynamicTexture* TextureManager::new_dynamic_texture() { return adopt(new DynamicTexture); }
RenderTexture* TextureManager::new_render_texture() { return adopt(new RenderTexture); }

i32 TextureManager::rename_texture(Texture* t, const char* new_name) {
  if (!t) return 0;
  const NameKey key(new_name);
  const bool old_empty = t->name[0] == '\0';
  const bool new_empty = key.chars[0] == '\0';
  if (old_empty && new_empty) return find_address(unnamed, t);
  if (old_empty)
    remove_address(unnamed, t);
  else
    remove_named(t, nullptr);
  if (new_empty) return insert_address(unnamed, t);
  int place = 0;
  Misc::binary_search(key.chars, named.data(), named.size(), int(sizeof(Texture*)), compare_name, &place);
  insert_at(named, place, t);
  return place;
}

// ---- lookups and reads ------------------------------------------------------------

Texture* TextureManager::find_texture(const char* texture_name) const {
  if (!texture_name) return nullptr;
  const NameKey key(texture_name);
  const i32 at =
      Misc::binary_search(key.chars, named.data(), named.size(), int(sizeof(Texture*)), compare_name, nullptr);
  return at ? named[at - 1] : nullptr;
}

Texture* TextureManager::get_texture(const char* texture_name, i32 kind, u8 background, u8 on_demand) {
  if (!texture_name) return nullptr;
  if (Texture* t = find_texture(texture_name)) {
    add_ref(t);
    return t;
  }
  u32 record = 0;
  ResLx* archive = nullptr;
  const char* found = tex_dir.find(texture_name, &record, &archive, on_demand);
  if (!found) return nullptr;
  if (kind != kKind2D && kind != kKindCube && kind != kKindBump) return nullptr;
  const std::string path = found;

  Texture* t = kind == kKind2D     ? static_cast<Texture*>(new_texture2d())
               : kind == kKindCube ? static_cast<Texture*>(new_cube_texture())
                                   : static_cast<Texture*>(new_bump_texture());
  t->set_name(texture_name);
  if (background)
    read_later(t, kind, path.c_str(), archive, record);
  else
    read_now(t, kind, path.c_str(), archive, record);
  return t;
}

void TextureManager::read_now(Texture* t, i32 kind, const char* path, ResLx* archive, u32 record) {
  Decoded d;
  HRESULT hr;
  if (record && archive) {
    const u8* data = archive->read(i32(record));
    const u32 size = archive->rec_size(i32(record));
    const UINT lv = mip_levels ? UINT(mip_levels) : dds_levels(data, size);
    hr = data ? decode(kind, nullptr, data, size, lv, d) : D3DXERR_INVALIDDATA;
  } else {
    UINT lv = UINT(mip_levels);
    if (!lv) {
      u8 head[32];
      lv = dds_levels(head, read_head(path, head));
    }
    hr = decode(kind, path, nullptr, 0, lv, d);
  }
  // Named, so that the player knows which file to restore.
  if (FAILED(hr)) err.fatal("Cannot read texture %s", path);
  if (!attach_decoded(t, kind, d)) t->note_read_failure("no bump map");
}

bool TextureManager::read_later(Texture* t, i32 kind, const char* path, ResLx* archive, u32 record) {
  t->levels = u32(mip_levels);
  auto* request = new AsyncFile;
  // Plain 2D files are opened without looking: a missing one fails the read.
  const int opened = record ? request->file_open_from_res_index(archive, i32(record))
                            : request->file_open(path, kind == kKind2D ? 1 : 0);
  if (!opened) {
    delete request;
    t->note_read_failure("cannot open");
    return false;
  }
  request->set_priority(kReadPriority);
  t->read_request = request;
  insert_address(pending, t);
  add_ref(t);  // held by the read until it is finished
  // The kind travels with the request; finish_reads hands the data over.
  request->file_read(nullptr, 0, -1, nullptr, u32(kind));
  return true;
}

void TextureManager::complete_read(Texture* t, i32 kind, const void* data, i32 size, bool ok) {
  if (!ok || size <= 0 || !data) {
    t->note_read_failure(ok ? "empty" : "read failed");
    return;
  }
  Decoded d;
  const UINT lv = t->levels ? UINT(t->levels) : dds_levels(data, size_t(size));
  if (FAILED(decode(kind, nullptr, data, u32(size), lv, d))) {
    t->note_read_failure("cannot decode");
    return;
  }
  if (!attach_decoded(t, kind, d)) t->note_read_failure("no bump map");
}

void TextureManager::finish_reads(u8 all) {
  const i32 budget = all ? pending.size() + 10 : kReadsPerFrame;
  i32 urgent = 0, others = 0;
  for (i32 i = 0; i < pending.size(); ++i) (pending[i]->read_urgency > 0 ? urgent : others)++;
  i32 serve_urgent = std::min(urgent, budget);
  i32 serve_others = urgent >= budget ? 0 : std::min(others, budget - urgent);

  // The list is settled first, then the finished reads are handed over in
  // list order; dropping a read's reference may destroy a texture, which
  // then is no longer in the list being walked.
  std::vector<Texture*> finished;
  i32 kept = 0;
  for (i32 i = 0; i < pending.size(); ++i) {
    Texture* t = pending[i];
    i32& left = t->read_urgency > 0 ? serve_urgent : serve_others;
    if (left > 0 && t->read_request && t->read_request->is_done()) {
      --left;
      finished.push_back(t);
      continue;
    }
    if (t->read_urgency > 0) --t->read_urgency;
    pending[kept++] = t;
  }
  pending.resize(kept);

  for (Texture* t : finished) {
    AsyncFile* request = t->read_request;
    t->read_request = nullptr;
    complete_read(t, i32(request->user()), request->buffer(), request->bytes_read(), request->succeeded());
    delete request;
    release_texture(t);
  }
}

void TextureManager::wait_all_reads() {
  for (;;) {
    u32 in_progress = 0;
    for (const TextureList* l : {&named, &unnamed})
      for (i32 i = 0; i < l->size(); ++i)
        if ((*l)[i]->is_read_pending()) ++in_progress;
    if (in_progress) plat::sleep_ex(in_progress * 10, true);
    finish_reads(1);
    if (!in_progress) break;
  }
}

void TextureManager::purge_unused(i32 max_age) {
  const u32 saved = parking;
  parking = 0;
  std::vector<Texture*> expired;
  i32 kept = 0;
  for (i32 i = 0; i < parked.size(); ++i) {
    Texture* t = parked[i];
    if (max_age == 0 || t->last_use > max_age) {
      expired.push_back(t);
    } else {
      ++t->last_use;
      parked[kept++] = t;
    }
  }
  parked.resize(kept);
  for (Texture* t : expired) release_texture(t);
  parking = saved;
}

u32 TextureManager::total_memory() const {
  u32 total = 0;
  for (const TextureList* l : {&named, &unnamed})
    for (i32 i = 0; i < l->size(); ++i) total += (*l)[i]->memory_size();
  return total;
}
