/*
 * Implements what the texture kinds share: the device texture reference, the name, the state of a
 * background read and the reference count. set_device_texture() installs a new device texture and
 * resets what was known about the old pixels. Naming and releasing go through the owner when there
 * is one, which keeps the manager's lists in step.
 */
#include "gfx/texture.h"

#include <cstdio>
#include <cstring>

#include "core/async_file.h"
#include "core/err.h"
#include "gfx/texture_manager.h"
#include "platform/debug_output.h"

Texture::Texture() = default;

Texture::~Texture() {
  delete read_request;
  read_request = nullptr;
  drop_base();
}

void Texture::drop_base() { safe_release(base_texture); }

u32 Texture::memory_size() { return 0; }

i32 Texture::transparency() { return transparency_cache; }

i32 Texture::alpha_bits() { return 8; }

void Texture::set_name(const char* new_name) {
  if (!new_name) new_name = "";
  // Must run before the copy below, because the manager finds a named texture in its sorted list
  // by the old name.
  if (owner) owner->rename_texture(this, new_name);
  std::strncpy(name, new_name, kMaxName);
  name[kMaxName] = '\0';
}

void Texture::set_device_texture(IDirect3DBaseTexture9* base, u32 w, u32 h, u32 level_count, i32 texture_kind) {
  // Taken before the drop, so that passing the texture already held can't free it in between.
  if (base) base->AddRef();
  drop_base();
  base_texture = base;
  width = w;
  height = h;
  levels = level_count;
  kind = texture_kind;
  transparency_cache = kNotDetermined;
  alpha_bits_cache = kNotDetermined;
  read_failed = 0;
}

bool Texture::is_loaded() const {
  if (!base_texture) return false;
  return !read_request || (read_request->is_done() && read_request->succeeded());
}

bool Texture::is_read_pending() const { return read_request && !read_request->is_done(); }

i32 Texture::set_read_priority(i32 priority) {
  if (!read_request) return 0;
  // finish_reads() lowers this by one in each pass that leaves the read pending, so one call keeps
  // it urgent for two passes.
  read_urgency = 2;
  return read_request->set_priority(priority);
}

void Texture::release() {
  if (owner) {
    owner->release_texture(this);
  } else if (--ref_count <= 0) {
    delete this;
  }
}

void Texture::note_read_failure(const char* why) {
  if (read_failed) return;
  read_failed = 1;
  char line[160];
  std::snprintf(line, sizeof line, "Cannot read texture %s (%s)\n", name, why);
  plat::output_debug_string(line);
}

void report_texture_creation_failure(HRESULT result) {
  // HRESULT is signed; the cast lets it match the unsigned codes.
  switch (u32(result)) {
    case 0x8876086Au:
      err.fatal("Cannot create texture (D3DERR_NOTAVAILABLE)");
    case 0x8876017Cu:
      err.fatal("Cannot create texture (D3DERR_OUTOFVIDEOMEMORY)");
    case 0x8876086Cu:
      err.fatal("Cannot create texture (D3DERR_INVALIDCALL)");
    case 0x8007000Eu:
      err.fatal("Cannot create texture (E_OUTOFMEMORY)");
    default:
      err.fatal("Cannot create texture");
  }
}

IDirect3DBaseTexture9* query_base_texture(IUnknown* texture) {
  void* base = nullptr;
  // QueryInterface adds the reference that the caller must release.
  if (!texture || FAILED(texture->QueryInterface(IID_IDirect3DBaseTexture9, &base))) return nullptr;
  return static_cast<IDirect3DBaseTexture9*>(base);
}
