// The device: state of the original interface kept as given, turned into GL
// state and programs when a draw needs it. This source holds its creation
// and teardown, presentation, the cursor and what the resources call; the
// other areas have sources of their own (gl_device.h).
#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gfx/gl.h"
#include "platform/gfx/gl_device.h"

#include "platform/display_modes.h"
#include "platform/input/input_system.h"
#include "platform/math/mtk.h"
#include "platform/window.h"

namespace plat::gfx {

// For 0x80FF4000 the result is {1.0, 0.251, 0.0, 0.502}: red 255, green 64, blue 0 and alpha 128,
// each over 255.
void argb_to_float4(u32 c, float out[4]) {
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  // Alpha needs no mask: the shift on an unsigned value leaves just the top byte.
  out[3] = (c >> 24) / 255.0f;
}

// Size, GL type and normalisation of a declaration type.
bool decl_type(u8 type, int& size, u32& gltype, bool& norm) {
  // Cleared once here, so only the normalised cases below set it. On an unknown type the function
  // returns false with `size` and `gltype` untouched, so a caller has to test the result before
  // using them.
  norm = false;
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
      size = 1, gltype = GL_FLOAT;
      return true;
    case D3DDECLTYPE_FLOAT2:
      size = 2, gltype = GL_FLOAT;
      return true;
    case D3DDECLTYPE_FLOAT3:
      size = 3, gltype = GL_FLOAT;
      return true;
    case D3DDECLTYPE_FLOAT4:
      size = 4, gltype = GL_FLOAT;
      return true;
    case D3DDECLTYPE_D3DCOLOR:
      // GL_BGRA stands in the place of a component count: GL then reads the bytes as blue, green,
      // red, alpha, which is how a 0xAARRGGBB colour lies in little-endian memory. GL accepts this
      // size for bytes only when they are normalised, so the three values belong together.
      size = GL_BGRA, gltype = GL_UNSIGNED_BYTE, norm = true;
      return true;
    case D3DDECLTYPE_UBYTE4:
      // Without normalisation a byte of 255 reaches the shader as 255.0, as bone indices need; the
      // N variant below turns it into 1.0.
      size = 4, gltype = GL_UNSIGNED_BYTE;
      return true;
    case D3DDECLTYPE_UBYTE4N:
      size = 4, gltype = GL_UNSIGNED_BYTE, norm = true;
      return true;
    case D3DDECLTYPE_SHORT2:
      size = 2, gltype = GL_SHORT;
      return true;
    case D3DDECLTYPE_SHORT4:
      size = 4, gltype = GL_SHORT;
      return true;
    case D3DDECLTYPE_SHORT2N:
      size = 2, gltype = GL_SHORT, norm = true;
      return true;
    case D3DDECLTYPE_SHORT4N:
      size = 4, gltype = GL_SHORT, norm = true;
      return true;
    case D3DDECLTYPE_USHORT2N:
      size = 2, gltype = GL_UNSIGNED_SHORT, norm = true;
      return true;
    case D3DDECLTYPE_USHORT4N:
      size = 4, gltype = GL_UNSIGNED_SHORT, norm = true;
      return true;
    case D3DDECLTYPE_UDEC3:
      size = 3, gltype = GL_UNSIGNED_INT_2_10_10_10_REV;
      return true;
    case D3DDECLTYPE_DEC3N:
      size = 3, gltype = GL_INT_2_10_10_10_REV, norm = true;
      return true;
    case D3DDECLTYPE_FLOAT16_2:
      size = 2, gltype = GL_HALF_FLOAT;
      return true;
    case D3DDECLTYPE_FLOAT16_4:
      size = 4, gltype = GL_HALF_FLOAT;
      return true;
    default:
      return false;
  }
}

void Device::make_current() {
  // Asks SDL which context is current instead of remembering it, so a switch made elsewhere in the
  // process is noticed and a needless one is skipped.
  if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_->sdl, context_);
}

// ---- glue for resources ----------------------------------------------------------

void device_register(Device* d, DeviceChild* c) { d->register_child(c); }
void device_unregister(Device* d, DeviceChild* c) { d->unregister_child(c); }
void device_count_default(Device* d, int delta) { d->count_default(delta); }
IDirect3DDevice9* device_interface(Device* d) { return d; }
void device_make_current(Device* d) {
  // A resource that outlived its device has a null device pointer after device_gone, so null is
  // accepted here and nothing happens.
  if (d) d->make_current();
}
void device_bind_texture_for_update(Device* d, u32 target, u32 name) {
  // The unit is chosen first because a GL texture binding goes to whichever unit is active.
  // Uploads use unit 15, the last of the sixteen samplers, and leave it active.
  d->cache().active_texture(15);
  d->cache().bind_texture(target, name);
}
// GL may hand out a deleted name again. A cache that still held the old name could take a new
// texture for one that is already bound, so deleting a texture has to be followed by this; the
// buffer version below has the same reason.
void device_forget_texture(Device* d, u32 name) { d->cache().forget_texture(name); }
void device_forget_buffer(Device* d, u32 name) { d->cache().forget_buffer(name); }
void device_forget_shader(Device* d, ShaderObject* s) { d->forget_shader(s); }
void device_bind_array_buffer(Device* d, u32 name) { d->cache().bind_array_buffer(name); }
void device_bind_element_buffer(Device* d, u32 name) { d->cache().bind_element_buffer(name); }
bool device_read_pixels(Device* d, TexStore& s, u32 face, u32 level, u8* dst) {
  return d->read_pixels(s, face, level, dst);
}
void device_count_upload(Device* d) { d->count_upload(); }
// next_id counts up before returning, so real ids start at 1 and 0 can only come from a missing
// device.
u64 device_next_id(Device* d) { return d ? d->next_id() : 0; }

// ---- creation and teardown --------------------------------------------------------

namespace {
// Counts successful context creations by every device in the process and does not go down at
// teardown. A refusal puts the number in its message, which shows whether earlier contexts may
// have used up the driver's supply.
u32 contexts_made = 0;
// Why the latest create_device failed; empty after one that succeeded.
std::string device_error;

// The software driver allocates a frame's command memory afresh and frees it
// when the frame is drawn: a frame that changes textures often takes tens of
// megabytes. With the heap's top handed back to the system at each free (and
// blocks of a few hundred kilobytes mapped and unmapped), every frame faulted
// all of it in again: half the main thread's time at 1,000 texture changes.
// Keeping freed memory below these sizes spares that.
void keep_freed_heap() {
#if defined(__GLIBC__)
  // The settings belong to the whole process, so one call is enough however many devices are made.
  static bool kept = false;
  if (kept) return;
  kept = true;
  // 32 << 20 is 33,554,432 bytes: smaller blocks come from the heap and not from their own
  // mappings. Setting a threshold by hand also stops glibc from adjusting it by itself.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // The heap's top goes back to the system only when more than 134,217,728 bytes (128 MiB) of it
  // are free.
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}
}  // namespace

// Builds a device in two steps: the constructor only stores its arguments, and init does what can
// fail. On success the caller owns the returned reference; on failure it gets null, a code in
// `result` and a text from gfx_last_device_error.
IDirect3DDevice9* create_device(IDirect3D9* d3d, UINT adapter, HWND window, DWORD behavior,
                                D3DPRESENT_PARAMETERS* params, HRESULT* result) {
  device_error.clear();
  // Comes before the context exists, so the driver's allocations already run under the new
  // thresholds.
  keep_freed_heap();
  Device* d = new Device(d3d, adapter, window, behavior);
  HRESULT hr = d->init(params);
  if (FAILED(hr)) {
    // setup_presentation returns codes without writing a text, so its refusals get this general
    // one.
    if (device_error.empty()) device_error = "device parameters refused";
    d->Release();
    *result = hr;
    return nullptr;
  }
  *result = D3D_OK;
  return d;
}

HRESULT Device::init(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  // The window named in the parameters wins over the focus window given at creation.
  window_ = params->hDeviceWindow ? params->hDeviceWindow : focus_;
  // These sizes serve only for a window made below. The parameters keep their zeros here, and
  // setup_presentation fills them later from the window's real client size.
  int w = int(params->BackBufferWidth ? params->BackBufferWidth : 640);
  int h = int(params->BackBufferHeight ? params->BackBufferHeight : 480);
  if (!window_ || !window_->sdl) {
    // Kept apart from window_, so that the destructor destroys a window only when the device made
    // it.
    own_window_ = create_window("", w, h, false);
    if (!own_window_) {
      device_error = std::string("no window for the device: ") + SDL_GetError();
      return D3DERR_NOTAVAILABLE;
    }
    window_ = own_window_;
  }
  // A window carries one device at a time. gl_context is the mark: set below once the context
  // exists and cleared by the destructor, after which the window can take another device.
  if (window_->gl_context) {
    device_error = "the window has a device already";
    return D3DERR_INVALIDCALL;
  }
  // SDL reads this attribute while creating the context, so it has to be set first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  context_ = SDL_GL_CreateContext(window_->sdl);
  if (!context_) {
    device_error = "the driver refused a GL context after " + std::to_string(contexts_made) +
                   " in this process: " + SDL_GetError();
    return D3DERR_NOTAVAILABLE;
  }
  ++contexts_made;
  window_->gl_context = context_;
  make_current();
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Version 3.1 gives 31 and is refused; 3.2 gives 32 and 4.0 gives 40, which pass. A driver too
  // old to know these queries leaves both zeros in place and is refused as well.
  if (major * 10 + minor < 32) {
    device_error = "GL " + std::to_string(major) + "." + std::to_string(minor) + " is below 3.2";
    return D3DERR_NOTAVAILABLE;
  }
  // The new context starts with GL's own defaults, so nothing the cache believes may carry over.
  cache_.invalidate();
  glGenFramebuffers(1, &fbo_);
  glGenFramebuffers(1, &read_fbo_);
  glGenFramebuffers(1, &blit_fbo_);
  glGenBuffers(1, &up_vbo_);
  glGenBuffers(1, &up_ibo_);
  // Rows are tightly packed in memory. With GL's default alignment of 4, a row of 3 bytes would be
  // read as if it took 4, and each following row would shift.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Lets the vertex shader decide the point size; otherwise GL would use the fixed glPointSize
  // value.
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Default vertex inputs for attributes a declaration leaves out.
  for (u32 i = 0; i < kAttrCount; ++i) glVertexAttrib4f(i, 0, 0, 0, 1);
  // GL reads these constants when an attribute has no array enabled. A vertex without a diffuse
  // colour counts as opaque white and one without a specular colour adds nothing. The two calls
  // come after the loop because it would overwrite them.
  glVertexAttrib4f(kAttrColor0, 1, 1, 1, 1);
  glVertexAttrib4f(kAttrColor1, 0, 0, 0, 0);
  // A straight ramp: 0 gives 0, 128 gives 32896 and 255 gives 65535. The largest product,
  // 16,711,425, fits an int.
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = WORD(i * 65535 / 255);
  // Works on the caller's own structure, so the defaults it fills in for size, format and buffer
  // count can be read back after creation.
  HRESULT hr = setup_presentation(*params);
  if (FAILED(hr)) return hr;
  // Needs the back buffer, the depth surface and pp_ from the step above, since it binds the first
  // two and takes the viewport size from the third.
  reset_states();
  return D3D_OK;
}

Device::~Device() {
  // The releases and deletions below call GL, so this device's context has to be current before
  // them.
  make_current();
  // Bound resources go first, while the device and its caches can still answer the calls that a
  // resource's destruction makes.
  release_bindings();
  safe_release(back_buffer_);
  safe_release(auto_depth_);
  // The map holds one reference to each declaration, separate from that of the current binding.
  for (auto& [fvf, d] : fvf_decls_) d->Release();
  fvf_decls_.clear();
  for (auto& [k, p] : programs_) {
    glDeleteProgram(p->gl);
    delete p;
  }
  programs_.clear();
  for (auto& [k, s] : ff_vs_) glDeleteShader(s);
  for (auto& [k, s] : ff_ps_) glDeleteShader(s);
  glDeleteFramebuffers(1, &fbo_);
  glDeleteFramebuffers(1, &read_fbo_);
  glDeleteFramebuffers(1, &blit_fbo_);
  glDeleteBuffers(1, &up_vbo_);
  glDeleteBuffers(1, &up_ibo_);
  // Objects the game still holds outlive their GL objects.
  std::vector<DeviceChild*> left(children_.begin(), children_.end());
  // Walks a copy, so a child leaving the set meanwhile cannot break the loop. Afterwards the
  // children hold a null device and will not call into a destroyed one.
  for (DeviceChild* c : left) c->device_gone();
  children_.clear();
  if (cursor_) SDL_FreeCursor(cursor_);
  if (context_) {
    // The context is detached before it is deleted, and the window goes only after both, because
    // the context was made for it.
    SDL_GL_MakeCurrent(window_->sdl, nullptr);
    SDL_GL_DeleteContext(context_);
    window_->gl_context = nullptr;
  }
  if (own_window_) destroy_window(own_window_);
  // Gives back the reference the constructor took.
  d3d_->Release();
}

// Makes the back buffer and automatic depth surface for the parameters and
// fits the window to them.
HRESULT Device::setup_presentation(D3DPRESENT_PARAMETERS& p) {
  // Each missing dimension is filled by itself: width 0 with height 600 takes only the width from
  // the window. A client area of 0, as for a minimised window, falls back to 640 or 480.
  if (p.Windowed && (p.BackBufferWidth == 0 || p.BackBufferHeight == 0)) {
    int w = 0, h = 0;
    window_client_size(window_, &w, &h);
    if (p.BackBufferWidth == 0) p.BackBufferWidth = UINT(w > 0 ? w : 640);
    if (p.BackBufferHeight == 0) p.BackBufferHeight = UINT(h > 0 ? h : 480);
  }
  if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
  const FormatInfo* bb = format_info(p.BackBufferFormat);
  // The back buffer has to be a colour format that can be rendered to; a depth format is refused
  // even if it is otherwise known.
  if (!bb || !bb->render_target || bb->depth) return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil) {
    const FormatInfo* ds = format_info(p.AutoDepthStencilFormat);
    if (!ds || !ds->depth) return D3DERR_INVALIDCALL;
  }
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  if (p.BackBufferCount > 3) {
    // The corrected count is written before the refusal, so a caller of create_device finds 3 in
    // its structure and can try again. Reset passes a copy, so its caller sees no change.
    p.BackBufferCount = 3;
    return D3DERR_INVALIDCALL;
  }
  // The checks above all come before this line, so refused parameters leave pp_, the window and
  // the surfaces as they were.
  pp_ = p;
  if (!p.Windowed)
    set_window_fullscreen(window_, true, int(p.BackBufferWidth), int(p.BackBufferHeight),
                          int(p.FullScreen_RefreshRateInHz));
  else if (SDL_GetWindowFlags(window_->sdl) & SDL_WINDOW_FULLSCREEN)
    set_window_fullscreen(window_, false, int(p.BackBufferWidth), int(p.BackBufferHeight), 0);
  // Immediate presentation turns vertical sync off; every other interval waits for one refresh. It
  // acts on the current context, which both callers have set.
  SDL_GL_SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

  make_current();
  // A reset keeps the Surface object and replaces only its storage, so the device's pointer to it
  // stays the same.
  if (!back_buffer_) {
    back_buffer_ = new Surface(this);
    back_buffer_->implicit = true;
  } else {
    back_buffer_->release_own_gl();
  }
  HRESULT hr = back_buffer_->init_own(p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, D3DUSAGE_RENDERTARGET,
                                      D3DPOOL_DEFAULT, true);
  if (FAILED(hr)) return hr;
  if (p.EnableAutoDepthStencil) {
    if (!auto_depth_) {
      auto_depth_ = new Surface(this);
      auto_depth_->implicit = true;
    } else {
      auto_depth_->release_own_gl();
    }
    hr = auto_depth_->init_own(p.BackBufferWidth, p.BackBufferHeight, p.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL,
                               D3DPOOL_DEFAULT, true);
    if (FAILED(hr)) return hr;
  } else {
    // A reset may turn the automatic depth surface off; reset_states then finds none to bind.
    safe_release(auto_depth_);
  }
  return D3D_OK;
}

// Drops the device's references to what is bound, but not to the back buffer, the automatic depth
// surface or the cached FVF declarations. It marks nothing dirty; reset_states does that later.
void Device::release_bindings() {
  for (auto& t : textures_) safe_release(t);
  for (auto& s : streams_) {
    safe_release(s.buffer);
    s.offset = s.stride = 0;
  }
  safe_release(indices_);
  safe_release(decl_);
  safe_release(vs_);
  safe_release(ps_);
  for (auto& r : rt_) safe_release(r);
  safe_release(ds_);
}

// The state a new or reset device starts with.
void Device::reset_states() {
  release_bindings();
  // States not named below start at 0.
  std::memset(rs_, 0, sizeof rs_);
  // Float states live in DWORD slots as bit patterns: 1.0f is stored as 0x3F800000, not as 1.
  auto f = float_bits;
  // Depth testing starts on only when the device has a depth surface of its own to test against.
  rs_[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs_[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs_[D3DRS_ZWRITEENABLE] = TRUE;
  rs_[D3DRS_LASTPIXEL] = TRUE;
  rs_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs_[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_FOGSTART] = f(0.0f);
  rs_[D3DRS_FOGEND] = f(1.0f);
  rs_[D3DRS_FOGDENSITY] = f(1.0f);
  rs_[D3DRS_STENCILFAIL] = rs_[D3DRS_STENCILZFAIL] = rs_[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_STENCILMASK] = rs_[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs_[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs_[D3DRS_CLIPPING] = TRUE;
  rs_[D3DRS_LIGHTING] = TRUE;
  rs_[D3DRS_COLORVERTEX] = TRUE;
  rs_[D3DRS_LOCALVIEWER] = TRUE;
  rs_[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs_[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs_[D3DRS_POINTSIZE] = f(1.0f);
  rs_[D3DRS_POINTSIZE_MIN] = f(1.0f);
  rs_[D3DRS_POINTSCALE_A] = f(1.0f);
  rs_[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs_[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs_[D3DRS_POINTSIZE_MAX] = f(64.0f);
  rs_[D3DRS_COLORWRITEENABLE] = rs_[D3DRS_COLORWRITEENABLE1] = rs_[D3DRS_COLORWRITEENABLE2] =
      rs_[D3DRS_COLORWRITEENABLE3] = 0xF;
  rs_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs_[D3DRS_CCW_STENCILFAIL] = rs_[D3DRS_CCW_STENCILZFAIL] = rs_[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
  rs_[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs_[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs_[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  for (u32 s = 0; s < 8; ++s) {
    std::memset(tss_[s], 0, sizeof tss_[s]);
    // Stage 0 multiplies the texture by the incoming colour and takes alpha from the texture; the
    // disabled stage 1 ends the chain.
    tss_[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    tss_[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    tss_[s][D3DTSS_COLORARG1] = tss_[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    tss_[s][D3DTSS_COLORARG2] = tss_[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    tss_[s][D3DTSS_COLORARG0] = tss_[s][D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    tss_[s][D3DTSS_RESULTARG] = D3DTA_CURRENT;
    // Stage n reads texture coordinate set n until the game says otherwise.
    tss_[s][D3DTSS_TEXCOORDINDEX] = s;
  }
  for (u32 s = 0; s < 16; ++s) {
    std::memset(ss_[s], 0, sizeof ss_[s]);
    ss_[s][D3DSAMP_ADDRESSU] = ss_[s][D3DSAMP_ADDRESSV] = ss_[s][D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss_[s][D3DSAMP_MAGFILTER] = ss_[s][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss_[s][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    ss_[s][D3DSAMP_MAXANISOTROPY] = 1;
  }
  view_ = proj_ = kIdentityMatrix;
  for (auto& m : world_) m = kIdentityMatrix;
  for (auto& m : texmat_) m = kIdentityMatrix;
  material_ = D3DMATERIAL9{};
  for (u32 i = 0; i < kMaxLights; ++i) {
    // Only the flags are cleared; the old contents stay in lights_.
    light_set_[i] = light_on_[i] = false;
  }
  std::memset(clip_, 0, sizeof clip_);
  std::memset(vs_f_, 0, sizeof vs_f_);
  std::memset(vs_i_, 0, sizeof vs_i_);
  std::memset(vs_b_, 0, sizeof vs_b_);
  std::memset(ps_f_, 0, sizeof ps_f_);
  std::memset(ps_i_, 0, sizeof ps_i_);
  std::memset(ps_b_, 0, sizeof ps_b_);
  // bind takes a reference of its own beside the one back_buffer_ holds, so replacing the render
  // target later does not destroy the back buffer. Targets 1 to 3 stay empty.
  bind(rt_[0], back_buffer_);
  bind(ds_, auto_depth_);
  viewport_ = {0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.0f, 1.0f};
  scissor_ = {0, 0, i32(pp_.BackBufferWidth), i32(pp_.BackBufferHeight)};
  dirty_ = kDAll;
  // Programs survive a reset with the version numbers they last uploaded. Counting up makes each
  // group differ from them; going back to zero could match an old number and leave stale uniforms
  // in place.
  for (auto& v : version_) ++v;
  in_scene_ = false;
}

// ---- simple calls --------------------------------------------------------------

UINT Device::GetAvailableTextureMem() {
  make_current();
  GLint kb = 0;
  // Vendor queries where the driver offers them; otherwise a share of memory.
  glGetError();
  // The GL error left from earlier calls was read just above, so the check below speaks of this
  // query alone.
  glGetIntegerv(0x9049 /* GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX */, &kb);
  if (glGetError() != GL_NO_ERROR || kb <= 0) {
    GLint ati[4] = {0, 0, 0, 0};
    glGetIntegerv(0x87FC /* TEXTURE_FREE_MEMORY_ATI */, ati);
    kb = glGetError() == GL_NO_ERROR ? ati[0] : 0;
  }
  // The drivers answer in kilobytes, SDL in megabytes. Without a driver answer, 8192 MB of RAM
  // gives a quarter, 2,147,483,648 bytes. The sums are 64-bit because they can pass 4 GB.
  u64 bytes = kb > 0 ? u64(kb) * 1024 : u64(SDL_GetSystemRAM()) * 1024 * 1024 / 4;
  // The result has 32 bits: a card with 24 GB free reports 4,293,918,720, which is 4095 MiB,
  // instead of wrapping to a small number.
  return UINT(std::min<u64>(bytes, 0xFFF00000u));
}

HRESULT Device::GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) {
  if (!mode || swap_chain != 0) return D3DERR_INVALIDCALL;
  // In full screen the answer comes from the presentation parameters, because the picture may be
  // scaled to a display that runs in another mode.
  if (!pp_.Windowed) {
    mode->Width = pp_.BackBufferWidth;
    mode->Height = pp_.BackBufferHeight;
    mode->RefreshRate = pp_.FullScreen_RefreshRateInHz;
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
  }
  return d3d_->GetAdapterDisplayMode(adapter_, mode);
}

HRESULT Device::SetCursorProperties(UINT hot_x, UINT hot_y, IDirect3DSurface9* image) {
  if (!image) return D3DERR_INVALIDCALL;
  Surface* s = as_surface(image);
  if (s->format() != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  u32 w = s->width(), h = s->height();
  if (hot_x >= w || hot_y >= h) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT lr;
  if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
  // A8R8G8B8 rows are B, G, R, A bytes: SDL's ARGB8888 on little-endian memory.
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), 32, SDL_PIXELFORMAT_ARGB8888);
  if (surf) {
    // Copies row by row, because the two surfaces may pad their rows differently.
    for (u32 y = 0; y < h; ++y)
      std::memcpy(static_cast<u8*>(surf->pixels) + y * u32(surf->pitch), static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch),
                  w * 4);
  }
  // Unlocks before looking at `surf`, so a failed allocation does not leave the image locked.
  s->UnlockRect();
  if (!surf) return D3DERR_INVALIDCALL;
  SDL_Cursor* c = SDL_CreateColorCursor(surf, int(hot_x), int(hot_y));
  SDL_FreeSurface(surf);
  if (!c) return D3D_OK;  // no cursor support on this video driver
  // The new cursor is set before the old one is freed; SDL falls back to its default cursor when
  // the active one is freed.
  SDL_SetCursor(c);
  if (cursor_) SDL_FreeCursor(cursor_);
  cursor_ = c;
  return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD) {
  if (pp_.Windowed || !window_ || !window_->sdl) return;
  // Back-buffer pixels to where the picture stands in the window.
  if (const auto& pic = window_->picture; pic.w > 0 && pic.h > 0 && back_buffer_ && back_buffer_->width() > 0 &&
                                          back_buffer_->height() > 0 && pic.area_w > 0 && pic.area_h > 0) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_->sdl, &ww, &wh);
    // An 800 by 600 picture shown 1440 wide at 240 in a drawable of 1920 puts x = 400 at 240 + 720
    // = 960. If the window counts 960 units across those 1920 pixels, the result is 480.
    x = int((pic.x + i64(x) * pic.w / back_buffer_->width()) * ww / pic.area_w);
    y = int((pic.y + i64(y) * pic.h / back_buffer_->height()) * wh / pic.area_h);
  }
  int px = 0, py = 0;
  // SDL gives mouse positions relative to the window with mouse focus, so the comparison makes
  // sense only when that is this window.
  if (SDL_GetMouseFocus() == window_->sdl) {
    SDL_GetMouseState(&px, &py);
    if (px == x && py == y) return;  // already there: no move to report
  }
  // Comes before the warp, so the input side knows of it by the time SDL reports the motion.
  input_note_warp(window_, x, y);
  SDL_WarpMouseInWindow(window_->sdl, x, y);
}

BOOL Device::ShowCursor(BOOL show) {
  // The query reads the state without changing it, so the caller learns what was in force before
  // this call.
  int was = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  return was == SDL_ENABLE ? TRUE : FALSE;
}

void Device::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP* ramp) {
  if (!ramp) return;
  // Kept in a window too, so that GetGammaRamp returns what was set.
  gamma_ = *ramp;
  // The ramp affects the display only in full screen, as on the original.
  if (!pp_.Windowed && window_ && window_->sdl)
    SDL_SetWindowGammaRamp(window_->sdl, gamma_.red, gamma_.green, gamma_.blue);
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  make_current();
  // Comes before the count is checked: a default-pool resource held only by a binding goes away
  // here and does not block the reset.
  release_bindings();
  // Objects of the default pool must be gone before a reset.
  if (default_pool_live_ > 0) {
    // From here Present answers D3DERR_DEVICELOST and TestCooperativeLevel D3DERR_DEVICENOTRESET,
    // until a Reset succeeds.
    lost_ = true;
    return D3DERR_INVALIDCALL;
  }
  // Works on a copy, so the caller's structure receives the filled-in values only on success.
  D3DPRESENT_PARAMETERS p = *params;
  HRESULT hr = setup_presentation(p);
  if (FAILED(hr)) {
    lost_ = true;
    return hr;
  }
  *params = p;
  cache_.invalidate();
  reset_states();
  lost_ = false;
  return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*) {
  if (lost_) return D3DERR_DEVICELOST;
  make_current();
  int dw = 0, dh = 0;
  // Asks for pixels and not window units; on a high-density display the two differ, and the blit
  // needs pixels.
  SDL_GL_GetDrawableSize(window_->sdl, &dw, &dh);
  u32 bw = back_buffer_->width(), bh = back_buffer_->height();
  cache_.bind_read_fbo(read_fbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, back_buffer_->store().name, 0);
  cache_.bind_draw_fbo(0);
  // The scissor would cut both the clear and the blit, and a colour mask left by the last draw
  // would limit the clear.
  cache_.enable(GlCache::kScissorTest, false);
  cache_.color_mask(0xF);
  // In full screen at a size the display does not list, the picture keeps
  // its shape with black bars; a window shows it across its client area.
  int px = 0, py = 0, pw = dw, ph = dh;
  if (!pp_.Windowed) fit_picture(int(bw), int(bh), dw, dh, px, py, pw, ph);
  // Clears only when bars will show; otherwise the blit covers the whole drawable. After a swap
  // the old contents cannot be relied on, so the bars are painted each time.
  if (pw != dw || ph != dh) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // SetCursorPosition uses this rectangle to map back-buffer positions into the window.
  window_->picture = {px, py, pw, ph, dw, dh};
  // Our surfaces keep the top row first; the window's first row is its bottom.
  glBlitFramebuffer(0, 0, GLint(bw), GLint(bh), px, dh - py, px + pw, dh - py - ph, GL_COLOR_BUFFER_BIT,
                    (int(bw) == pw && int(bh) == ph) ? GL_NEAREST : GL_LINEAR);
  // Detached again, so the read framebuffer does not keep the back buffer's texture alive after a
  // reset replaces it.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  SDL_GL_SwapWindow(window_->sdl);
  // The draw framebuffer, scissor and colour mask were changed above, so the next draw has to
  // apply its own again.
  dirty_ |= kDFbo | kDRaster;
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) {
  // Each index below BackBufferCount is accepted and yields the same single surface; the caller
  // has to release the reference it gets.
  if (!out || swap_chain != 0 || index >= pp_.BackBufferCount) return D3DERR_INVALIDCALL;
  *out = back_buffer_;
  back_buffer_->AddRef();
  return D3D_OK;
}
}  // namespace plat::gfx

// ---- public hooks --------------------------------------------------------------

namespace plat {

void gfx_simulate_device_loss(IDirect3DDevice9* device) {
  // The cast relies on the pointer having come from create_device.
  if (device) static_cast<gfx::Device*>(device)->simulate_loss();
}

u32 gfx_contexts_made() { return gfx::contexts_made; }
// The pointer goes into the stored string, so the next create_device can change or invalidate it;
// copy the text to keep it.
const char* gfx_last_device_error() { return gfx::device_error.c_str(); }

GfxStats gfx_stats(IDirect3DDevice9* device) {
  return device ? static_cast<gfx::Device*>(device)->stats() : GfxStats{};
}

}  // namespace plat
