// A save's picture, its removal, its header for the list, and LZW-packed
// saves.
#include <cstring>

#include "core/lzw.h"
#include "core/prefixed_field.h"
#include "core/save_folder.h"
#include "gfx/sys3d.h"
#include "platform/file_io.h"
#include "platform/gfx/d3dx9.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "scene/view3d.h"

namespace {

// The picture is a square of 128 by 128 pixels with the view in its upper 96 rows, a 4:3 area; the
// 32 rows below are filled black.
constexpr i32 kPictureSize = 128;
constexpr i32 kPictureViewHeight = 96;
// A header read for the list: its fields, with room for stored surplus.
constexpr size_t kHeaderReadLimit = size_t(1) << 20;

// Owns one reference to a surface and releases it on each early return. GetRenderTarget adds a
// reference too, so the screen's own target is held the same way.
struct Surface {
  IDirect3DSurface9* s = nullptr;
  ~Surface() {
    if (s) s->Release();
  }
};

}  // namespace

// "SAVE\A0001.SAV" gives "SAVE\A0001.BMP"; a name without a dot just gets the ending, and an empty
// name stays empty, which save_picture refuses.
std::string GameFile::picture_name() const {
  if (!name[0]) return {};
  const char* dot = std::strrchr(name, '.');
  return std::string(name, dot ? size_t(dot - name) : std::strlen(name)) + ".BMP";
}

// The view is drawn into the corner of the current render target, not into a surface of its own: b
// keeps what the corner held, a receives the picture. The call therefore needs a device and a
// view, and touches the screen's target for a moment.
bool GameFile::save_picture(View3D* view) {
  const std::string picture = picture_name();
  IDirect3DDevice9* device = sys3d.device;
  if (picture.empty() || !view || !device) return false;
  Surface a, b, target;
  if (device->CreateRenderTarget(kPictureSize, kPictureSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &a.s,
                                 nullptr) != D3D_OK ||
      device->CreateRenderTarget(kPictureSize, kPictureSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &b.s,
                                 nullptr) != D3D_OK ||
      device->GetRenderTarget(0, &target.s) != D3D_OK)
    return false;
  const RECT corner{0, 0, kPictureSize, kPictureSize};
  // The screen's corner is kept and put back after the view drew over it.
  if (device->StretchRect(target.s, &corner, b.s, &corner, D3DTEXF_LINEAR) != D3D_OK) return false;
  const i32 x1 = view->x1, y1 = view->y1, x2 = view->x2, y2 = view->y2;
  // Viewport corners are inclusive, hence 127 and 95, while the right and bottom of a RECT are
  // exclusive, hence 128.
  view->set_viewport(nullptr, nullptr, 0, 0, kPictureSize - 1, kPictureViewHeight - 1);
  if (view->is_ready()) {
    view->pre_render();
    view->render(1);
  }
  const bool copied = device->StretchRect(target.s, &corner, a.s, &corner, D3DTEXF_LINEAR) == D3D_OK;
  // Viewport and corner are put back before the copy's result is looked at, so that a failed copy
  // also leaves the screen as it was.
  view->set_viewport(nullptr, nullptr, x1, y1, x2, y2);
  device->StretchRect(b.s, &corner, target.s, &corner, D3DTEXF_LINEAR);
  if (!copied) return false;
  // Below the view the picture is black, not what the screen held there.
  const RECT below{0, kPictureViewHeight, kPictureSize, kPictureSize};
  device->ColorFill(a.s, &below, D3DCOLOR_ARGB(255, 0, 0, 0));
  return D3DXSaveSurfaceToFileA(save_path_of(picture).c_str(), D3DXIFF_BMP, a.s, nullptr, nullptr) == D3D_OK;
}

// Two separate statements, so that a picture that does not go does not keep the file from being
// deleted. The entry stays in the list; the caller drops it.
bool GameFile::remove() {
  const bool picture_gone = plat::delete_file(save_path_of(picture_name()).c_str());
  const bool file_gone = plat::delete_file(save_path_of(name).c_str());
  return picture_gone && file_gone;
}

bool GameFile::read_info() {
  plat::FileHandle f;
  if (!name[0] || !f.open(save_path_of(name).c_str(), plat::OpenMode::read)) {
    game_file_array.record_error(save_error_text(12));
    return false;
  }
  const i64 size = f.size();
  // Reads at most 1 MiB: a 300 KB save whole, a 5 MB save its first 1,048,576 bytes. An unknown
  // size gives an empty buffer, which the header check then judges.
  std::vector<u8> head(size_t(size < 0 ? 0 : std::min<i64>(size, i64(kHeaderReadLimit))));
  if (f.read(head.data(), head.size()) != i64(head.size())) {
    game_file_array.record_error(save_error_text(12));
    return false;
  }
  // A packed save fails the magic and is not listed; the list never expands.
  ByteReader r(head.data(), head.size());
  return read_header(r);
}

bool GameFile::is_compressed() {
  plat::FileHandle f;
  if (!name[0] || !f.open(save_path_of(name).c_str(), plat::OpenMode::read)) {
    game_file_array.record_error(save_error_text(12));
    return false;
  }
  // Six bytes hold the two-byte length prefix and the four bytes of the magic.
  u8 head[6] = {};
  const i64 got = f.read(head, sizeof head);
  ByteReader r(head, size_t(got < 0 ? 0 : got));
  u32 magic = 0;
  // A file too short for the magic counts as packed. False does not prove a plain save: a file
  // that does not open also answers false, with text 12 recorded.
  return !take_prefixed_field(r, magic, true) || magic != kMagic;
}

// Two passes: the first has no output and gives the expanded size, the second fills a buffer of
// exactly that size. The image is replaced after both agree, so a failure leaves the caller's
// bytes untouched.
bool GameFile::expand(std::vector<u8>& image, size_t limit) {
  if (image.empty() || image.size() > 0xFFFFFFFFu) return false;
  // Sizes come back as i32, so the limit is held to its largest value; 256 MiB passes unchanged.
  const u32 cap = u32(std::min<size_t>(limit, 0x7FFFFFFF));
  Lzw counter;
  const i32 n = counter.expand(image.data(), u32(image.size()), nullptr, cap);
  if (n <= 0) return false;
  std::vector<u8> out(static_cast<size_t>(n));
  Lzw decoder;
  if (decoder.expand(image.data(), u32(image.size()), out.data(), u32(n)) != n) return false;
  image = std::move(out);
  return true;
}
