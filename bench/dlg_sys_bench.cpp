// The dialogue box of the event scripts, once a frame while it holds a
// question with three choices (typed out, the cursor over the second).
//   BM_DialogFrame: the box's input step on a frame without an event, then
//     its draw of all layers into the 2D batch (emptied each frame).
//   BM_PlainDialog: the same pictures and texts put into the batch directly:
//     the eleven frame pieces, the bar and three lamps, the question and the
//     choices as paragraphs (the lit one twice), the least the box could do.
//   BM_FieldFrame: a focused text field of 40 characters, its input step and
//     its paint of all layers.
//   BM_PlainField: the same line and caret put directly.
// The box's cost is BM_DialogFrame over BM_PlainDialog, the field's
// BM_FieldFrame over BM_PlainField.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/mouse.h"
#include "app/sys.h"
#include "core/game_set.h"
#include "gfx/texture_2d.h"
#include "lib/bmpset_source.h"
#include "lib/font_writer.h"
#include "lib/set_writer.h"
#include "mesh/plane.h"
#include "platform/font_raster.h"
#include "scene/bmp_res.h"
#include "ui/dlg_sys.h"
#include "ui/font_2d.h"
#include "ui/txt_box_2d.h"
#include "scene/view_2d.h"

#include "headless_screen.h"
#include "bench_main.h"

namespace fs = std::filesystem;

namespace {

// The pictures are put in white, the texts in black, and the caret of BM_PlainField in yellow.
constexpr ColorRGBA kWhite(255, 255, 255, 255), kBlack(0, 0, 0, 255), kYellow(255, 255, 0, 255);

// Each image line gives a name, a width and a height. BM_PlainDialog's offsets rest on these
// sizes: the left column is 16 wide, the right one 24, the top row 32 high and the bottom row 24.
// Change a size here and the piece table there must follow.
constexpr const char* kSetSource = R"(
image topL 16 32
  fill 200 0 0
image top1 4 32
  fill 200 0 0
image top2 32 32
  fill 200 0 0
image top3 4 32
  fill 200 0 0
image topR 24 32
  fill 200 0 0
image L 16 4
  fill 200 0 0
image middle1 4 4
  fill 200 0 0
image R 24 4
  fill 200 0 0
image botL 16 24
  fill 200 0 0
image bot 4 24
  fill 200 0 0
image botR 24 24
  fill 200 0 0
image selecbar 4 4
  fill 200 0 0
image light_r 10 10
  fill 200 0 0
image light_y 10 10
  fill 200 0 0
image arrdn_up 16 16
  fill 200 0 0
)";

const char* const kQuestion =
    "The inspector wants to see the kitchen before the lunch service starts. What do you tell him?";
const char* const kChoices[3] = {"Show him round at once.", "Ask him to come back after lunch.",
                                 "Offer him a table first."};

// Rasterises a grid of glyphs from the named system font, copies it into a new texture and sets up
// the font with the same name and the layout's cell sizes. Without a layout or a font file it
// returns quietly and the font stays as it was; setup() notices through the loaded flags.
void load_font(Font2D& font, const char* global, const char* name, int size) {
  const kvtools::FontGridLayout* layout = kvtools::game_font_layout(global);
  const std::string ttf = plat::FontRaster::find_named("DejaVuSans");
  if (!layout || ttf.empty()) return;
  const kvtools::FontGridImage img = kvtools::rasterise_font_grid(name, ttf, size, {}, *layout);
  Texture2D* tex = texture_manager.new_texture2d();
  tex->create(img.width, img.height, 1, 11, 1);
  D3DLOCKED_RECT lr;
  tex->texture->LockRect(0, &lr, nullptr, 0);
  for (u32 y = 0; y < img.height; ++y)
    for (u32 x = 0; x < img.width; ++x) {
      const u8* p = &img.rgba[(size_t(y) * img.width + x) * 4];
      // The image holds bytes in the order R, G, B, A, while the texture takes one 32-bit word
      // with alpha on top: 10, 20, 30, 40 becomes 0x280A141E. Pitch is in bytes, hence the
      // division by 4 to step in words; it may exceed the image width, so rows are not indexed by
      // width.
      static_cast<u32*>(lr.pBits)[size_t(y) * u32(lr.Pitch) / 4 + x] =
          u32(p[3]) << 24 | u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
    }
  tex->texture->UnlockRect(0);
  tex->set_name(name);
  font.init(name, i16(layout->cell_width), i16(layout->cell_height), i16(layout->cells_per_row),
            u16(layout->first_code), u16(layout->last_code), i16(layout->gap), 1, 0);
}

// What the four benchmarks share. ok stays false unless everything was built, and each benchmark
// must test it before touching the dialogue or the field.
struct Setup {
  bool ok = false;
  i32 entry = 0;
  TxtBox2D field;
};

Setup& setup() {
  static Setup s;
  // Runs once per process, and a failure is remembered rather than tried again, so each benchmark
  // then skips.
  static const bool done = [] {
    if (!start_headless_screen()) return false;
    // The process number keeps two runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("kv-dlg-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "RESOURCE");
    if (chdir(dir.c_str()) != 0) return false;
    const kvtools::BmpSetBuild b = kvtools::compile_bmpset("DLGSYS", kSetSource);
    const kvtools::Bytes package =
        kvtools::make_set("INTERFAC", "bench", {{"DLGSYS", kvtools::make_dbf(kvtools::make_bmpset_table(b.rows))}});
    // The stream is a temporary, so the package is flushed and closed at the end of this
    // statement, before game_set.init() runs.
    std::ofstream(dir / "RESOURCE/INTERFAC.SET", std::ios::binary)
        .write(reinterpret_cast<const char*>(package.data()), std::streamsize(package.size()));
    game_set.init();
    dialog_system_res.load("DLGSYS");
    Texture2D* atlas = texture_manager.new_texture2d();
    atlas->create(b.atlas.width, b.atlas.height, 1, 11, 1);
    atlas->set_name("DLGSYS");
    load_font(font_verdana_12, "font_verdana_12", "bench_v12", 12);
    load_font(font_verdana_10_bold, "font_verdana_10_bold", "bench_v10b", 10);
    view_2d.init();
    // load_font reports nothing itself, so a missing font shows up only here.
    return dialog_system_res.size() > 0 && font_verdana_12.loaded && font_verdana_10_bold.loaded &&
           view_2d.can_render();
  }();
  // Entered on the first call only, since ok is set at its end.
  if (done && !s.ok) {
    dialog_system.init();
    s.entry = dialog_system.add_dialog(0, kQuestion);
    for (const char* c : kChoices) dialog_system.add_choice(s.entry, c, 1);
    sys.elapsed_ms = 16;
    // This first frame is drawn outside the timing and thrown away, so the measured loops start
    // with an empty batch.
    dialog_system.draw(7);
    view_2d.clear_batch();
    // The position 100, 100 and the limit 500 are repeated in BM_PlainField, which has to put the
    // same line in the same place.
    s.field.create(100, 100, 500, "The Golden Spoon on Harbour Street, 1988", 60, &font_verdana_12, kBlack, 1, 2, 0, 1,
                   0);
    s.field.set_focus();
    s.ok = true;
  }
  return s;
}

// The cursor over the second choice, no event.
void quiet_frame() {
  // Call only once setup() has succeeded, as the entry is dereferenced unchecked. Choices count
  // from 1, so this is the middle one, the one BM_PlainDialog draws as lit.
  const DlgEntry& c = *dialog_system.entry(setup().entry)->choice(2);
  // A choice's position is relative to the box, so the box's own corner is added; the extra 20 and
  // 2 move the point inside the text's area.
  mouse.x = dialog_system.x + c.x + 20;
  mouse.y = dialog_system.y + c.y + 2;
  mouse.mouse_event = 0;
  mouse.key_code = mouse.key_char = 0;
  mouse.repeat_code = 0;
}

void BM_DialogFrame(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device or fonts");
  quiet_frame();
  i32 quads = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dialog_system.detect(0));
    dialog_system.draw(7);
    // A quad is four vertices, so 60 vertices count as 15 quads. It must be read before the batch
    // is emptied; the last frame's figure is reported, to be compared with BM_PlainDialog's.
    quads = view_2d.batch()->vertex_count / 4;
    view_2d.clear_batch();
  }
  state.counters["quads"] = double(quads);
}
BENCHMARK(BM_DialogFrame);

// Takes positions, sizes and texts from the box that setup() built, so both benchmarks draw to the
// same geometry, but runs no input step.
void BM_PlainDialog(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device or fonts");
  quiet_frame();
  const DlgSys& d = dialog_system;
  const DlgEntry& e = *d.entry(s.entry);
  const BmpRes* set = &dialog_system_res;
  // Right and bottom edges are inclusive. With x = 100 and w = 300, r is 399: the 24-wide right
  // column starts at r - 23 = 376 and the stretched piece before it ends at r - 24 = 375, leaving
  // no gap or overlap.
  const i16 x = d.x, y = d.y, r = i16(d.x + d.w - 1), b = i16(d.y + d.h - 1);
  i32 quads = 0;
  for (auto _ : state) {
    // Left, top, right and bottom of each piece, in the order of names below; -1 stands where no
    // far edge is given, as for the corners, which keep their own size.
    const i16 pieces[11][4] = {{x, y, -1, -1},
                               {i16(x + 16), y, i16(x + 16), -1},
                               {i16(x + 16), y, -1, -1},
                               {i16(x + 48), y, i16(r - 24), -1},
                               {i16(r - 23), y, -1, -1},
                               {x, i16(y + 32), -1, i16(b - 24)},
                               {i16(x + 16), i16(y + 32), i16(r - 24), i16(b - 24)},
                               {i16(r - 23), i16(y + 32), -1, i16(b - 24)},
                               {x, i16(b - 23), -1, -1},
                               {i16(x + 16), i16(b - 23), i16(r - 24), -1},
                               {i16(r - 23), i16(b - 23), -1, -1}};
    const char* names[11] = {"topL", "top1", "top2", "top3", "topR", "L", "middle1", "R", "botL", "bot", "botR"};
    for (int i = 0; i < 11; ++i)
      view_2d.put_bitmap(pieces[i][0], pieces[i][1], names[i], set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, pieces[i][2],
                         pieces[i][3]);
    font_verdana_12.put_paragraph(i16(x + e.x), i16(y + e.y), i16(x + e.x + e.w - 1), i16(y + e.y + e.h - 1), e.text,
                                  kBlack, 4, 1, 1, 1, 2, 0, 1.0f, 1.0f, 1, 400);
    for (int k = 1; k <= 3; ++k) {
      const DlgEntry& c = *e.choice(k);
      const i16 cx1 = i16(x + c.x), cy1 = i16(y + c.y), cx2 = i16(cx1 + c.w - 1), cy2 = i16(cy1 + c.h - 1);
      // The bar goes into the batch before the lit choice's text, so that the text comes out on
      // top.
      if (k == 2)
        view_2d.put_bitmap(i16(cx1 - 2), cy1, "selecbar", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, cx2, i16(cy2 + 4));
      view_2d.put_bitmap(i16(cx1 - 15), i16(cy1 + 2), k == 2 ? "light_r" : "light_y", set, kWhite);
      for (int twice = 0; twice < (k == 2 ? 2 : 1); ++twice)
        font_verdana_12.put_paragraph(cx1, cy1, cx2, cy2, c.text, kBlack, 4, 1, 1, 1, 2, 0, 1.0f, 1.0f, 1, 400);
    }
    quads = view_2d.batch()->vertex_count / 4;
    view_2d.clear_batch();
  }
  state.counters["quads"] = double(quads);
}
BENCHMARK(BM_PlainDialog);

void BM_FieldFrame(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device or fonts");
  quiet_frame();
  // Caret and anchor together mean no selection; 20 is the middle of the 40 characters and the
  // same place BM_PlainField measures to.
  s.field.caret = s.field.anchor = 20;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.field.detect(0));
    s.field.paint(1, 1, 7);
    view_2d.clear_batch();
  }
}
BENCHMARK(BM_FieldFrame);

void BM_PlainField(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device or fonts");
  // The caret stands after the first 20 characters: if they are 120 wide, cx is 220. It is worked
  // out once, outside the timed loop.
  const i16 cx = i16(100 + font_verdana_12.text_width(s.field.text, 20));
  // The last row of the line, inclusive: a line height of 15 gives 114.
  const i16 bottom = i16(100 + font_verdana_12.line_height - 1);
  for (auto _ : state) {
    font_verdana_12.put(100, 100, s.field.text, kBlack, 500);
    view_2d.put_line(cx, 100, cx, bottom, kYellow, kYellow);
    view_2d.clear_batch();
  }
}
BENCHMARK(BM_PlainField);

}  // namespace

KV_BENCHMARK_MAIN(
    "the dialogue box and a text field per frame (input step and draw), against the same pictures and texts put into "
    "the 2D batch directly (BM_PlainDialog, BM_PlainField)");
