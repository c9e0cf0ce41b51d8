// Device creation: vertex processing, multisampling, the back-buffer and
// depth formats, the capability flags, clip planes and the dynamic buffers.
#include <cctype>
#include <string>

#include "core/screen_mode.h"
#include "core/err.h"
#include "core/misc.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "platform/display_modes.h"
#include "gfx/video_config.h"
#include "platform/gfx/d3dx9.h"
#include "platform/window.h"

namespace {

// Brings up a Direct3D 9 device and settles what the rest of the renderer may use on it. The
// format choosers walk candidate lists in order of preference and return the first one the adapter
// accepts, or D3DFMT_UNKNOWN. create_device runs the whole sequence: it picks the mode, fills the
// present parameters, creates the device, then reads the device's own caps, from which the feature
// flags and clip plane count are worked out. The dynamic buffers come near the end, because their
// usage bits depend on the vertex processing finally chosen.
bool check_depth(IDirect3D9* d3d, D3DDEVTYPE type, UINT adapter, D3DFORMAT adapter_format, D3DFORMAT back_buffer_format,
                 D3DFORMAT depth) {
  return SUCCEEDED(
             d3d->CheckDeviceFormat(adapter, type, adapter_format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth)) &&
         SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, type, adapter_format, back_buffer_format, depth));
}

// A 256 x 256 one-level render-target texture of this format can be made as it is.
bool render_target_fits(IDirect3DDevice9* device, D3DFORMAT format) {
  UINT w = 256, h = 256, levels = 1;
  D3DFORMAT f = format;
  // The call can succeed by writing a different format into f, so success alone is not enough:
  // only an unchanged f means this format itself is supported.
  return SUCCEEDED(D3DXCheckTextureRequirements(device, &w, &h, &levels, D3DUSAGE_RENDERTARGET, &f, D3DPOOL_DEFAULT)) &&
         f == format;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

// Prefers formats with stencil bits, 8 and then 4, before falling back to depth alone.
// D3DFMT_UNKNOWN makes choose_back_buffer_format pass over the colour format it was asked about.
D3DFORMAT choose_depth_format(IDirect3D9* d3d, D3DDEVTYPE type, UINT adapter, D3DFORMAT adapter_format,
                              D3DFORMAT back_buffer_format) {
  static constexpr D3DFORMAT kCandidates[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32, D3DFMT_D16};
  for (D3DFORMAT f : kCandidates)
    if (check_depth(d3d, type, adapter, adapter_format, back_buffer_format, f)) return f;
  return D3DFMT_UNKNOWN;
}

D3DFORMAT choose_back_buffer_format(IDirect3D9* d3d, D3DDEVTYPE type, UINT adapter, D3DFORMAT adapter_format,
                                    BOOL windowed) {
  // Seven slots match the longest list below. The add helper does not check bounds, so a longer
  // list needs a larger array.
  D3DFORMAT list[7];
  int n = 0;
  auto add = [&](std::initializer_list<D3DFORMAT> formats) {
    for (D3DFORMAT f : formats) list[n++] = f;
  };
  if (windowed) {
    D3DDISPLAYMODE current;
    if (FAILED(d3d->GetAdapterDisplayMode(adapter, &current))) return D3DFMT_UNKNOWN;
    // In a window the only candidate is the format the desktop is using now; the other formats are
    // tried for full screen alone.
    add({current.Format});
  } else {
    // Full screen starts with formats of the same pixel size as the adapter's and then tries the
    // other sizes. A two-byte adapter format with five green bits puts the 555 layouts ahead of
    // 565.
    switch (d3d_format_bytes_per_pixel(adapter_format)) {
      case 2:
        if (adapter_format == D3DFMT_X1R5G5B5 || adapter_format == D3DFMT_A1R5G5B5)
          add({D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,
               D3DFMT_R8G8B8});
        else
          add({D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,
               D3DFMT_R8G8B8});
        break;
      case 3:
        add({D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8,
             D3DFMT_X8R8G8B8});
        break;
      case 4:
        add({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
             D3DFMT_A4R4G4B4});
        break;
      default:
        add({adapter_format});
        break;
    }
  }
  for (int i = 0; i < n; ++i) {
    D3DFORMAT f = list[i];
    // A candidate must work as a render target, pair with the adapter format in this window mode,
    // and have at least one matching depth format. Failing any of these moves on to the next
    // entry.
    if (SUCCEEDED(d3d->CheckDeviceFormat(adapter, type, adapter_format, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, f)) &&
        SUCCEEDED(d3d->CheckDeviceType(adapter, type, adapter_format, f, windowed)) &&
        choose_depth_format(d3d, type, adapter, adapter_format, f) != D3DFMT_UNKNOWN)
      return f;
  }
  return D3DFMT_UNKNOWN;
}

// The later test wins: with both files present the result is software processing. create_device
// can still override the choice when the hardware lacks transform and lighting.
void Sys3D::set_vertex_processing_from_flag_files() {
  vertex_processing = kHardwareVP;
  if (Misc::file_exists("MIXEDVP.SYS")) vertex_processing = kMixedVP;
  if (Misc::file_exists("SOFTVP.SYS")) vertex_processing = kSoftwareVP;
}

// Returns 1 when the device and its buffers are ready and 0 when a step fails; a failure in
// create_dynamic_buffers goes through err.fatal instead. It does nothing until level has reached
// kReady.
int Sys3D::create_device() {
  if (level < kReady) return 0;
  swap_position = 0;
  set_device_type_hal();
  set_vertex_processing_from_flag_files();
  BOOL windowed = is_windowed();

  DisplayModeChoice choice;
  D3DDISPLAYMODE mode{};
  if (!select_display_mode(choice, mode)) {
    if (!plat::display_large_enough(int(video_config.adapter)))
      err.message("The display is smaller than 640 x 480; the game needs at least that much.");
    err.message("sys3d select display mode error");
    return 0;
  }
  // The desktop mode is needed twice below, for the present parameters and for placing the window.
  if (FAILED(d3d->GetAdapterDisplayMode(choice.adapter, &desktop_mode))) {
    err.message("sys3d get display mode error");
    return 0;
  }
  if (FAILED(d3d->GetDeviceCaps(choice.adapter, device_type, &caps))) return 0;
  // Overrides the flag files, since hardware or mixed processing cannot be created without this
  // capability.
  if (!(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)) vertex_processing = kSoftwareVP;

  ms_type_requested = video_config.multisample;
  // A negative setting counts as 0. Quality is zero-based, so the level count is one higher: a
  // setting of 2 asks for quality 2 and gives 3 levels.
  ms_quality_requested = video_config.multisample_level < 0 ? 0 : u32(video_config.multisample_level);
  ms_levels = ms_quality_requested + 1;
  fill_present_parameters(choice.adapter, mode, desktop_mode, windowed);

  u32 levels = multisample_quality_levels(D3DMULTISAMPLE_NONMASKABLE);
  // Valid qualities run from 0 to levels - 1, so with 4 levels a request for 4 is refused.
  // Clearing the settings lets a later attempt start without multisampling. A level count of 0
  // skips the test.
  if (levels != 0 && ms_quality_requested >= levels) {
    err.message("sys3d multisample init error");
    video_config.multisample = 0;
    video_config.multisample_level = 0;
    return 0;
  }

  place_window(RECT{0, 0, i32(mode.Width), i32(mode.Height)},
               RECT{0, 0, i32(desktop_mode.Width), i32(desktop_mode.Height)}, windowed);

  DWORD behavior = vertex_processing == kSoftwareVP ? D3DCREATE_SOFTWARE_VERTEXPROCESSING
                   : vertex_processing == kMixedVP  ? D3DCREATE_MIXED_VERTEXPROCESSING
                                                    : D3DCREATE_HARDWARE_VERTEXPROCESSING;
  // Kept aside because CreateDevice may rewrite the count in present_params. If 3 were asked for
  // and 2 came back with a failure, the difference triggers one more try with 2; a failure with
  // the count unchanged is final.
  requested_back_buffers = present_params.BackBufferCount;
  HRESULT hr = d3d->CreateDevice(choice.adapter, device_type, plat::main_window(), behavior, &present_params, &device);
  if (FAILED(hr) && present_params.BackBufferCount != requested_back_buffers) {
    // The device lowered the back-buffer count to what it takes: once more.
    requested_back_buffers = present_params.BackBufferCount;
    hr = d3d->CreateDevice(choice.adapter, device_type, plat::main_window(), behavior, &present_params, &device);
  }
  if (FAILED(hr)) {
    device = nullptr;
    err.message("Create Device fails (%s)", error_text(hr));
    return 0;
  }
  // Recorded only after creation succeeded, so the applied values describe the live device and not
  // merely a request.
  ms_type_applied = ms_type_requested;
  ms_quality_applied = ms_quality_requested;

  set_screen_mode(find_display_mode(present_params.BackBufferWidth, present_params.BackBufferHeight));
  resources_head = resources_tail = nullptr;
  // Raised before the remaining steps, so a return of 0 from here on leaves the device in place
  // and level at kDevice.
  level = kDevice;
  // A new device: nothing it was given before is known.
  reset_state_caches();

  // Replaces the adapter's caps read earlier with those of the created device, which the flags and
  // the clip plane probe rely on.
  if (FAILED(device->GetDeviceCaps(&caps))) {
    err.message("Cannot retrieve device caps");
    return 0;
  }
  compute_capability_flags();

  // This call and GetDepthStencilSurface each add a reference, so both surfaces must be released
  // before the device can be reset.
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer))) {
    back_buffer = nullptr;
    err.message("Cannot create surface");
    return 0;
  }
  if (FAILED(device->GetDepthStencilSurface(&depth_surface))) {
    depth_surface = nullptr;
    err.message("Cannot create z buffer");
    return 0;
  }
  if (present_params.EnableAutoDepthStencil) {
    depth_format = present_params.AutoDepthStencilFormat;
  } else {
    // Without an automatic depth buffer the present parameters do not name its format, so the
    // surface itself is asked.
    D3DSURFACE_DESC desc;
    depth_format = SUCCEEDED(depth_surface->GetDesc(&desc)) ? desc.Format : D3DFMT_UNKNOWN;
  }
  stencil_bits = depth_format == D3DFMT_D15S1     ? 1
                 : depth_format == D3DFMT_D24S8   ? 8
                 : depth_format == D3DFMT_D24X4S4 ? 4
                                                  : 0;

  probe_clip_planes();
  clear_and_present_chain();

  vertex_buffer_usage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
  // Buffers drawn with software vertex processing must be created with this flag. The index buffer
  // takes the same usage, so the copy has to follow this line.
  if (vertex_processing == kSoftwareVP) vertex_buffer_usage |= D3DUSAGE_SOFTWAREPROCESSING;
  index_buffer_usage = vertex_buffer_usage;

  set_default_states();
  prime_material_request();

  create_dynamic_buffers();
  reset_stats();
  brightness = 0.0f;
  contrast = 1.0f;
  gamma = 1.0f;
  sync_texture_factor();
  return 1;
}

// Needs the device's caps and the final vertex_processing. Order matters inside as well:
// use_vertex_shaders feeds the bump flag and the clip plane space.
void Sys3D::compute_capability_flags() {
  D3DDEVICE_CREATION_PARAMETERS cp{};
  device->GetCreationParameters(&cp);
  D3DADAPTER_IDENTIFIER9 id{};
  std::string description;
  if (SUCCEEDED(d3d->GetAdapterIdentifier(cp.AdapterOrdinal, 0, &id))) {
    id.Description[sizeof id.Description - 1] = 0;
    description = id.Description;
    // Lower case lets the name tests below match however the driver spells the card. If the
    // identifier cannot be read, the description stays empty and no card counts as weak.
    for (char& c : description) c = char(Misc::to_lower(u8(c)));
  }

  vs_major = i32(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion));
  vs_minor = i32(D3DSHADER_VERSION_MINOR(caps.VertexShaderVersion));
  ps_major = i32(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion));
  ps_minor = i32(D3DSHADER_VERSION_MINOR(caps.PixelShaderVersion));
  bool hardware_vp = vertex_processing == kHardwareVP || vertex_processing == kMixedVP;

  // One low-end card family reports vertex shaders it runs too slowly.
  bool weak_card = contains(description, "mx") && contains(description, "440") && contains(description, "geforce4");
  use_vertex_shaders = vs_major >= 1 && hardware_vp && !weak_card;
  use_dot3_bump =
      use_vertex_shaders && caps.MaxSimultaneousTextures >= 4 && (caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3);
  // Does not look at weak_card, so a card denied general vertex shaders can still skin in hardware
  // unless the file is present.
  use_hardware_skinning = vs_major >= 1 && hardware_vp && !Misc::file_exists("SOFTBONE.SYS");
  // Direct3D 9 takes user clip planes in clip space when a vertex shader runs and in world space
  // under the fixed pipeline.
  clip_planes_clip_space = use_vertex_shaders ? 1 : 0;

  // Asks for vertex shaders 1.1 and pixel shaders 1.4 or higher. The major number is compared
  // first, so pixel version 2.0 passes despite its minor 0, while 1.3 fails.
  shader_model_pair =
      (vs_major > 1 || (vs_major == 1 && vs_minor >= 1)) && (ps_major > 1 || (ps_major == 1 && ps_minor >= 4));
  pixel_shader_2 = ps_major >= 2;
  rt_g16r16 = render_target_fits(device, D3DFMT_G16R16);
  rt_d24x8 = render_target_fits(device, D3DFMT_D24X8);

  use_add_signed_2 = can_add_signed_2();
  use_bump_env_map = can_bump_map();
  use_cube_maps = can_cube_map();
  use_add_signed_4 = can_add_signed_4();
}

bool Sys3D::can_add_signed_2() const {
  return (caps.TextureOpCaps & D3DTEXOPCAPS_ADDSIGNED) && caps.MaxTextureBlendStages >= 2;
}

bool Sys3D::can_add_signed_4() const {
  return (caps.TextureOpCaps & D3DTEXOPCAPS_ADDSIGNED) && caps.MaxTextureBlendStages >= 4;
}

bool Sys3D::can_cube_map() const { return caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP; }

bool Sys3D::can_hdr() const { return ps_major >= 2 && caps.MaxSimultaneousTextures >= 4; }

// The caps bits are checked first, then a small V8U8 texture is really created, since the
// operation is no use without a format to feed it. The probe is released at once. Cube map support
// is required too.
bool Sys3D::can_bump_map() {
  if (!(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) || caps.MaxTextureBlendStages < 2 || !can_cube_map() || !device)
    return false;
  IDirect3DTexture9* probe = nullptr;
  if (FAILED(D3DXCreateTexture(device, 256, 256, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &probe))) return false;
  safe_release(probe);
  return true;
}

// Trusts a non-zero count from the caps. Otherwise it tries up to six planes and stops at the
// first refusal, so the result is an unbroken run from plane 0: a refusal at index 3 gives 3.
void Sys3D::probe_clip_planes() {
  clip_planes = i32(caps.MaxUserClipPlanes);
  if (clip_planes != 0) return;
  // The device does not say: count the planes it takes.
  PlaneEq zero(0, 0, 0, 0);
  i32 n = 0;
  for (u32 i = 0; i < 6; ++i) {
    // SetClipPlane reads four floats from this address, so the plane's coefficients must lie
    // together in memory starting at a.
    if (FAILED(device->SetClipPlane(i, &zero.a))) break;
    if (FAILED(set_clip_plane_enable(1u << i))) break;
    ++n;
  }
  clip_planes = n;
  // The loop leaves the last accepted plane enabled, and an all-zero plane must not stay active
  // for real drawing.
  set_clip_plane_enable(0);
}

// Clears and presents once per buffer in the chain, so each one starts black instead of showing
// stale memory. Only colour is cleared; depth and stencil are left alone.
void Sys3D::clear_and_present_chain() {
  for (u32 n = swap_chain_length(); n >= 1; --n) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
}

// Everything here is in the default pool, so it must be released before a device reset and created
// again afterwards.
void Sys3D::create_dynamic_buffers() {
  for (i8 f = 0; f < kVertexFormatCount; ++f) {
    const VertexFormatInfo* info = vertex_format_info(f);
    // Format 6 alone gets the point sprite usage. Format 5 is created with an FVF of 0, which
    // leaves its layout to be described apart from the buffer.
    DWORD usage = vertex_buffer_usage | (f == 6 ? D3DUSAGE_POINTS : 0);
    DWORD fvf = f == 5 ? 0 : info->fvf;
    HRESULT hr = device->CreateVertexBuffer(info->stride * kDynamicVertices, usage, fvf, D3DPOOL_DEFAULT,
                                            &vertex_buffers[f], nullptr);
    if (FAILED(hr)) {
      vertex_buffers[f] = nullptr;
      err.fatal("Cannot create vertex buffer (%s)", error_text(hr));
    }
    // An empty fill also makes the first lock of the new buffer a discard.
    vertex_fill[f] = 0;
  }
  HRESULT hr = device->CreateIndexBuffer(kIndexBufferBytes, index_buffer_usage, index_buffer_format(), D3DPOOL_DEFAULT,
                                         &index_buffer, nullptr);
  if (FAILED(hr)) {
    index_buffer = nullptr;
    err.fatal("Cannot create index buffer (%s)", error_text(hr));
  }
  index_fill = 0;
  // The last_ fields described appends into earlier buffers, so they are cleared, and a draw needs
  // a new append first.
  last_vertex_buffer = nullptr;
  last_vertex_format = 127;
  last_base_vertex = last_vertex_stride = last_vertex_count = 0;
  last_first_index = last_index_count = 0;
}

// Leaves the fill counters as they are; create_dynamic_buffers sets them back to 0.
void Sys3D::release_dynamic_buffers() {
  safe_release(index_buffer);
  for (IDirect3DVertexBuffer9*& vb : vertex_buffers) safe_release(vb);
}
