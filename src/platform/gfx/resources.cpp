// Textures, surfaces, buffers, declarations and shader objects.
#include <algorithm>
#include <cstring>

#include "platform/gfx/gl.h"
#include "platform/gfx/gl_device.h"

namespace plat::gfx {

// ---- device children -------------------------------------------------------

DeviceChild::DeviceChild(Device* d) : device_(d) {
  // Level surfaces pass null here and set device_ later, so they are never registered themselves;
  // their texture is.
  if (d) device_register(d, this);
}

DeviceChild::~DeviceChild() {
  if (device_) {
    // The default pool count is lowered only if this object raised it, which keeps the two calls
    // balanced.
    if (counted_default_) device_count_default(device_, -1);
    device_unregister(device_, this);
  }
}

void DeviceChild::count_default_pool(D3DPOOL pool) {
  // The flag makes a second call harmless: one object adds at most 1 to the device's count.
  if (pool == D3DPOOL_DEFAULT && device_ && !counted_default_) {
    counted_default_ = true;
    device_count_default(device_, 1);
  }
}

template <class T>
static HRESULT get_device(Device* d, IDirect3DDevice9** out) {
  // On success the device gains a reference that the caller must release. An object with no device
  // fails without touching the output pointer.
  if (!out) return D3DERR_INVALIDCALL;
  if (!d) return D3DERR_INVALIDCALL;
  *out = device_interface(d);
  (*out)->AddRef();
  return D3D_OK;
}

// ---- GL texture storage ------------------------------------------------------

static u32 face_target(const TexStore& s, u32 face) {
  return s.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : s.target;
}

// Replaces a whole level from src, which must hold every row. The texture must already be bound to
// its target, as unlock_store does just before calling.
void upload_level(TexStore& s, u32 face, u32 level, const u8* src) {
  if (!s.name) return;
  u32 w = s.level_width(level), h = s.level_height(level);
  u32 t = face_target(s, face);
  if (s.info->block_bytes) {
    glCompressedTexSubImage2D(t, GLint(level), 0, 0, GLsizei(w), GLsizei(h), s.info->gl_internal,
                              GLsizei(format_level_size(s.format, w, h)), src);
  } else {
    glTexSubImage2D(t, GLint(level), 0, 0, GLsizei(w), GLsizei(h), s.info->gl_format, s.info->gl_type, src);
  }
}

// Allocates every level of every face up front, filled from the memory copy where there is one.
// The context must be current, and the new texture stays bound.
void create_gl_texture(Device* d, TexStore& s) {
  glGenTextures(1, &s.name);
  device_bind_texture_for_update(d, s.target, s.name);
  glTexParameteri(s.target, GL_TEXTURE_BASE_LEVEL, 0);
  // GL expects a chain down to 1 by 1 unless told otherwise. Without this limit a texture with
  // fewer levels would be incomplete when sampled with mipmaps.
  glTexParameteri(s.target, GL_TEXTURE_MAX_LEVEL, GLint(s.levels - 1));
  s.gl_base_level = 0;
  // A zero first entry means that the format has no channel remapping.
  if (s.info->swizzle[0]) {
    GLint sw[4] = {GLint(s.info->swizzle[0]), GLint(s.info->swizzle[1]), GLint(s.info->swizzle[2]),
                   GLint(s.info->swizzle[3])};
    glTexParameteriv(s.target, GL_TEXTURE_SWIZZLE_RGBA, sw);
  }
  for (u32 f = 0; f < s.faces; ++f) {
    for (u32 l = 0; l < s.levels; ++l) {
      u32 w = s.level_width(l), h = s.level_height(l);
      // Render targets and depth textures from init have no memory copy. Null then makes
      // glTexImage2D allocate storage whose contents are undefined.
      const u8* data = s.mem.empty() ? nullptr : s.mem[s.index(f, l)].data();
      u32 t = face_target(s, f);
      if (s.info->block_bytes) {
        size_t size = format_level_size(s.format, w, h);
        std::vector<u8> zero;
        // Compressed levels without data are given a zeroed buffer of the exact level size instead
        // of null.
        if (!data) {
          zero.assign(size, 0);
          data = zero.data();
        }
        glCompressedTexImage2D(t, GLint(l), s.info->gl_internal, GLsizei(w), GLsizei(h), 0, GLsizei(size), data);
      } else {
        glTexImage2D(t, GLint(l), GLint(s.info->gl_internal), GLsizei(w), GLsizei(h), 0, s.info->gl_format,
                     s.info->gl_type, data);
      }
    }
  }
}

// ---- textures ------------------------------------------------------------------

HRESULT TextureBase::init(u32 w, u32 h, u32 levels, u32 faces, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
  const FormatInfo* info = format_info(format);
  if (!info || !info->texture || w == 0 || h == 0 || w > 16384 || h > 16384) return D3DERR_INVALIDCALL;
  // Render targets and depth surfaces are accepted only in the default pool with a suitable
  // format. The last of these checks also refuses a depth format without the depth usage flag.
  if ((usage & D3DUSAGE_RENDERTARGET) && (!info->render_target || pool != D3DPOOL_DEFAULT)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DEPTHSTENCIL) && (!info->depth || pool != D3DPOOL_DEFAULT)) return D3DERR_INVALIDCALL;
  if (info->depth && !(usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  u32 full = full_mip_count(w, h);
  // Zero levels, or more than the size allows, means the full chain. Automatic mipmaps force the
  // full chain too, whatever count was asked for.
  if (levels == 0 || levels > full) levels = full;
  if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = full;
  id = device_next_id(device_);
  store.format = format;
  store.info = info;
  store.width = w;
  store.height = h;
  store.levels = levels;
  store.faces = faces;
  store.usage = usage;
  store.pool = pool;
  store.locks.resize(faces * levels);
  // The surface objects are not made yet; surface() creates each one when it is first asked for.
  surfaces.assign(faces * levels, nullptr);
  // Textures drawn by the GPU keep no copy in memory, since it would go out of date with every
  // draw. An empty store.mem is what sends lock_store down its read-back path.
  bool gpu_only = pool == D3DPOOL_DEFAULT && (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL));
  if (!gpu_only) {
    store.mem.resize(faces * levels);
    for (u32 f = 0; f < faces; ++f)
      for (u32 l = 0; l < levels; ++l)
        store.mem[store.index(f, l)].assign(format_level_size(format, store.level_width(l), store.level_height(l)), 0);
  }
  // Scratch and system memory textures never get a GL name. Uploads, mipmap generation and release
  // all test the name and do nothing for them.
  if (pool != D3DPOOL_SCRATCH && pool != D3DPOOL_SYSTEMMEM) {
    store.target = faces == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    device_make_current(device_);
    create_gl_texture(device_, store);
  }
  count_default_pool(pool);
  return D3D_OK;
}

void TextureBase::release_gl() {
  if (store.name && device_) {
    // The device drops the name from its records before it is deleted. GL may give the same number
    // to a later texture, and a stale record would then look like a valid binding.
    device_forget_texture(device_, store.name);
    glDeleteTextures(1, &store.name);
  }
  store.name = 0;
}

// The GL name is dropped without a delete call, so release_gl has nothing to do later. Surfaces
// already handed out are told as well, because they hold their own device pointer.
void TextureBase::device_gone() {
  store.name = 0;
  for (Surface* s : surfaces)
    if (s) s->device_gone();
  DeviceChild::device_gone();
}

TextureBase::~TextureBase() {
  // This has to run here, while device_ is still set and before the base destructor unregisters
  // the object. The level surfaces belong to the texture and are deleted with it.
  release_gl();
  for (Surface* s : surfaces) delete s;
}

// Gives the same object for the same face and level on each call. The face and level must be in
// range, which the callers check; no reference is added here.
Surface* TextureBase::surface(IDirect3DBaseTexture9* self, u32 face, u32 level) {
  u32 i = store.index(face, level);
  if (!surfaces[i]) surfaces[i] = new Surface(device_, this, self, face, level);
  return surfaces[i];
}

HRESULT TextureBase::level_desc(u32 level, D3DSURFACE_DESC* desc) const {
  if (!desc || level >= store.levels) return D3DERR_INVALIDCALL;
  desc->Format = store.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = store.usage;
  desc->Pool = store.pool;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->MultiSampleQuality = 0;
  desc->Width = store.level_width(level);
  desc->Height = store.level_height(level);
  return D3D_OK;
}

// Hands out a pointer into the memory copy, or into a temporary read back from GL when there is
// none. Of the flags only D3DLOCK_READONLY matters, and it takes effect at the unlock.
static HRESULT lock_store(Device* dev, TexStore& s, u32 face, u32 level, D3DLOCKED_RECT* out, const RECT* rect,
                          DWORD flags) {
  if (!out || face >= s.faces || level >= s.levels || !s.info) return D3DERR_INVALIDCALL;
  TexStore::Lock& lk = s.locks[s.index(face, level)];
  // Each face and level can be locked once at a time; a second lock fails until the first is
  // released.
  if (lk.active) return D3DERR_INVALIDCALL;
  u32 w = s.level_width(level), h = s.level_height(level);
  // Of the depth formats only these two can be locked.
  if (s.info->depth && s.format != D3DFMT_D16_LOCKABLE && s.format != D3DFMT_D32F_LOCKABLE) return D3DERR_INVALIDCALL;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > i32(w) || rect->bottom > i32(h) || rect->left >= rect->right ||
        rect->top >= rect->bottom)
      return D3DERR_INVALIDCALL;
  }
  u8* base;
  if (!s.mem.empty()) {
    base = s.mem[s.index(face, level)].data();
    lk.temp = false;
  } else {
    if (!dev || !s.name) return D3DERR_INVALIDCALL;
    lk.temp_mem.assign(format_level_size(s.format, w, h), 0);
    // The current pixels are needed even for a small rectangle, because the unlock sends the whole
    // level back. Without them everything outside the rectangle would be replaced by zeros.
    if (!device_read_pixels(dev, s, face, level, lk.temp_mem.data())) return D3DERR_INVALIDCALL;
    base = lk.temp_mem.data();
    lk.temp = true;
  }
  u32 pitch = format_pitch(s.format, w);
  if (rect) {
    // Compressed data is addressed in 4 by 4 blocks. With left 8, top 4, a pitch of 512 and 8
    // bytes per block the offset is 1 * 512 + 2 * 8 = 528.
    u32 bx = u32(rect->left), by = u32(rect->top);
    if (s.info->block_bytes)
      base += (by / 4) * pitch + (bx / 4) * s.info->block_bytes;
    else
      base += by * pitch + bx * s.info->bytes_per_pixel;
  }
  // The lock is marked active only after everything that can fail, so a refused lock does not
  // leave the level blocked.
  lk.active = true;
  lk.readonly = (flags & D3DLOCK_READONLY) != 0;
  out->pBits = base;
  out->Pitch = INT(pitch);
  return D3D_OK;
}

static HRESULT unlock_store(Device* dev, TexStore& s, u32 face, u32 level) {
  if (face >= s.faces || level >= s.levels) return D3DERR_INVALIDCALL;
  TexStore::Lock& lk = s.locks[s.index(face, level)];
  if (!lk.active) return D3DERR_INVALIDCALL;
  lk.active = false;
  // Read-only locks and stores without a GL texture skip the upload. In other cases the full level
  // is sent, even if only a rectangle was locked.
  if (!lk.readonly && s.name && dev) {
    device_make_current(dev);
    device_bind_texture_for_update(dev, s.target, s.name);
    upload_level(s, face, level, lk.temp ? lk.temp_mem.data() : s.mem[s.index(face, level)].data());
    device_count_upload(dev);
  }
  if (lk.temp) {
    lk.temp_mem.clear();
    // Clearing alone keeps the capacity, so the shrink asks for the memory of the read-back copy
    // to be given up.
    lk.temp_mem.shrink_to_fit();
    lk.temp = false;
  }
  return D3D_OK;
}

HRESULT TextureBase::lock(u32 face, u32 level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  // The lock may read pixels back through GL, so the context is made current first.
  if (device_) device_make_current(device_);
  return lock_store(device_, store, face, level, out, rect, flags);
}

HRESULT TextureBase::unlock(u32 face, u32 level) { return unlock_store(device_, store, face, level); }

HRESULT Texture::QueryInterface(REFIID iid, void** out) {
  return query_interface<IDirect3DTexture9>(this, iid, out,
                                            {IID_IDirect3DResource9, IID_IDirect3DBaseTexture9, IID_IDirect3DTexture9});
}
HRESULT Texture::GetDevice(IDirect3DDevice9** d) { return get_device<Texture>(device_, d); }
DWORD Texture::SetLOD(DWORD l) {
  DWORD old = lod;
  // The value changes only for managed textures and stops at the last level: with 5 levels a
  // request for 9 stores 4. The old value is returned either way.
  if (store.pool == D3DPOOL_MANAGED) lod = std::min<DWORD>(l, store.levels - 1);
  return old;
}

static void generate_mips(Device* dev, TexStore& s) {
  // Nothing is done for a single level, for a compressed format or without a GL texture. Otherwise
  // GL derives the smaller levels from level 0.
  if (!dev || !s.name || s.levels < 2 || s.info->block_bytes) return;
  device_make_current(dev);
  device_bind_texture_for_update(dev, s.target, s.name);
  glGenerateMipmap(s.target);
}

void Texture::GenerateMipSubLevels() { generate_mips(device_, store); }

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
  if (!out || level >= store.levels) return D3DERR_INVALIDCALL;
  Surface* s = surface(this, 0, level);
  // The reference goes to the texture, since a level surface forwards its count there. Holding a
  // level therefore keeps the whole texture alive.
  s->AddRef();
  *out = s;
  return D3D_OK;
}

HRESULT CubeTexture::QueryInterface(REFIID iid, void** out) {
  return query_interface<IDirect3DCubeTexture9>(
      this, iid, out, {IID_IDirect3DResource9, IID_IDirect3DBaseTexture9, IID_IDirect3DCubeTexture9});
}
HRESULT CubeTexture::GetDevice(IDirect3DDevice9** d) { return get_device<CubeTexture>(device_, d); }
DWORD CubeTexture::SetLOD(DWORD l) {
  DWORD old = lod;
  if (store.pool == D3DPOOL_MANAGED) lod = std::min<DWORD>(l, store.levels - 1);
  return old;
}
void CubeTexture::GenerateMipSubLevels() { generate_mips(device_, store); }

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** out) {
  // The range check comes before surface(), which uses face and level as an index without testing
  // them.
  if (!out || face >= 6 || level >= store.levels) return D3DERR_INVALIDCALL;
  Surface* s = surface(this, face, level);
  s->AddRef();
  *out = s;
  return D3D_OK;
}

// ---- surfaces ------------------------------------------------------------------

Surface::Surface(Device* d, TextureBase* owner, IDirect3DBaseTexture9* container, u32 face, u32 level)
    : DeviceChild(nullptr), owner_(owner), container_(container), face_(face), level_(level) {
  device_ = d;  // level surfaces live and die with their texture
}

Surface::Surface(Device* d) : DeviceChild(d) {}

Surface::~Surface() {
  if (!owner_) release_own_gl();
  // The base destructor unregisters whenever device_ is set. Clearing it keeps a level surface,
  // which was never registered, out of that step.
  if (owner_) device_ = nullptr;  // not registered on its own
}

ULONG Surface::AddRef() {
  // A level surface has no lifetime of its own: both counting calls go to the container, and only
  // the texture's destructor deletes the surface.
  if (container_) return container_->AddRef();
  return ++refs_;
}

ULONG Surface::Release() {
  if (container_) return container_->Release();
  if (--refs_ == 0) {
    delete this;
    return 0;
  }
  return refs_;
}

HRESULT Surface::QueryInterface(REFIID iid, void** out) {
  return query_interface<IDirect3DSurface9>(this, iid, out, {IID_IDirect3DResource9, IID_IDirect3DSurface9});
}

HRESULT Surface::GetDevice(IDirect3DDevice9** d) { return get_device<Surface>(device_, d); }

// Sets up a surface that stands alone, with one level stored either in a GL texture or in zeroed
// memory, never both. A GL-backed one is therefore locked by read-back.
HRESULT Surface::init_own(u32 w, u32 h, D3DFORMAT format, DWORD usage, D3DPOOL pool, bool gl_backed) {
  const FormatInfo* info = format_info(format);
  if (!info || w == 0 || h == 0 || w > 16384 || h > 16384) return D3DERR_INVALIDCALL;
  own_ = TexStore();
  own_.format = format;
  own_.info = info;
  own_.width = w;
  own_.height = h;
  own_.usage = usage;
  own_.pool = pool;
  own_.locks.resize(1);
  if (gl_backed) {
    own_.target = GL_TEXTURE_2D;
    device_make_current(device_);
    create_gl_texture(device_, own_);
  } else {
    own_.mem.resize(1);
    own_.mem[0].assign(format_level_size(format, w, h), 0);
  }
  // The implicit flag has to be set before this call, since such a surface is left out of the
  // default pool count.
  if (!implicit) count_default_pool(pool);
  return D3D_OK;
}

void Surface::release_own_gl() {
  if (own_.name && device_) {
    device_forget_texture(device_, own_.name);
    glDeleteTextures(1, &own_.name);
  }
  own_.name = 0;
}

void Surface::device_gone() {
  // With the name at 0, release_own_gl makes no GL call when the surface is destroyed later.
  own_.name = 0;
  DeviceChild::device_gone();
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  TexStore& s = store();
  desc->Format = s.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = s.usage;
  desc->Pool = s.pool;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->MultiSampleQuality = 0;
  desc->Width = width();
  desc->Height = height();
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (device_) device_make_current(device_);
  return lock_store(device_, store(), face_, level_, locked, rect, flags);
}

HRESULT Surface::UnlockRect() { return unlock_store(device_, store(), face_, level_); }

// ---- buffers -------------------------------------------------------------------

static HRESULT lock_buffer(std::vector<u8>& mem, UINT offset, UINT size, void** data, DWORD flags, u32& lo, u32& ls,
                           u32& lf, int& depth) {
  if (!data) return D3DERR_INVALIDCALL;
  if (offset > mem.size()) return D3DERR_INVALIDCALL;
  // A size of 0 means the rest of the buffer. The limits are tested by subtraction because offset
  // + size could wrap around; the earlier offset check keeps the difference from going below zero.
  if (size == 0) size = UINT(mem.size()) - offset;
  if (size > mem.size() - offset) return D3DERR_INVALIDCALL;
  if (depth == 0) {
    lo = offset;
    ls = size;
    lf = flags;
  } else {
    // Nested locks widen the range sent at the last unlock.
    u32 end = std::max(lo + ls, offset + size);
    // The end was taken first because it needs the old lo. A lock of 64 bytes at 0 followed by 32
    // bytes at 128 gives lo 0 and ls 160, gap included.
    lo = std::min(lo, offset);
    ls = end - lo;
    // A flag survives only if every nested lock gave it, so a single writable lock is enough to
    // make the last unlock upload.
    lf &= flags;
  }
  ++depth;
  *data = mem.data() + offset;
  return D3D_OK;
}

static void bind_buffer(Device* dev, u32 target, u32 gl) {
  device_make_current(dev);
  if (target == GL_ARRAY_BUFFER)
    device_bind_array_buffer(dev, gl);
  else
    device_bind_element_buffer(dev, gl);
}

static void upload_buffer(Device* dev, u32 target, u32 gl, const std::vector<u8>& mem, u32 off, u32 size, u32 flags) {
  if (!dev || !gl || size == 0) return;
  bind_buffer(dev, target, gl);
  if ((flags & D3DLOCK_DISCARD) || (off == 0 && size == mem.size())) {
    // A fresh store lets the driver keep drawing from the old one.
    glBufferData(target, GLsizeiptr(mem.size()), nullptr, GL_DYNAMIC_DRAW);
    // After a discard only the locked range is sent, and the rest of the new store is undefined. A
    // lock of the full buffer sends everything.
    if (flags & D3DLOCK_DISCARD)
      glBufferSubData(target, GLintptr(off), GLsizeiptr(size), mem.data() + off);
    else
      glBufferSubData(target, 0, GLsizeiptr(mem.size()), mem.data());
  } else if (flags & D3DLOCK_NOOVERWRITE) {
    // The caller promises not to touch what queued draws read: writing
    // unsynchronized keeps the driver from flushing them for every lock.
    void* p = glMapBufferRange(target, GLintptr(off), GLsizeiptr(size),
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    // Mapping can fail, and the plain copy then gives the same result, though it may wait for
    // queued draws.
    if (p) {
      std::memcpy(p, mem.data() + off, size);
      glUnmapBuffer(target);
    } else {
      glBufferSubData(target, GLintptr(off), GLsizeiptr(size), mem.data() + off);
    }
  } else {
    glBufferSubData(target, GLintptr(off), GLsizeiptr(size), mem.data() + off);
  }
  device_count_upload(dev);
}

// A dynamic buffer locked to discard or to append is written straight into
// its GL store, mapped whole so that a nested lock lands in the same
// mapping: the copy in memory and the second copy at the unlock are
// spared. The copy in memory then no longer holds what was written and is
// read back before a lock of any other kind hands it out.
template <class B>
static HRESULT lock_any(B& b, Device* dev, u32 target, UINT offset, UINT size, void** data, DWORD flags) {
  // The outer lock mapped the whole buffer, so a nested one needs only its bounds checked and a
  // pointer into that mapping. Its flags play no part.
  if (b.lock_depth > 0 && b.mapped) {
    if (!data || offset > b.mem.size()) return D3DERR_INVALIDCALL;
    if (size == 0) size = UINT(b.mem.size()) - offset;
    if (size > b.mem.size() - offset) return D3DERR_INVALIDCALL;
    ++b.lock_depth;
    *data = b.mapped + offset;
    return D3D_OK;
  }
  const bool direct = b.lock_depth == 0 && dev && b.gl && (b.usage & D3DUSAGE_DYNAMIC) &&
                      (flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) && !(flags & D3DLOCK_READONLY);
  // Bad arguments skip the direct path without touching the buffer and are refused by lock_buffer
  // below. If the map itself fails, the lock also continues there, with the copy in memory.
  if (direct && data && offset <= b.mem.size() && (size == 0 || size <= b.mem.size() - offset)) {
    bind_buffer(dev, target, b.gl);
    // Discarded: the whole store is given up, and the driver may hand out a
    // fresh one rather than wait for queued draws (llvmpipe reads vertices
    // at the draw, so it neither waits nor allocates and clears a new
    // store). Appending: the caller promises not to touch what queued
    // draws read, so the map waits for none of them.
    const GLbitfield access =
        GL_MAP_WRITE_BIT | ((flags & D3DLOCK_DISCARD) ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT);
    void* p = glMapBufferRange(target, 0, GLsizeiptr(b.mem.size()), access);
    if (p) {
      b.mapped = static_cast<u8*>(p);
      b.shadow_stale = true;
      b.lock_offset = offset;
      b.lock_size = size == 0 ? UINT(b.mem.size()) - offset : size;
      b.lock_flags = flags;
      b.lock_depth = 1;
      *data = b.mapped + offset;
      return D3D_OK;
    }
  }
  // The read-back must come before lock_buffer hands out the memory. A later upload from a stale
  // copy would put old bytes over those written through the mapping.
  if (b.shadow_stale && dev && b.gl) {
    bind_buffer(dev, target, b.gl);
    glGetBufferSubData(target, 0, GLsizeiptr(b.mem.size()), b.mem.data());
    b.shadow_stale = false;
  }
  return lock_buffer(b.mem, offset, size, data, flags, b.lock_offset, b.lock_size, b.lock_flags, b.lock_depth);
}

template <class B>
static HRESULT unlock_any(B& b, Device* dev, u32 target) {
  if (b.lock_depth == 0) return D3DERR_INVALIDCALL;
  // Inner unlocks only lower the depth; the data is sent or unmapped when the outermost lock ends.
  if (--b.lock_depth != 0) return D3D_OK;
  if (b.mapped) {
    // Clearing the pointer first sends the next lock through the full choice of path again. What
    // was written is already in the GL store, so unmapping replaces the upload.
    b.mapped = nullptr;
    if (dev && b.gl) {
      bind_buffer(dev, target, b.gl);
      glUnmapBuffer(target);
      device_count_upload(dev);
    }
  } else if (!(b.lock_flags & D3DLOCK_READONLY)) {
    upload_buffer(dev, target, b.gl, b.mem, b.lock_offset, b.lock_size, b.lock_flags);
  }
  return D3D_OK;
}

HRESULT VertexBuffer::init(UINT length, DWORD u, DWORD f, D3DPOOL p) {
  if (length == 0) return D3DERR_INVALIDCALL;
  usage = u;
  fvf = f;
  pool = p;
  // The copy in memory is kept even for buffers that live in GL, because its size is the length
  // used for bounds checks, mapping and GetDesc.
  mem.assign(length, 0);
  if (p != D3DPOOL_SYSTEMMEM && p != D3DPOOL_SCRATCH) {
    device_make_current(device_);
    glGenBuffers(1, &gl);
    device_bind_array_buffer(device_, gl);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(length), mem.data(),
                 (u & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  }
  count_default_pool(p);
  return D3D_OK;
}

VertexBuffer::~VertexBuffer() {
  if (gl && device_) {
    device_make_current(device_);
    // As with textures, the device forgets the name before GL can reuse it. After device_gone the
    // name is 0 and this block is skipped.
    device_forget_buffer(device_, gl);
    glDeleteBuffers(1, &gl);
  }
}

void VertexBuffer::device_gone() {
  gl = 0;
  DeviceChild::device_gone();
}

HRESULT VertexBuffer::QueryInterface(REFIID iid, void** out) {
  return query_interface<IDirect3DVertexBuffer9>(this, iid, out, {IID_IDirect3DResource9, IID_IDirect3DVertexBuffer9});
}
HRESULT VertexBuffer::GetDevice(IDirect3DDevice9** d) { return get_device<VertexBuffer>(device_, d); }

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  return lock_any(*this, device_, GL_ARRAY_BUFFER, offset, size, data, flags);
}

HRESULT VertexBuffer::Unlock() { return unlock_any(*this, device_, GL_ARRAY_BUFFER); }

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = D3DFMT_VERTEXDATA;
  desc->Type = D3DRTYPE_VERTEXBUFFER;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Size = UINT(mem.size());
  desc->FVF = fvf;
  return D3D_OK;
}

HRESULT IndexBuffer::init(UINT length, DWORD u, D3DFORMAT f, D3DPOOL p) {
  // Only 16-bit and 32-bit indices are accepted. The length is in bytes, not in indices.
  if (length == 0 || (f != D3DFMT_INDEX16 && f != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  usage = u;
  format = f;
  pool = p;
  mem.assign(length, 0);
  // Buffers in system or scratch memory get no GL object, so their locks stay in memory and
  // upload_buffer returns at once.
  if (p != D3DPOOL_SYSTEMMEM && p != D3DPOOL_SCRATCH) {
    device_make_current(device_);
    glGenBuffers(1, &gl);
    device_bind_element_buffer(device_, gl);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(length), mem.data(),
                 (u & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  }
  count_default_pool(p);
  return D3D_OK;
}

IndexBuffer::~IndexBuffer() {
  if (gl && device_) {
    device_make_current(device_);
    device_forget_buffer(device_, gl);
    glDeleteBuffers(1, &gl);
  }
}

void IndexBuffer::device_gone() {
  // Only the number is dropped; the destructor then finds 0 and makes no GL call.
  gl = 0;
  DeviceChild::device_gone();
}

HRESULT IndexBuffer::QueryInterface(REFIID iid, void** out) {
  return query_interface<IDirect3DIndexBuffer9>(this, iid, out, {IID_IDirect3DResource9, IID_IDirect3DIndexBuffer9});
}
HRESULT IndexBuffer::GetDevice(IDirect3DDevice9** d) { return get_device<IndexBuffer>(device_, d); }

HRESULT IndexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  return lock_any(*this, device_, GL_ELEMENT_ARRAY_BUFFER, offset, size, data, flags);
}

HRESULT IndexBuffer::Unlock() { return unlock_any(*this, device_, GL_ELEMENT_ARRAY_BUFFER); }

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = format;
  desc->Type = D3DRTYPE_INDEXBUFFER;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Size = UINT(mem.size());
  return D3D_OK;
}

// ---- declarations and shaders -------------------------------------------------

HRESULT VertexDecl::QueryInterface(REFIID iid, void** out) {
  return query_interface<IDirect3DVertexDeclaration9>(this, iid, out);
}
HRESULT VertexDecl::GetDevice(IDirect3DDevice9** d) { return get_device<VertexDecl>(device_, d); }

HRESULT VertexDecl::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) {
  if (!count) return D3DERR_INVALIDCALL;
  // The count includes the end marker, which is not kept in elements: two elements give 3. Callers
  // can pass a null array first to learn the size.
  UINT n = UINT(elements.size() + 1);
  if (!out) {
    *count = n;
    return D3D_OK;
  }
  // An array that is too small is refused before anything is copied, and the caller's count is
  // left as it was.
  if (*count < n) return D3DERR_INVALIDCALL;
  std::copy(elements.begin(), elements.end(), out);
  out[n - 1] = D3DDECL_END();
  *count = n;
  return D3D_OK;
}

ShaderObject::~ShaderObject() {
  // The device is told before the object disappears, so it can drop what it keeps under this
  // pointer.
  if (device_) device_forget_shader(device_, this);
}

void ShaderObject::device_gone() {
  gl_shader = 0;
  // The derived shaders are cleared along with the main one, so no name from the lost device
  // remains in the object.
  std::memset(post_shaders, 0, sizeof post_shaders);
  DeviceChild::device_gone();
}

static HRESULT get_function(const std::vector<u32>& code, void* data, UINT* size) {
  if (!size) return D3DERR_INVALIDCALL;
  // The size is in bytes while the code is held in 32-bit words: 50 words give 200. A null data
  // pointer asks for the size only, and a buffer that is too small gets nothing.
  UINT bytes = UINT(code.size() * 4);
  if (!data) {
    *size = bytes;
    return D3D_OK;
  }
  if (*size < bytes) return D3DERR_INVALIDCALL;
  std::memcpy(data, code.data(), bytes);
  *size = bytes;
  return D3D_OK;
}

HRESULT VertexShader::QueryInterface(REFIID iid, void** out) {
  return query_interface<IDirect3DVertexShader9>(this, iid, out);
}
HRESULT VertexShader::GetDevice(IDirect3DDevice9** d) { return get_device<VertexShader>(device_, d); }
HRESULT VertexShader::GetFunction(void* data, UINT* size) { return get_function(code, data, size); }

HRESULT PixelShader::QueryInterface(REFIID iid, void** out) {
  return query_interface<IDirect3DPixelShader9>(this, iid, out);
}
HRESULT PixelShader::GetDevice(IDirect3DDevice9** d) { return get_device<PixelShader>(device_, d); }
HRESULT PixelShader::GetFunction(void* data, UINT* size) { return get_function(code, data, size); }

}  // namespace plat::gfx
