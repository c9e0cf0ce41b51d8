// Textures from image files and memory, requirement checks, and saving
// surfaces and textures to files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/format.h"
#include "platform/image/image.h"

using plat::gfx::format_info;
using plat::gfx::FormatInfo;
using plat::image::Image;

namespace {

// Asks the adapter whether a resource of this type and usage can have format `f` under the current
// display mode. GetDirect3D hands out a reference, which is released before returning.
bool format_supported(IDirect3DDevice9* dev, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT f) {
  IDirect3D9* d3d = nullptr;
  if (FAILED(dev->GetDirect3D(&d3d))) return false;
  D3DDEVICE_CREATION_PARAMETERS cp;
  dev->GetCreationParameters(&cp);
  D3DDISPLAYMODE mode;
  // Without a readable display mode the query still needs an adapter format, so a common 32-bit
  // one stands in.
  if (FAILED(d3d->GetAdapterDisplayMode(cp.AdapterOrdinal, &mode))) mode.Format = D3DFMT_X8R8G8B8;
  bool ok = SUCCEEDED(d3d->CheckDeviceFormat(cp.AdapterOrdinal, cp.DeviceType, mode.Format,
                                             usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL), type, f));
  d3d->Release();
  return ok;
}

// The nearest format the device takes in place of an unsupported one.
D3DFORMAT substitute(D3DFORMAT f) {
  // Null for a format missing from the table. The default case then picks the format with alpha,
  // so that no channel is lost.
  const FormatInfo* i = format_info(f);
  switch (f) {
    case D3DFMT_R8G8B8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_X4R4G4B4:
      return D3DFMT_X8R8G8B8;
    default:
      return (i && !i->has_alpha) ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
  }
}

// Turns requested texture parameters into ones the device takes; the create functions and the file
// loaders all pass through here. `w`, `h`, `levels` and `format` are read and written in place,
// and each may be null. The format is settled first, so an unsupported one fails before anything
// has been written back.
HRESULT check_requirements(IDirect3DDevice9* dev, UINT* w, UINT* h, UINT* levels, DWORD usage, D3DFORMAT* format,
                           D3DRESOURCETYPE type) {
  if (!dev) return D3DERR_INVALIDCALL;
  D3DCAPS9 caps;
  dev->GetDeviceCaps(&caps);
  D3DFORMAT f = format ? *format : D3DFMT_A8R8G8B8;
  if (f == D3DFMT_UNKNOWN || f == D3DFMT_FROM_FILE) f = D3DFMT_A8R8G8B8;
  // One substitution is tried. If the device refuses that as well, there is nothing to fall back
  // on.
  if (!format_supported(dev, usage, type, f)) {
    D3DFORMAT s = substitute(f);
    if (!format_supported(dev, usage, type, s)) return D3DERR_NOTAVAILABLE;
    f = s;
  }
  if (format) *format = f;
  // A cube's edge comes in `w` alone.
  UINT ww = w ? *w : 256, hh = h ? *h : (type == D3DRTYPE_CUBETEXTURE ? ww : 256);
  // Zero and the default markers mean "no size given" and become 256. This has to precede the
  // clamp below, because the markers are huge values that would otherwise turn into the device
  // maximum.
  if (ww == 0 || ww == D3DX_DEFAULT || ww == D3DX_DEFAULT_NONPOW2) ww = 256;
  if (hh == 0 || hh == D3DX_DEFAULT || hh == D3DX_DEFAULT_NONPOW2) hh = 256;
  ww = std::min<UINT>(ww, caps.MaxTextureWidth);
  hh = std::min<UINT>(hh, caps.MaxTextureHeight);
  // Cube faces are square, so both edges take the larger value.
  if (type == D3DRTYPE_CUBETEXTURE) ww = hh = std::max(ww, hh);
  if (w) *w = ww;
  if (h) *h = hh;
  if (levels) {
    // Counted from the adjusted size, not the requested one. Zero, the default marker and anything
    // above the full chain all become the full chain.
    UINT full = plat::gfx::full_mip_count(ww, hh);
    if (*levels == 0 || *levels == D3DX_DEFAULT || *levels > full) *levels = full;
  }
  return D3D_OK;
}

// Halves an R, G, B, A image.
std::vector<u8> downsample(const std::vector<u8>& src, u32 w, u32 h) {
  // A side of 1 stays 1, so a 4x1 image becomes 2x1 and not 2x0.
  u32 nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
  std::vector<u8> out(size_t(nw) * nh * 4);
  for (u32 y = 0; y < nh; ++y)
    for (u32 x = 0; x < nw; ++x)
      for (u32 c = 0; c < 4; ++c) {
        // The clamp matters when a side is 1: both samples then read column 0 instead of running
        // past the row. With an odd width of 5, output column 1 reads columns 2 and 3, and column
        // 4 is not used.
        u32 x0 = std::min(x * 2, w - 1), x1 = std::min(x * 2 + 1, w - 1);
        u32 y0 = std::min(y * 2, h - 1), y1 = std::min(y * 2 + 1, h - 1);
        u32 s = src[(size_t(y0) * w + x0) * 4 + c] + src[(size_t(y0) * w + x1) * 4 + c] +
                src[(size_t(y1) * w + x0) * 4 + c] + src[(size_t(y1) * w + x1) * 4 + c];
        // Adding 2 rounds to nearest: a sum of 10 gives 3, where plain division would give 2.
        out[(size_t(y) * nw + x) * 4 + c] = u8((s + 2) / 4);
      }
  return out;
}

// Nearest-texel scaling of an R, G, B, A image.
std::vector<u8> resize(const std::vector<u8>& src, u32 w, u32 h, u32 nw, u32 nh) {
  std::vector<u8> out(size_t(nw) * nh * 4);
  for (u32 y = 0; y < nh; ++y)
    for (u32 x = 0; x < nw; ++x)
      std::memcpy(&out[(size_t(y) * nw + x) * 4], &src[(size_t(y * h / nh) * w + x * w / nw) * 4], 4);
  return out;
}

// The levels of one face in format `f`, `levels` of them, `w` x `h` at the top.
bool build_levels(const Image& img, u32 face, D3DFORMAT f, u32 w, u32 h, u32& levels, D3DCOLOR color_key,
                  std::vector<std::vector<u8>>& out) {
  out.clear();
  // When nothing has to change, the file's own levels are copied byte for byte, which avoids a
  // lossy round trip. A colour key rules this out because it edits texels.
  bool same = f == img.format && w == img.width && h == img.height && color_key == 0;
  if (same) {
    for (u32 l = 0; l < levels && l < img.levels; ++l) out.push_back(img.level(face, l));
    // Fewer levels in the file than requested: the copied ones stay in `out`, and the code below
    // adds only the missing ones.
    if (out.size() == levels) return true;
  }
  // Through 8-bit R, G, B, A: conversion, colour key, scaling, new levels.
  std::vector<u8> rgba(size_t(img.width) * img.height * 4);
  if (!plat::gfx::pixels_to_rgba8(img.format, img.level(face, 0).data(), img.width * img.height, rgba.data())) {
    // The format cannot be decoded, so no further levels can be made, but the copied ones are
    // usable. `levels` is lowered to tell the caller how many there are.
    if (same) {
      levels = u32(out.size());  // keep what the file has
      return true;
    }
    return false;
  }
  if (color_key) {
    // D3DCOLOR packs alpha, red, green, blue from the top byte down, while the pixels are stored
    // as R, G, B, A. A key of 0xFF00FF00 becomes {0, 255, 0, 255}. Alpha takes part in the match,
    // and matching texels become transparent black. This runs before any filtering, since averaged
    // texels would no longer equal the key.
    u8 k[4] = {u8(color_key >> 16), u8(color_key >> 8), u8(color_key), u8(color_key >> 24)};
    for (size_t i = 0; i < rgba.size(); i += 4)
      if (std::memcmp(&rgba[i], k, 4) == 0) std::memset(&rgba[i], 0, 4);
  }
  if (w != img.width || h != img.height) rgba = resize(rgba, img.width, img.height, w, h);
  u32 cw = w, ch = h;
  for (u32 l = 0; l < levels; ++l) {
    // Levels already copied from the file are not encoded again, but the loop still downsamples
    // past them to reach the first missing one.
    if (l >= out.size()) {
      std::vector<u8> px(plat::gfx::format_level_size(f, cw, ch));
      if (!plat::gfx::rgba8_to_pixels(f, rgba.data(), cw * ch, px.data())) return false;
      out.push_back(std::move(px));
    }
    // Skipped after the last level, whose smaller successor would not be used.
    if (l + 1 < levels) {
      rgba = downsample(rgba, cw, ch);
      cw = std::max(1u, cw / 2), ch = std::max(1u, ch / 2);
    }
  }
  return true;
}

// Copies one level into a texture or a cube face. Exactly one of `t` and `c` is non-null and
// selects the target; `face` matters only for a cube. `px` must be tightly packed in format `f`,
// as build_levels leaves it.
HRESULT fill_level(IDirect3DTexture9* t, IDirect3DCubeTexture9* c, u32 face, u32 level, D3DFORMAT f, u32 w, u32 h,
                   const std::vector<u8>& px) {
  D3DLOCKED_RECT lr;
  HRESULT hr = t ? t->LockRect(level, &lr, nullptr, 0) : c->LockRect(D3DCUBEMAP_FACES(face), level, &lr, nullptr, 0);
  if (FAILED(hr)) return hr;
  // Row count and row size come from the format, because in a block-compressed format one row of
  // data covers several texel rows.
  u32 pitch = plat::gfx::format_pitch(f, w), rows = plat::gfx::format_rows(f, h);
  // Copied row by row because the locked pitch is the driver's choice and may be wider than the
  // packed row.
  for (u32 y = 0; y < rows; ++y)
    std::memcpy(static_cast<u8*>(lr.pBits) + size_t(y) * u32(lr.Pitch), px.data() + size_t(y) * pitch, pitch);
  return t ? t->UnlockRect(level) : c->UnlockRect(D3DCUBEMAP_FACES(face), level);
}

// Common path of all the file loaders: decode the image, settle size, format and level count with
// check_requirements, build every face in memory, then create the texture and fill it. The device
// object is created last, so a decoding or conversion failure leaves nothing to release. `cube`
// decides which of `tex_out` and `cube_out` is written; the other may be null.
HRESULT texture_from_memory(IDirect3DDevice9* dev, const void* data, UINT size, UINT width, UINT height, UINT levels,
                            DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR color_key, D3DXIMAGE_INFO* info,
                            bool cube, IDirect3DTexture9** tex_out, IDirect3DCubeTexture9** cube_out) {
  if (!dev || !data || size == 0) return D3DERR_INVALIDCALL;
  Image img;
  std::string err;
  if (!plat::image::load_image(static_cast<const u8*>(data), size, img, err)) return D3DXERR_INVALIDDATA;
  // A flat image is not spread over a cube; the file must hold all six faces.
  if (cube && img.faces != 6) return D3DXERR_INVALIDDATA;
  // Describes the file, not the texture that results, and is filled in even if a later step fails.
  if (info) {
    info->Width = img.width;
    info->Height = img.height;
    info->Depth = 1;
    info->MipLevels = img.levels;
    info->Format = img.format;
    info->ResourceType = img.faces == 6 ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    info->ImageFileFormat = D3DXIMAGE_FILEFORMAT(int(img.file_format));
  }
  // Any of these markers, or zero, means the size stored in the file.
  auto from_file = [](UINT v) {
    return v == 0 || v == D3DX_DEFAULT || v == D3DX_DEFAULT_NONPOW2 || v == D3DX_FROM_FILE;
  };
  UINT w = from_file(width) ? img.width : width;
  UINT h = from_file(height) ? img.height : height;
  if (cube) h = w;
  D3DFORMAT f = (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) ? img.format : format;
  // Only D3DX_FROM_FILE keeps the file's level count. Zero and D3DX_DEFAULT go on to
  // check_requirements, which turns them into a full chain.
  UINT lv = levels == D3DX_FROM_FILE ? img.levels : levels;
  HRESULT hr = check_requirements(dev, &w, &h, &lv, usage, &f, cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE);
  if (FAILED(hr)) return hr;
  // Compressed data cannot be scaled or given new levels here.
  if (plat::gfx::is_compressed(img.format) && (w != img.width || h != img.height)) {
    // Goes back to the file's size, overriding both the caller's request and the adjusted one.
    w = img.width, h = img.height;
  }
  std::vector<std::vector<std::vector<u8>>> faces(cube ? 6 : 1);
  u32 final_levels = lv;
  for (u32 face = 0; face < faces.size(); ++face) {
    // A fresh copy for each face, because build_levels may lower it.
    u32 l = lv;
    if (!build_levels(img, face, f, w, h, l, color_key, faces[face])) return D3DXERR_INVALIDDATA;
    // All faces of a cube share one level count, so the face with the fewest levels decides.
    final_levels = std::min(final_levels, l);
  }
  if (cube) {
    IDirect3DCubeTexture9* c = nullptr;
    hr = dev->CreateCubeTexture(w, final_levels, usage, f, pool, &c, nullptr);
    if (FAILED(hr)) return hr;
    for (u32 face = 0; face < 6; ++face)
      for (u32 l = 0; l < final_levels; ++l)
        fill_level(nullptr, c, face, l, f, plat::gfx::mip_size(w, l), plat::gfx::mip_size(w, l), faces[face][l]);
    *cube_out = c;
  } else {
    IDirect3DTexture9* t = nullptr;
    hr = dev->CreateTexture(w, h, final_levels, usage, f, pool, &t, nullptr);
    if (FAILED(hr)) return hr;
    for (u32 l = 0; l < final_levels; ++l)
      fill_level(t, nullptr, 0, l, f, plat::gfx::mip_size(w, l), plat::gfx::mip_size(h, l), faces[0][l]);
    *tex_out = t;
  }
  return D3D_OK;
}

// An empty file counts as a failure, as do a null name and a read error, so callers can rely on at
// least one byte.
bool read_file(const char* name, std::vector<u8>& data) {
  return name && plat::read_whole_file(name, data) && !data.empty();
}

}  // namespace

// The pool is accepted to match the D3DX signature but has no influence on the result.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* dev, UINT* w, UINT* h, UINT* levels, DWORD usage,
                                     D3DFORMAT* format, D3DPOOL) {
  return check_requirements(dev, w, h, levels, usage, format, D3DRTYPE_TEXTURE);
}

// Passes no height, which makes check_requirements derive both edges from `size`.
HRESULT D3DXCheckCubeTextureRequirements(IDirect3DDevice9* dev, UINT* size, UINT* levels, DWORD usage,
                                         D3DFORMAT* format, D3DPOOL) {
  return check_requirements(dev, size, nullptr, levels, usage, format, D3DRTYPE_CUBETEXTURE);
}

// The parameters are local copies that check_requirements adjusts in place, so the texture may end
// up with another size, level count or format than was asked for.
HRESULT D3DXCreateTexture(IDirect3DDevice9* dev, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** out) {
  if (!dev || !out) return D3DERR_INVALIDCALL;
  HRESULT hr = check_requirements(dev, &w, &h, &levels, usage, &format, D3DRTYPE_TEXTURE);
  if (FAILED(hr)) return hr;
  return dev->CreateTexture(w, h, levels, usage, format, pool, out, nullptr);
}

// Same path as D3DXCreateTexture, with a single edge length for all faces.
HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* dev, UINT size, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture9** out) {
  if (!dev || !out) return D3DERR_INVALIDCALL;
  HRESULT hr = check_requirements(dev, &size, nullptr, &levels, usage, &format, D3DRTYPE_CUBETEXTURE);
  if (FAILED(hr)) return hr;
  return dev->CreateCubeTexture(size, levels, usage, format, pool, out, nullptr);
}

// Decodes the whole image to fill in `info`, so it costs about as much as the decoding step of a
// load. No device is needed.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  if (!data || !info) return D3DERR_INVALIDCALL;
  Image img;
  std::string err;
  if (!plat::image::load_image(static_cast<const u8*>(data), size, img, err)) return D3DXERR_INVALIDDATA;
  info->Width = img.width;
  info->Height = img.height;
  info->Depth = 1;
  info->MipLevels = img.levels;
  info->Format = img.format;
  info->ResourceType = img.faces == 6 ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
  info->ImageFileFormat = D3DXIMAGE_FILEFORMAT(int(img.file_format));
  return D3D_OK;
}

// A file that cannot be read gives D3DERR_NOTAVAILABLE, while one that reads but does not decode
// gives D3DXERR_INVALIDDATA.
HRESULT D3DXGetImageInfoFromFileA(const char* file, D3DXIMAGE_INFO* info) {
  std::vector<u8> data;
  if (!read_file(file, data)) return D3DERR_NOTAVAILABLE;
  return D3DXGetImageInfoFromFileInMemory(data.data(), UINT(data.size()), info);
}

// The two unnamed DWORDs are the filter arguments and have no effect: scaling is nearest-texel and
// new levels use the box filter. The palette is not filled in either. `*out` is null after any
// failure.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* dev, const void* data, UINT size, UINT w, UINT h,
                                            UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD, DWORD,
                                            D3DCOLOR color_key, D3DXIMAGE_INFO* info, PALETTEENTRY*,
                                            IDirect3DTexture9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  return texture_from_memory(dev, data, size, w, h, levels, usage, format, pool, color_key, info, false, out, nullptr);
}

// Defaults: the file's size and format, a full mip chain, the managed pool and no colour key.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* dev, const void* data, UINT size, IDirect3DTexture9** out) {
  return D3DXCreateTextureFromFileInMemoryEx(dev, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                             nullptr, out);
}

// Reads the file into memory and continues in the in-memory version. The bytes are needed only
// during the call, so the local vector can own them.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* dev, const char* file, UINT w, UINT h, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mip_filter, D3DCOLOR color_key,
                                     D3DXIMAGE_INFO* info, PALETTEENTRY* palette, IDirect3DTexture9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  std::vector<u8> data;
  if (!read_file(file, data)) return D3DERR_NOTAVAILABLE;
  return D3DXCreateTextureFromFileInMemoryEx(dev, data.data(), UINT(data.size()), w, h, levels, usage, format, pool,
                                             filter, mip_filter, color_key, info, palette, out);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* dev, const char* file, IDirect3DTexture9** out) {
  return D3DXCreateTextureFromFileExA(dev, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, out);
}

// One edge length serves as both width and height. The data must decode to six faces, otherwise
// the call fails with D3DXERR_INVALIDDATA.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* dev, const void* data, UINT size, UINT edge,
                                                UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD, DWORD,
                                                D3DCOLOR color_key, D3DXIMAGE_INFO* info, PALETTEENTRY*,
                                                IDirect3DCubeTexture9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  return texture_from_memory(dev, data, size, edge, edge, levels, usage, format, pool, color_key, info, true, nullptr,
                             out);
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* dev, const void* data, UINT size,
                                              IDirect3DCubeTexture9** out) {
  return D3DXCreateCubeTextureFromFileInMemoryEx(dev, data, size, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, out);
}

// Cube counterpart of D3DXCreateTextureFromFileExA, with the same error codes: D3DERR_NOTAVAILABLE
// for an unreadable file and D3DXERR_INVALIDDATA for undecodable content.
HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice9* dev, const char* file, UINT size, UINT levels, DWORD usage,
                                         D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mip_filter,
                                         D3DCOLOR color_key, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                         IDirect3DCubeTexture9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  std::vector<u8> data;
  if (!read_file(file, data)) return D3DERR_NOTAVAILABLE;
  return D3DXCreateCubeTextureFromFileInMemoryEx(dev, data.data(), UINT(data.size()), size, levels, usage, format, pool,
                                                 filter, mip_filter, color_key, info, palette, out);
}

HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice9* dev, const char* file, IDirect3DCubeTexture9** out) {
  return D3DXCreateCubeTextureFromFileExA(dev, file, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                          D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, out);
}

// ---- saving ------------------------------------------------------------------

namespace {

// Reads a surface (or a rectangle of it) into `img` in its own format.
HRESULT surface_image(IDirect3DSurface9* s, const RECT* rect, Image& img) {
  D3DSURFACE_DESC d;
  if (FAILED(s->GetDesc(&d))) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, i32(d.Width), i32(d.Height)};
  // The rectangle must lie inside the surface and contain at least one pixel; right and bottom are
  // exclusive.
  if (r.left < 0 || r.top < 0 || r.right > i32(d.Width) || r.bottom > i32(d.Height) || r.left >= r.right ||
      r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  // Compressed surfaces are stored in blocks, so pixel offsets do not apply and only whole-surface
  // reads are accepted.
  if (plat::gfx::is_compressed(d.Format) && rect) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT lr;
  // Locks the whole surface even for a rectangle; the offset is worked out by hand in the copy
  // below.
  HRESULT hr = s->LockRect(&lr, nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  u32 w = u32(r.right - r.left), h = u32(r.bottom - r.top);
  const FormatInfo* fi = format_info(d.Format);
  img = Image();
  img.format = d.Format;
  img.width = w;
  img.height = h;
  u32 pitch = plat::gfx::format_pitch(d.Format, w), rows = plat::gfx::format_rows(d.Format, h);
  // One entry, for one face and one level. Rows are packed without the padding that the surface
  // pitch may contain.
  img.data.assign(1, std::vector<u8>(size_t(pitch) * rows));
  // Bytes to skip at the start of each row: left = 8 at 4 bytes per pixel skips 32. Block formats
  // start at 0, as no rectangle gets this far with them.
  u32 x_off = fi->block_bytes ? 0 : u32(r.left) * fi->bytes_per_pixel;
  for (u32 y = 0; y < rows; ++y)
    std::memcpy(&img.data[0][size_t(y) * pitch],
                static_cast<u8*>(lr.pBits) + size_t(y + u32(fi->block_bytes ? 0 : r.top)) * u32(lr.Pitch) + x_off,
                pitch);
  s->UnlockRect();
  return D3D_OK;
}

// Goes through 8-bit R, G, B, A and writes 24-bit colour, so alpha is lost. A format that cannot
// be converted fails before the file is touched.
HRESULT write_bmp(const char* file, const Image& img) {
  std::vector<u8> rgba(size_t(img.width) * img.height * 4);
  if (!plat::gfx::pixels_to_rgba8(img.format, img.data[0].data(), img.width * img.height, rgba.data()))
    return D3DERR_INVALIDCALL;
  std::vector<u8> bmp = plat::image::encode_bmp24(img.width, img.height, rgba.data());
  return plat::write_file_atomic(file, bmp.data(), bmp.size()) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Expands a 16-bit float by moving its bit fields into 32-bit positions. The exponent bias changes
// from 15 to 127: 0x3C00 has exponent 15, which becomes 127, giving 1.0.
float half_to_float(u16 h) {
  const u32 sign = u32(h >> 15) << 31, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
  u32 bits;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {  // subnormal: normalise
      // A subnormal has no implicit leading one, so the mantissa is shifted until bit 10 is set,
      // lowering the exponent at each step. 0x0200 needs one shift, taking the exponent from 113
      // to 112, which is 2^-15.
      u32 e = 127 - 15 + 1, m = mantissa;
      while (!(m & 0x400)) m <<= 1, --e;
      bits = sign | (e << 23) | ((m & 0x3FF) << 13);
    }
  } else if (exponent == 31) {
    // Exponent 31 marks infinity or NaN and maps to the all-ones exponent; a nonzero mantissa
    // stays nonzero, so NaN remains NaN.
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else {
    bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Red, green and blue of every pixel as floats; false for a format
// without a reading here.
bool pixels_to_rgb_float(const Image& img, std::vector<float>& out) {
  const u32 n = img.width * img.height;
  const u8* p = img.data[0].data();
  // Starting from zero means formats with one or two channels leave the missing colours at 0.
  out.assign(size_t(n) * 3, 0.0f);
  // Copied bytewise because the pixel data has no guaranteed float alignment. The index counts
  // floats, not pixels.
  auto f32 = [&](u32 i) {
    float v;
    std::memcpy(&v, p + size_t(i) * 4, 4);
    return v;
  };
  auto f16 = [&](u32 i) { return half_to_float(u16(p[size_t(i) * 2] | (p[size_t(i) * 2 + 1] << 8))); };
  for (u32 i = 0; i < n; ++i) {
    float* o = &out[size_t(i) * 3];
    switch (img.format) {
      case D3DFMT_A32B32G32R32F:
        o[0] = f32(i * 4), o[1] = f32(i * 4 + 1), o[2] = f32(i * 4 + 2);
        break;
      case D3DFMT_A16B16G16R16F:
        o[0] = f16(i * 4), o[1] = f16(i * 4 + 1), o[2] = f16(i * 4 + 2);
        break;
      case D3DFMT_G32R32F:
        o[0] = f32(i * 2), o[1] = f32(i * 2 + 1);
        break;
      case D3DFMT_G16R16F:
        o[0] = f16(i * 2), o[1] = f16(i * 2 + 1);
        break;
      case D3DFMT_R32F:
        o[0] = f32(i);
        break;
      case D3DFMT_R16F:
        o[0] = f16(i);
        break;
      // Other uncompressed formats are converted one pixel at a time and scaled from 0..255 to
      // 0..1. Block formats are refused, as a single pixel has no byte address of its own.
      default: {
        u8 rgba[4];
        const FormatInfo* fi = format_info(img.format);
        if (!fi || fi->block_bytes ||
            !plat::gfx::pixels_to_rgba8(img.format, p + size_t(i) * fi->bytes_per_pixel, 1, rgba))
          return false;
        o[0] = rgba[0] / 255.0f, o[1] = rgba[1] / 255.0f, o[2] = rgba[2] / 255.0f;
        break;
      }
    }
  }
  return true;
}

// Radiance RGBE with flat (not run-length coded) scanlines, top row first.
HRESULT write_hdr(const char* file, const Image& img) {
  std::vector<float> rgb;
  if (!pixels_to_rgb_float(img, rgb)) return D3DERR_INVALIDCALL;
  char head[96];
  const int n =
      std::snprintf(head, sizeof head, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %u +X %u\n", img.height, img.width);
  std::vector<u8> out(head, head + n);
  out.reserve(out.size() + rgb.size() / 3 * 4);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    // RGBE has no sign, so negative channels are raised to 0.
    const float r = std::max(rgb[i], 0.0f), g = std::max(rgb[i + 1], 0.0f), b = std::max(rgb[i + 2], 0.0f);
    const float v = std::max({r, g, b});
    u8 e[4] = {0, 0, 0, 0};
    // Black, tiny and non-finite pixels keep four zero bytes, the RGBE code for black. The lower
    // bound also keeps the division by `v` away from zero.
    if (v >= 1e-32f && std::isfinite(v)) {
      int exponent;
      // frexp splits `v` into a fraction in [0.5, 1) and a power of two; all three channels share
      // that power. For v = 1.0 the fraction is 0.5 and the exponent 1, so the scale is 128 and
      // the stored bytes are 128 and 129.
      const float scale = std::frexp(v, &exponent) * 256.0f / v;
      e[0] = u8(std::min(r * scale, 255.0f)), e[1] = u8(std::min(g * scale, 255.0f));
      e[2] = u8(std::min(b * scale, 255.0f)), e[3] = u8(exponent + 128);
    }
    out.insert(out.end(), e, e + 4);
  }
  return plat::write_file_atomic(file, out.data(), out.size()) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT write_dds(const char* file, const Image& img) {
  std::vector<u8> dds = plat::image::encode_dds(img);
  return plat::write_file_atomic(file, dds.data(), dds.size()) ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace

// Writes one surface, or a rectangle of it, as BMP or DDS. Other file formats are refused before
// the surface is locked.
HRESULT D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY*, const RECT* rect) {
  if (!file || !surface) return D3DERR_INVALIDCALL;
  if (format != D3DXIFF_BMP && format != D3DXIFF_DDS) return D3DERR_INVALIDCALL;
  Image img;
  HRESULT hr = surface_image(surface, rect, img);
  if (FAILED(hr)) return hr;
  return format == D3DXIFF_BMP ? write_bmp(file, img) : write_dds(file, img);
}

// Gathers the needed surfaces into one Image and passes it to the writer for the format. Only DDS
// takes the whole texture; any surface that cannot be read aborts the save before a file is
// written.
HRESULT D3DXSaveTextureToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture9* texture,
                               const PALETTEENTRY*) {
  if (!file || !texture) return D3DERR_INVALIDCALL;
  if (format != D3DXIFF_BMP && format != D3DXIFF_DDS && format != D3DXIFF_HDR) return D3DERR_INVALIDCALL;
  bool cube = texture->GetType() == D3DRTYPE_CUBETEXTURE;
  // BMP and Radiance files take the first level of the first face.
  u32 faces = cube ? 6 : 1, levels = format == D3DXIFF_DDS ? texture->GetLevelCount() : 1;
  Image all;
  for (u32 f = 0; f < faces && (format == D3DXIFF_DDS || f == 0); ++f) {
    for (u32 l = 0; l < levels; ++l) {
      IDirect3DSurface9* s = nullptr;
      HRESULT hr = cube ? static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(D3DCUBEMAP_FACES(f), l, &s)
                        : static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(l, &s);
      if (FAILED(hr)) return hr;
      Image one;
      hr = surface_image(s, nullptr, one);
      // Released before the result is checked, so the failure return does not leak the surface.
      s->Release();
      if (FAILED(hr)) return hr;
      // The first surface read is level 0 of face 0, so the image takes its size from the top
      // level.
      if (all.data.empty()) {
        all.format = one.format;
        all.width = one.width;
        all.height = one.height;
      }
      // Order matters: all levels of face 0, then all levels of face 1, and so on. The BMP and HDR
      // writers read only entry 0.
      all.data.push_back(std::move(one.data[0]));
    }
  }
  all.levels = levels;
  all.faces = format == D3DXIFF_DDS ? faces : 1;
  if (format == D3DXIFF_HDR) return write_hdr(file, all);
  return format == D3DXIFF_BMP ? write_bmp(file, all) : write_dds(file, all);
}
