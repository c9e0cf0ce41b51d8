#pragma once
// The OpenGL implementation of the device interfaces (internal to gfx/).
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gfx/com.h"
#include "platform/gfx/d3d9.h"
#include "platform/gfx/ff_shader.h"
#include "platform/gfx/format.h"
#include "platform/gfx/shader_code.h"

struct SDL_Window;
struct SDL_Cursor;

namespace plat::gfx {

class Device;

// Objects made by a device. The device keeps a list so that it can cut them
// loose when it goes before them.
class DeviceChild {
 public:
  explicit DeviceChild(Device* d);
  virtual ~DeviceChild();
  Device* device() const { return device_; }
  // The device is going: drop GL objects without touching GL.
  virtual void device_gone() { device_ = nullptr; }

 protected:
  Device* device_;
  bool counted_default_ = false;  // counted among the live default-pool objects
  void count_default_pool(D3DPOOL pool);
};

// Pixels of a texture or surface: the GL texture and, for every pool but the
// default one, a copy in memory that locks hand out.
struct TexStore {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  const FormatInfo* info = nullptr;
  u32 width = 0, height = 0, levels = 1, faces = 1;
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  u32 target = 0;  // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, or 0 for memory only
  u32 name = 0;
  std::vector<std::vector<u8>> mem;  // face * levels + level; empty for GPU-only
  // Lock in progress per sub-resource.
  struct Lock {
    bool active = false;
    bool readonly = false;
    bool temp = false;  // memory read back from GL for this lock
    std::vector<u8> temp_mem;
  };
  std::vector<Lock> locks;
  // Sampler state last put on the GL texture object.
  u32 gl_wrap[3] = {0, 0, 0};
  u32 gl_min = 0, gl_mag = 0;
  float gl_aniso = 0, gl_lod_bias = -1000;
  u32 gl_base_level = 0xFFFFFFFF;
  u32 gl_border = 1;

  u32 level_width(u32 level) const { return mip_size(width, level); }
  u32 level_height(u32 level) const { return mip_size(height, level); }
  u32 index(u32 face, u32 level) const { return face * levels + level; }
};

class Surface;

// What 2D and cube textures share.
class TextureBase : public DeviceChild {
 public:
  TextureBase(Device* d) : DeviceChild(d) {}
  TexStore store;
  std::vector<Surface*> surfaces;  // one per face and level, made on demand
  u32 lod = 0;
  u64 id = 0;  // unique, for caches

  HRESULT init(u32 w, u32 h, u32 levels, u32 faces, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT lock(u32 face, u32 level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags);
  HRESULT unlock(u32 face, u32 level);
  HRESULT level_desc(u32 level, D3DSURFACE_DESC* desc) const;
  Surface* surface(IDirect3DBaseTexture9* self, u32 face, u32 level);
  void release_gl();
  void device_gone() override;
  virtual IDirect3DBaseTexture9* base() = 0;
  ~TextureBase() override;
};

class Texture final : public Com<IDirect3DTexture9>, public TextureBase {
 public:
  explicit Texture(Device* d) : TextureBase(d) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD l) override;
  DWORD GetLOD() override { return lod; }
  DWORD GetLevelCount() override { return store.levels; }
  void GenerateMipSubLevels() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return level_desc(level, desc); }
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return lock(0, level, locked, rect, flags);
  }
  HRESULT UnlockRect(UINT level) override { return unlock(0, level); }
  IDirect3DBaseTexture9* base() override { return this; }
};

class CubeTexture final : public Com<IDirect3DCubeTexture9>, public TextureBase {
 public:
  explicit CubeTexture(Device* d) : TextureBase(d) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  DWORD SetLOD(DWORD l) override;
  DWORD GetLOD() override { return lod; }
  DWORD GetLevelCount() override { return store.levels; }
  void GenerateMipSubLevels() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return level_desc(level, desc); }
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return face < 6 ? lock(face, level, locked, rect, flags) : D3DERR_INVALIDCALL;
  }
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override {
    return face < 6 ? unlock(face, level) : D3DERR_INVALIDCALL;
  }
  IDirect3DBaseTexture9* base() override { return this; }
};

// A surface: a level of a texture (its references count on the texture), or
// a surface of its own (render target, depth-stencil, off-screen plain, the
// back buffer).
class Surface final : public Com<IDirect3DSurface9>, public DeviceChild {
 public:
  // Level of a texture.
  Surface(Device* d, TextureBase* owner, IDirect3DBaseTexture9* container, u32 face, u32 level);
  // Own storage.
  explicit Surface(Device* d);
  ~Surface() override;

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  void device_gone() override;
  // Own storage: creates it.
  HRESULT init_own(u32 w, u32 h, D3DFORMAT format, DWORD usage, D3DPOOL pool, bool gl_backed);
  void release_own_gl();

  TexStore& store() { return owner_ ? owner_->store : own_; }
  u32 face() const { return face_; }
  u32 level() const { return level_; }
  u32 width() { return store().level_width(level_); }
  u32 height() { return store().level_height(level_); }
  D3DFORMAT format() { return store().format; }
  bool gl_backed() { return store().name != 0; }
  bool is_depth() {
    const FormatInfo* i = store().info;
    return i && i->depth;
  }
  TextureBase* owner() const { return owner_; }
  bool implicit = false;  // the back buffer or the automatic depth surface

 private:
  TextureBase* owner_ = nullptr;
  IDirect3DBaseTexture9* container_ = nullptr;
  u32 face_ = 0, level_ = 0;
  TexStore own_;
};

class VertexBuffer final : public Com<IDirect3DVertexBuffer9>, public DeviceChild {
 public:
  explicit VertexBuffer(Device* d) : DeviceChild(d) {}
  ~VertexBuffer() override;
  HRESULT init(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  void device_gone() override;

  u32 gl = 0;
  std::vector<u8> mem;
  DWORD usage = 0, fvf = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  u32 lock_offset = 0, lock_size = 0, lock_flags = 0;
  int lock_depth = 0;
};

class IndexBuffer final : public Com<IDirect3DIndexBuffer9>, public DeviceChild {
 public:
  explicit IndexBuffer(Device* d) : DeviceChild(d) {}
  ~IndexBuffer() override;
  HRESULT init(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  void device_gone() override;

  u32 gl = 0;
  std::vector<u8> mem;
  DWORD usage = 0;
  D3DFORMAT format = D3DFMT_INDEX16;
  D3DPOOL pool = D3DPOOL_MANAGED;
  u32 lock_offset = 0, lock_size = 0, lock_flags = 0;
  int lock_depth = 0;
};

class VertexDecl final : public Com<IDirect3DVertexDeclaration9>, public DeviceChild {
 public:
  explicit VertexDecl(Device* d) : DeviceChild(d) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  std::vector<D3DVERTEXELEMENT9> elements;  // without the end marker
  DWORD fvf = 0;                            // when made from an FVF
  u64 id = 0;
};

// A translated shader; the GL shader object is compiled on first use.
class ShaderObject : public DeviceChild {
 public:
  explicit ShaderObject(Device* d) : DeviceChild(d) {}
  ~ShaderObject() override;
  void device_gone() override;
  std::vector<u32> code;
  ShaderCode glsl;
  u32 gl_shader = 0;
  u64 id = 0;
};

class VertexShader final : public Com<IDirect3DVertexShader9>, public ShaderObject {
 public:
  explicit VertexShader(Device* d) : ShaderObject(d) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetFunction(void* data, UINT* size) override;
};

class PixelShader final : public Com<IDirect3DPixelShader9>, public ShaderObject {
 public:
  explicit PixelShader(Device* d) : ShaderObject(d) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetFunction(void* data, UINT* size) override;
};

// Implemented in gl_device.cpp.
IDirect3DDevice9* create_device(IDirect3D9* d3d, UINT adapter, HWND window, DWORD behavior,
                                D3DPRESENT_PARAMETERS* params, HRESULT* result);
// Device internals the resources call.
void device_register(Device* d, DeviceChild* c);
void device_unregister(Device* d, DeviceChild* c);
void device_count_default(Device* d, int delta);
IDirect3DDevice9* device_interface(Device* d);
void device_make_current(Device* d);
void device_bind_texture_for_update(Device* d, u32 target, u32 name);
void device_forget_texture(Device* d, u32 name);
void device_forget_buffer(Device* d, u32 name);
void device_forget_shader(Device* d, ShaderObject* s);
void device_bind_array_buffer(Device* d, u32 name);
void device_bind_element_buffer(Device* d, u32 name);
// Reads a GL-backed sub-resource into `dst` (pitch = format pitch).
bool device_read_pixels(Device* d, TexStore& s, u32 face, u32 level, u8* dst);
void device_count_upload(Device* d);
u64 device_next_id(Device* d);

// Uploads one sub-resource from `src` to its GL texture.
void upload_level(TexStore& s, u32 face, u32 level, const u8* src);
// Creates the GL texture for the store with every level (data from `mem`
// when present).
void create_gl_texture(Device* d, TexStore& s);

}  // namespace plat::gfx
