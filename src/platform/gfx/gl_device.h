/*
 * Declares a Direct3D 9 device that runs on OpenGL, together with the textures, surfaces, buffers,
 * declarations and shaders it hands out. State calls such as SetSamplerState and SetMaterial only
 * store Direct3D values and note the change, with a dirty bit or by raising the version of a
 * uniform group; GL state and programs follow when a draw needs them. Resources derive from
 * DeviceChild and reach the device through the free functions at the end, while the device keeps a
 * set of them to cut loose at teardown. init has to succeed before the other calls are made, and
 * Reset works only once the live default-pool objects are gone.
 */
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
#include "platform/gfx/gl_cache.h"
#include "platform/gfx/shader_code.h"

struct SDL_Window;
struct SDL_Cursor;

namespace plat {
struct Window;
}  // namespace plat

namespace plat::gfx {

class Device;

// Objects made by a device. The device keeps a list so that it can cut them
// loose when it goes before them.
class DeviceChild {
 public:
  explicit DeviceChild(Device* d);
  virtual ~DeviceChild();
  // Null after device_gone, so code that reaches for the device through an object the game may
  // still hold has to allow for that.
  Device* device() const { return device_; }
  // The device is going: drop GL objects without touching GL.
  virtual void device_gone() { device_ = nullptr; }

 protected:
  Device* device_;
  bool counted_default_ = false;  // counted among the live default-pool objects
  // The device's total of these objects decides whether a reset can go ahead: Reset refuses while
  // it is above zero.
  void count_default_pool(D3DPOOL pool);
};

// Pixels of a texture or surface: the GL texture and, for every pool but the
// default one, a copy in memory that locks hand out.
struct TexStore {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  const FormatInfo* info = nullptr;
  // Width and height are those of level 0; `levels` counts per face, so a cube with 3 levels has
  // 18 sub-resources.
  u32 width = 0, height = 0, levels = 1, faces = 1;
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  u32 target = 0;  // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, or 0 for memory only
  // 0 means that no GL texture exists; Surface::gl_backed relies on this.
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
  // GL has no wrap or filter mode with the value 0, so a new store cannot look as if its sampler
  // state were already set.
  u32 gl_min = 0, gl_mag = 0;
  // -1000 lies far outside the useful range of a bias, so the first real value differs from it.
  float gl_aniso = 0, gl_lod_bias = -1000;
  u32 gl_base_level = 0xFFFFFFFF;
  u32 gl_border = 1;

  u32 level_width(u32 level) const { return mip_size(width, level); }
  u32 level_height(u32 level) const { return mip_size(height, level); }
  // Faces are laid out one after another, each with its levels in order: with 3 levels, face 2
  // level 1 is entry 7. The level has to stay below `levels`, or the result falls into the next
  // face.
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
  // TextureBase is no COM interface itself, so the texture passes its own interface pointer as
  // `self`, which a surface needs to name its container.
  Surface* surface(IDirect3DBaseTexture9* self, u32 face, u32 level);
  void release_gl();
  void device_gone() override;
  // Leads from the shared part back to the COM interface. The two are separate bases of the same
  // object and may lie at different addresses, so a plain pointer cast between them would be
  // wrong.
  virtual IDirect3DBaseTexture9* base() = 0;
  ~TextureBase() override;
};

// A 2D texture is a store with a single face: its lock calls go to the shared code with face 0.
// The COM side and the shared side are two bases of one object, so releasing the interface also
// ends the store.
class Texture final : public Com<IDirect3DTexture9>, public TextureBase {
 public:
  explicit Texture(Device* d) : TextureBase(d) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  // Priorities are accepted and dropped; a game that reads one back gets 0.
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

// Differs from Texture mainly in passing a face on to the shared lock code, after checking it.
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
    // Faces run from 0 to 5. With 3 levels, face 6 would give index 18, one past the last
    // sub-resource, so it is refused before the shared code sees it.
    return face < 6 ? lock(face, level, locked, rect, flags) : D3DERR_INVALIDCALL;
  }
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override {
    // The same limit as in LockRect, so an invalid face cannot reach the lock records.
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

  // Overridden because a level of a texture has no lifetime of its own: holding the surface has to
  // keep the texture alive.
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
  // Frees the storage but keeps the object, so that init_own can run on it again;
  // setup_presentation does this to the back buffer and the depth surface on a reset.
  void release_own_gl();

  // The one place that tells the two kinds apart. The accessors below go through it, so they work
  // alike for a texture level and for own storage.
  TexStore& store() { return owner_ ? owner_->store : own_; }
  u32 face() const { return face_; }
  u32 level() const { return level_; }
  // Size of this level, not of the whole texture. With own storage level_ stays 0, so it is the
  // full size.
  u32 width() { return store().level_width(level_); }
  u32 height() { return store().level_height(level_); }
  D3DFORMAT format() { return store().format; }
  // False for a surface that lives in memory only, which therefore cannot be attached to a
  // framebuffer.
  bool gl_backed() { return store().name != 0; }
  bool is_depth() {
    const FormatInfo* i = store().info;
    // `info` is null until the storage is set up, and such a surface does not count as depth.
    return i && i->depth;
  }
  TextureBase* owner() const { return owner_; }
  bool implicit = false;  // the back buffer or the automatic depth surface

 private:
  // Null means the surface has storage of its own; this is what store() tests.
  TextureBase* owner_ = nullptr;
  // The texture's COM interface, kept beside owner_ because TextureBase offers no reference
  // counting.
  IDirect3DBaseTexture9* container_ = nullptr;
  u32 face_ = 0, level_ = 0;
  // Stays empty while the surface is a texture level, since store() then returns the owner's.
  TexStore own_;
};

// Holds vertices in up to two places: the GL buffer and the copy in `mem`. The lock fields
// remember an open lock between Lock and Unlock, and shadow_stale tells whether `mem` can still be
// trusted as a source.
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
  // A count and not a flag, because Direct3D lets a buffer be locked again before the first lock
  // is undone.
  int lock_depth = 0;
  u8* mapped = nullptr;       // the GL store while a direct lock is open
  bool shadow_stale = false;  // `mem` misses what direct locks wrote
};

// Keeps the same two stores and lock fields as VertexBuffer; a change to the locking rules of one
// usually concerns the other.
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
  // Decides the size of an index: 2 bytes for D3DFMT_INDEX16, 4 for D3DFMT_INDEX32.
  D3DFORMAT format = D3DFMT_INDEX16;
  D3DPOOL pool = D3DPOOL_MANAGED;
  u32 lock_offset = 0, lock_size = 0, lock_flags = 0;
  int lock_depth = 0;
  u8* mapped = nullptr;       // the GL store while a direct lock is open
  bool shadow_stale = false;  // `mem` misses what direct locks wrote
};

class VertexDecl final : public Com<IDirect3DVertexDeclaration9>, public DeviceChild {
 public:
  explicit VertexDecl(Device* d) : DeviceChild(d) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  // Having no end marker, it can be walked with a plain loop, as decl_pretransformed does; whoever
  // hands the elements back to a game has to add the marker.
  std::vector<D3DVERTEXELEMENT9> elements;  // without the end marker
  // GetFVF returns this for the current declaration, so it stays 0 for one made from elements.
  DWORD fvf = 0;                            // when made from an FVF
  u64 id = 0;
};

// A translated shader; the GL shader object is compiled on first use (a
// pixel shader's once for each fog and alpha test it is drawn with).
class ShaderObject : public DeviceChild {
 public:
  explicit ShaderObject(Device* d) : DeviceChild(d) {}
  ~ShaderObject() override;
  void device_gone() override;
  std::vector<u32> code;
  ShaderCode glsl;
  // 0 until compiled; GL does not give 0 as the name of a shader.
  u32 gl_shader = 0;
  static constexpr int kFogModes = 5, kAlphaFuncs = 9;
  // 45 slots, 5 fog modes by 9 alpha tests, for the variants of a pixel shader. They start at 0,
  // so a variant that no draw has needed is recognisable and costs no compilation.
  u32 post_shaders[kFogModes][kAlphaFuncs] = {};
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

// ---- the device ------------------------------------------------------------------
// Its areas, one source each:
//   gl_device.cpp            creation and teardown, presentation, the cursor,
//                            what the resources call
//   gl_device_resources.cpp  resource creation
//   gl_device_state.cpp      state setters
//   gl_device_targets.cpp    render targets and framebuffer work
//   gl_device_draw.cpp       per-draw state, programs, uniforms, samplers, draws

void fill_device_caps(D3DCAPS9& caps, UINT adapter);  // direct3d.cpp
bool fvf_elements(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out);

// An ARGB colour as four floats 0 to 1, red first.
void argb_to_float4(u32 c, float out[4]);
// Size, GL type and normalisation of a declaration type.
bool decl_type(u8 type, int& size, u32& gltype, bool& norm);

// Uniform groups; a program remembers which version of each it holds.
enum Group {
  // The values index Device::version_ and Program::uploaded, so they have to run from 0 without
  // gaps.
  kGTransform,
  kGTexMat,
  kGMaterial,
  kGLights,
  kGViewport,
  kGFog,
  kGAlpha,
  kGPixel,
  kGPoint,
  // The float, integer and boolean constants of vertex shaders share this group, so setting one
  // boolean makes all three kinds count as changed. Pixel shaders have the same arrangement below.
  kGVsConst,
  kGPsConst,
  // Gives the size of the version arrays, so new groups go above it.
  kGroupCount
};

// Dirty bits of the device state.
enum Dirty : u32 {
  // Each value is a bit of its own, so several can be noted at once: Present sets kDFbo and
  // kDRaster together, which makes 5.
  kDFbo = 1,
  kDViewport = 2,
  kDRaster = 4,
  kDProgram = 8,
  kDTextures = 16,
  kDInput = 32,
  kDClip = 64,
  // Also sets bits that no name uses yet, so a dirty bit added later is covered.
  kDAll = 0xFFFFFFFF,
};

// A linked GL program, the uniform group versions it holds and its uniform
// locations (-1: not used by the program).
struct Program {
  // Owned by Device::programs_; the destructor deletes both the GL program and this record.
  u32 gl = 0;
  u64 vs_id = 0, ps_id = 0;
  ShaderObject* vs = nullptr;
  ShaderObject* ps = nullptr;
  // One number per Group. Where it equals the device's version_ for that group, the uniforms in
  // this program are current; where it differs, they have to be sent again.
  u32 uploaded[kGroupCount];
  // GL silently ignores an upload to location -1, so a uniform that the linker removed does no
  // harm.
  int u_wv = -1, u_wv1 = -1, u_proj = -1, u_world = -1, u_world1 = -1, u_normal = -1, u_normal1 = -1, u_texmat = -1;
  int u_mat[4] = {-1, -1, -1, -1};
  int u_mat_power = -1, u_ambient = -1;
  int u_light[7] = {-1, -1, -1, -1, -1, -1, -1};
  int u_viewport = -1, pos_adjust = -1, fog_vertex = -1, fog_range = -1, u_point = -1, u_point_scale = -1;
  int fog_color = -1, fog_params = -1, alpha_ref = -1;
  int tfactor = -1, stage_const = -1, bumpmat = -1, bumplum = -1;
  int vs_f = -1, vs_i = -1, vs_b = -1, ps_f = -1, ps_i = -1, ps_b = -1;
};

// Lights, and the shader constant registers of each kind.
inline constexpr u32 kMaxLights = 16;
// Counts are in registers. A float register has four floats, so the vertex constants take 256 * 16
// = 4096 bytes and the pixel constants 224 * 16 = 3584; a boolean register is a single BOOL.
inline constexpr u32 kVsFloats = 256, kPsFloats = 224, kInts = 16, kBools = 16;

// Holds the whole Direct3D state, the GL objects that stand for it, and the bookkeeping between
// them. Setters and getters work on the stored values; dirty_ and version_ carry changes over to
// the next draw.
class Device final : public Com<IDirect3DDevice9> {
 public:
  // Does no GL work and cannot report failure; init does the rest and returns a code.
  Device(IDirect3D9* d3d, UINT adapter, HWND focus, DWORD behavior)
      : d3d_(d3d), adapter_(adapter), focus_(focus), behavior_(behavior) {
    // Keeps the parent interface alive for as long as the device; the destructor releases it.
    d3d_->AddRef();
  }
  ~Device() override;
  HRESULT init(D3DPRESENT_PARAMETERS* params);

  // IUnknown

  HRESULT TestCooperativeLevel() override { return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK; }
  UINT GetAvailableTextureMem() override;
  HRESULT GetDirect3D(IDirect3D9** d3d) override {
    if (!d3d) return D3DERR_INVALIDCALL;
    *d3d = d3d_;
    // The caller receives a reference of its own and has to release it.
    d3d_->AddRef();
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
    if (!caps) return D3DERR_INVALIDCALL;
    fill_device_caps(*caps, adapter_);
    return D3D_OK;
  }
  HRESULT GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) override {
    if (!p) return D3DERR_INVALIDCALL;
    p->AdapterOrdinal = adapter_;
    // A hardware device is reported whatever type was asked for.
    p->DeviceType = D3DDEVTYPE_HAL;
    // The focus window as given at creation, which may differ from the window presented to: that
    // one can come from the parameters or be made by the device.
    p->hFocusWindow = focus_;
    p->BehaviorFlags = behavior_;
    return D3D_OK;
  }
  HRESULT SetCursorProperties(UINT hot_x, UINT hot_y, IDirect3DSurface9* image) override;
  void SetCursorPosition(int x, int y, DWORD flags) override;
  BOOL ShowCursor(BOOL show) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* src, const RECT* dst, HWND window, const void* dirty) override;
  HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
  void SetGammaRamp(UINT swap_chain, DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(UINT, D3DGAMMARAMP* ramp) override {
    // Returns the stored ramp, which is a straight line until the game sets another.
    if (ramp) *ramp = gamma_;
  }

  HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** out, void* shared) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture9** out, void* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                             void* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                            void* shared) override;
  HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality, BOOL lockable,
                             IDirect3DSurface9** out, void* shared) override;
  HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                                    BOOL discard, IDirect3DSurface9** out, void* shared) override;
  HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                      void* shared) override;
  HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* src_rect, IDirect3DSurface9* dst,
                        const POINT* dst_point) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* rt, IDirect3DSurface9* dst) override;
  HRESULT StretchRect(IDirect3DSurface9* src, const RECT* src_rect, IDirect3DSurface9* dst, const RECT* dst_rect,
                      D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

  HRESULT BeginScene() override {
    // Scenes do not nest: a second BeginScene without an EndScene fails and leaves the first one
    // open.
    if (in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = true;
    return D3D_OK;
  }
  HRESULT EndScene() override {
    if (!in_scene_) return D3DERR_INVALIDCALL;
    // A reset also closes an open scene, through reset_states, so an EndScene that follows it
    // fails.
    in_scene_ = false;
    return D3D_OK;
  }
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* vp) override;
  HRESULT GetViewport(D3DVIEWPORT9* vp) override {
    if (!vp) return D3DERR_INVALIDCALL;
    *vp = viewport_;
    return D3D_OK;
  }
  HRESULT SetMaterial(const D3DMATERIAL9* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    material_ = *m;
    // No dirty bit is needed: each program compares this number with the one it uploaded, so even
    // a program used much later notices the change.
    ++version_[kGMaterial];
    return D3D_OK;
  }
  HRESULT GetMaterial(D3DMATERIAL9* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    *m = material_;
    return D3D_OK;
  }
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    // The state number comes from the game and is used as an array index, so it is checked first.
    // The stage and sampler getters below do the same for both of their indices.
    if (!value || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    *value = rs_[state];
    return D3D_OK;
  }
  HRESULT SetScissorRect(const RECT* r) override {
    if (!r) return D3DERR_INVALIDCALL;
    scissor_ = *r;
    // Only noted here; the scissor reaches GL with the other raster state at the next draw.
    dirty_ |= kDRaster;
    return D3D_OK;
  }
  HRESULT GetScissorRect(RECT* r) override {
    if (!r) return D3DERR_INVALIDCALL;
    *r = scissor_;
    return D3D_OK;
  }
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    if (!value || stage >= 8 || type >= kStageStateCount) return D3DERR_INVALIDCALL;
    *value = tss_[stage][type];
    return D3D_OK;
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
    if (!value || sampler >= 16 || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    *value = ss_[sampler][type];
    return D3D_OK;
  }
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    if (sampler >= 16 || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    // Games often set the same value again. Comparing first keeps such calls from making the next
    // draw go through the textures and samplers.
    if (ss_[sampler][type] != value) {
      ss_[sampler][type] = value;
      dirty_ |= kDTextures;
    }
    return D3D_OK;
  }

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices, UINT start_index,
                               UINT prims) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT prims, const void* data, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertices, UINT prims, const void* indices,
                                 D3DFORMAT index_format, const void* data, UINT stride) override;

  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override {
    // The answer is 0 both without a declaration and with one made from elements, so it does not
    // tell the two apart.
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = decl_ ? decl_->fvf : 0;
    return D3D_OK;
  }
  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = vs_;
    // The caller's reference is added only when a shader is set; without one the call still
    // succeeds and gives null.
    if (vs_) vs_->AddRef();
    return D3D_OK;
  }
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override {
    // vs_f_[0] is the first register, from which the array is treated as one run of floats:
    // register 10 begins at float 40.
    return set_consts(vs_f_[0], kVsFloats, 4, start, data, count, kGVsConst);
  }
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override {
    return get_consts(vs_f_[0], kVsFloats, 4, start, data, count);
  }
  HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override {
    return set_consts(vs_i_[0], kInts, 4, start, data, count, kGVsConst);
  }
  HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override {
    return get_consts(vs_i_[0], kInts, 4, start, data, count);
  }
  HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override {
    // A boolean register is one value wide, so the start register is also the array index.
    return set_consts(vs_b_, kBools, 1, start, data, count, kGVsConst);
  }
  HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override {
    return get_consts(vs_b_, kBools, 1, start, data, count);
  }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = indices_;
    // The same rule as for the shaders: no index buffer is a valid answer, and a returned one
    // carries a reference for the caller.
    if (indices_) indices_->AddRef();
    return D3D_OK;
  }
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = ps_;
    if (ps_) ps_->AddRef();
    return D3D_OK;
  }
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override {
    // The limit is the pixel shader's own, 224 registers, so start 230 is refused here but
    // accepted for a vertex shader.
    return set_consts(ps_f_[0], kPsFloats, 4, start, data, count, kGPsConst);
  }
  HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override {
    return get_consts(ps_f_[0], kPsFloats, 4, start, data, count);
  }
  HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override {
    return set_consts(ps_i_[0], kInts, 4, start, data, count, kGPsConst);
  }
  HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override {
    return get_consts(ps_i_[0], kInts, 4, start, data, count);
  }
  HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override {
    return set_consts(ps_b_, kBools, 1, start, data, count, kGPsConst);
  }
  HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override {
    return get_consts(ps_b_, kBools, 1, start, data, count);
  }

  // Internals used by the resources.
  void make_current();
  // The set holds plain pointers and takes no references, so being listed does not keep an object
  // alive. An object therefore has to leave the set before its memory goes.
  void register_child(DeviceChild* c) { children_.insert(c); }
  void unregister_child(DeviceChild* c) { children_.erase(c); }
  // Takes a signed step, so the same call serves for an object coming and going; each addition
  // needs its matching subtraction, or Reset keeps refusing.
  void count_default(int delta) { default_pool_live_ += delta; }
  GlCache& cache() { return cache_; }
  bool read_pixels(TexStore& s, u32 face, u32 level, u8* dst);
  void forget_shader(ShaderObject* s);
  // Ids are not used twice within a device, unlike addresses or GL names, so a key built from one
  // cannot match a later object by accident.
  u64 next_id() { return ++id_counter_; }
  // Only sets the flag; GL objects stay as they are. The game sees a lost device and has to go
  // through Reset to clear it.
  void simulate_loss() { lost_ = true; }
  GfxStats stats() {
    GfxStats s = stats_;
    // The cache counts its own calls, so the number is added to the copy on the way out and stats_
    // stays without it.
    s.gl_state_calls = cache_.calls;
    return s;
  }
  void count_upload() { ++stats_.buffer_uploads; }

 private:
  template <class T>
  HRESULT set_consts(T* base, u32 regs, u32 width, UINT start, const T* data, UINT count, Group g) {
    // `start` is tested first, so regs - start cannot wrap below zero. With 256 registers and
    // start 250, count 6 passes and 7 is refused. Adding start and count instead could overflow
    // for a huge count.
    if (!data || start >= regs || count > regs - start) return D3DERR_INVALIDCALL;
    std::memcpy(base + start * width, data, count * width * sizeof(T));
    // Raised even when the new values equal the old ones or count is 0; comparing them would mean
    // reading every register on each call.
    ++version_[g];
    return D3D_OK;
  }
  template <class T>
  HRESULT get_consts(const T* base, u32 regs, u32 width, UINT start, T* data, UINT count) {
    // The same bounds as in set_consts. Nothing is written on failure, so the caller's memory
    // keeps its old contents.
    if (!data || start >= regs || count > regs - start) return D3DERR_INVALIDCALL;
    std::memcpy(data, base + start * width, count * width * sizeof(T));
    return D3D_OK;
  }

  HRESULT setup_presentation(D3DPRESENT_PARAMETERS& p);
  void reset_states();
  void release_bindings();
  template <class T>
  void bind(T*& slot, T* value) {
    // An equal pointer counts as already held and gains no reference, so a slot whose reference
    // was dropped has to be null before the same object is bound again.
    if (slot == value) return;
    // The new object gains its reference before the old one loses its own. Both may be levels of
    // one texture that share its count, and releasing first could destroy that texture.
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
  }
  // Checks nothing: the surface has to be one that this implementation made. Null stays null.
  Surface* as_surface(IDirect3DSurface9* s) { return static_cast<Surface*>(s); }
  TextureBase* texture_of(IDirect3DBaseTexture9* t) {
    if (!t) return nullptr;
    // Both kinds arrive as the same interface, so the type decides the cast. Casting to the full
    // class first lets the compiler find the TextureBase part, which the interface knows nothing
    // of.
    if (t->GetType() == D3DRTYPE_CUBETEXTURE) return static_cast<CubeTexture*>(t);
    return static_cast<Texture*>(t);
  }

  // Drawing.
  bool prepare_draw();
  void apply_fbo();
  void attach(u32 fbo, u32 attachment, Surface* s);
  void apply_viewport();
  void apply_raster();
  void apply_clip();
  void select_program();
  Program* build_program(const std::string& key, const FfVertexKey* vk, const FfPixelKey& pk, bool fixed_pixel);
  u32 compile(u32 type, const std::string& src);
  void upload_uniforms(Program& p);
  void bind_textures();
  void apply_sampler(u32 unit, TexStore& s);
  void setup_input(u32 base_offset_stream0, const u8* up_data, u32 up_stride);
  void fill_vertex_key(FfVertexKey& k);
  void fill_pixel_key(FfPixelKey& k);
  FfPostKey post_key() const;
  void after_draw(u32 prims) {
    ++stats_.draw_calls;
    // Counts primitives and not vertices: a list of 300 vertices drawn as triangles adds 100.
    stats_.primitives += prims;
  }
  bool decl_pretransformed() const {
    // A declaration with a POSITIONT element brings positions already in screen space, which must
    // not go through the matrices again. Without a declaration the answer is false.
    if (!decl_) return false;
    for (const D3DVERTEXELEMENT9& e : decl_->elements)
      if (e.Usage == D3DDECLUSAGE_POSITIONT) return true;
    return false;
  }

  IDirect3D9* d3d_;
  UINT adapter_;
  HWND focus_;
  DWORD behavior_;
  // Borrowed from the game, except when it equals own_window_.
  Window* window_ = nullptr;
  // Set only when the device had to make a window; the destructor then destroys it.
  Window* own_window_ = nullptr;
  void* context_ = nullptr;  // the SDL GL context
  // The parameters in force, with defaults filled in; setup_presentation replaces them after its
  // checks.
  D3DPRESENT_PARAMETERS pp_{};
  // Set by a failed Reset or a simulated loss, and cleared only at the end of a Reset that
  // succeeds.
  bool lost_ = false;
  bool in_scene_ = false;
  int default_pool_live_ = 0;
  std::unordered_set<DeviceChild*> children_;
  u64 id_counter_ = 0;
  GfxStats stats_;
  GlCache cache_;

  // State of the interface.
  DWORD rs_[kRenderStateCount];
  // Like the render and sampler states, this has no initialiser: reset_states fills the three
  // arrays at the end of init, before the game gets the device.
  DWORD tss_[8][kStageStateCount];
  DWORD ss_[16][kSamplerStateCount];
  D3DMATRIX view_, proj_, world_[4], texmat_[8];
  D3DMATERIAL9 material_{};
  D3DLIGHT9 lights_[kMaxLights];
  bool light_set_[kMaxLights] = {};
  bool light_on_[kMaxLights] = {};
  float clip_[6][4] = {};
  D3DVIEWPORT9 viewport_{};
  RECT scissor_{};
  // Each non-null entry holds a reference, as the other bindings below do. Interface pointers are
  // kept here because the two texture classes share no other COM type; texture_of leads to the
  // common part.
  IDirect3DBaseTexture9* textures_[16] = {};
  struct Stream {
    VertexBuffer* buffer = nullptr;
    // Both are in bytes and go back to 0 when the buffer is released.
    u32 offset = 0, stride = 0;
  } streams_[16];
  IndexBuffer* indices_ = nullptr;
  VertexDecl* decl_ = nullptr;
  VertexShader* vs_ = nullptr;
  PixelShader* ps_ = nullptr;
  float vs_f_[kVsFloats][4] = {};
  int vs_i_[kInts][4] = {};
  BOOL vs_b_[kBools] = {};
  float ps_f_[kPsFloats][4] = {};
  int ps_i_[kInts][4] = {};
  BOOL ps_b_[kBools] = {};
  // reset_states puts the back buffer in slot 0 and leaves the other three empty.
  Surface* rt_[4] = {};
  Surface* ds_ = nullptr;
  // The device's own reference, apart from the one in rt_[0], so the surface lives on while the
  // game draws to another target.
  Surface* back_buffer_ = nullptr;
  Surface* auto_depth_ = nullptr;
  // One declaration per FVF code, kept until the device goes. They survive a reset, since
  // release_bindings drops only the current binding.
  std::unordered_map<DWORD, VertexDecl*> fvf_decls_;
  D3DGAMMARAMP gamma_{};
  // Made by SetCursorProperties and owned here; replaced ones are freed there and the last one in
  // the destructor.
  SDL_Cursor* cursor_ = nullptr;

  // GL side.
  u32 dirty_ = kDAll;
  // Counts up and is not set back, not even by a reset, because programs kept across it compare
  // against these numbers.
  u32 version_[kGroupCount] = {};
  // Three separate objects, so that Present can attach the back buffer to read_fbo_ without
  // disturbing the attachments of the others.
  u32 fbo_ = 0, read_fbo_ = 0, blit_fbo_ = 0;
  u32 fbo_color_ = 0, fbo_color_level_ = 0, fbo_color_target_ = 0;
  u32 fbo_depth_ = 0;
  bool fbo_depth_stencil_ = false;
  u32 up_vbo_ = 0, up_ibo_ = 0;
  // Owns its programs; they stay valid across a reset, since the context is kept.
  std::unordered_map<std::string, Program*> programs_;
  // GL names of shaders and not of programs, so one shader can serve several programs; the
  // destructor deletes them on their own.
  std::unordered_map<std::string, u32> ff_vs_, ff_ps_;
  Program* program_ = nullptr;
  bool fixed_vertex_ = true;  // the bound program does fixed-function vertex work
};

// Implemented in gl_device.cpp.
IDirect3DDevice9* create_device(IDirect3D9* d3d, UINT adapter, HWND window, DWORD behavior,
                                D3DPRESENT_PARAMETERS* params, HRESULT* result);
// Device internals the resources call.
void device_register(Device* d, DeviceChild* c);
void device_unregister(Device* d, DeviceChild* c);
// `delta` is added to the count that Reset checks.
void device_count_default(Device* d, int delta);
IDirect3DDevice9* device_interface(Device* d);
// Accepts null, so a resource that outlived its device can call it without a test.
void device_make_current(Device* d);
// Leaves the texture bound on unit 15 and that unit active, ready for the upload calls; it
// dereferences the device, so that must not be null.
void device_bind_texture_for_update(Device* d, u32 target, u32 name);
void device_forget_texture(Device* d, u32 name);
// To be called when a GL buffer is deleted, since GL may give its name to a new one.
void device_forget_buffer(Device* d, u32 name);
void device_forget_shader(Device* d, ShaderObject* s);
void device_bind_array_buffer(Device* d, u32 name);
void device_bind_element_buffer(Device* d, u32 name);
// Reads a GL-backed sub-resource into `dst` (pitch = format pitch).
bool device_read_pixels(Device* d, TexStore& s, u32 face, u32 level, u8* dst);
void device_count_upload(Device* d);
// Returns 0 without a device, a value that next_id does not reach in practice.
u64 device_next_id(Device* d);

// Uploads one sub-resource from `src` to its GL texture.
void upload_level(TexStore& s, u32 face, u32 level, const u8* src);
// Creates the GL texture for the store with every level (data from `mem`
// when present).
void create_gl_texture(Device* d, TexStore& s);

}  // namespace plat::gfx
