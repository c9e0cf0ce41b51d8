// The cursor shapes: the shape table (a dBASE table) pointing into the image
// file. An input is a u32 length, that many bytes of the table, then the
// image file; the palette is a good one.
#include <filesystem>

#include "app/mouse_cursor.h"
#include "fuzz_target.h"
#include "lib/cursor_writer.h"
#include "platform/bytes.h"

namespace {

void mouse_cursor_run(const u8* data, size_t size) {
  if (size < 4) return;
  u32 table = le::u32_at(data);
  if (table > size - 4) return;
  std::filesystem::create_directories("RESOURCE");
  kvfuzz::write_input("RESOURCE/CURSOR.RES", data + 4, table);
  kvfuzz::write_input("RESOURCE/I_CURSOR.RES", data + 4 + table, size - 4 - table);
  static bool palette = false;
  if (!palette) {
    std::vector<u8> rgb(768);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = u8(i);
    kvfuzz::Bytes pal = kvtools::make_palette_file(rgb);
    kvfuzz::write_input("RESOURCE/PAL_STD.RES", pal.data(), pal.size());
    palette = true;
  }
  struct Done {
    ~Done() { mouse_cursor.deinit(); }
  } done;
  mouse_cursor.init(0);
  for (i32 n = 1; n <= mouse_cursor.shape_count && n <= 64; ++n) {
    mouse_cursor.set_cursor(n);
    mouse_cursor.move_to(5, 7);
  }
  kvfuzz::reached();
}

void mouse_cursor_seeds(kvfuzz::Seeds& out) {
  kvtools::CursorShapeImage arrow{"ARROW", 1, 2, 4, 3, {1, 2, 3, 255, 4, 5, 255, 255, 6, 255, 255, 255}};
  kvtools::CursorShapeImage big{"BIG", 20, 30, 40, 2, std::vector<u8>(80, 7)};
  kvtools::CursorFiles files = kvtools::make_cursor_files({arrow, big});
  kvfuzz::Bytes input(4);
  le::put(input.data(), u32(files.shapes.size()));
  input.insert(input.end(), files.shapes.begin(), files.shapes.end());
  input.insert(input.end(), files.images.begin(), files.images.end());
  out.push_back({"two.cur", input});
}

const int mouse_cursor_registered = kvfuzz::add_target({"mouse_cursor", mouse_cursor_run, mouse_cursor_seeds, nullptr});

}  // namespace
