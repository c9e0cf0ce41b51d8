#include "play/panels/panels_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/panels_api.h"
#include "app/seams/game_seam.h"
#include "app/sys.h"
#include "core/code_page.h"
#include "core/display_option.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "gfx/fake_d3d.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sel_cmp.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_city.h"
#include "ui/font_2d.h"
#include "support/title_start.h"
#include "view/city_view.h"
#include "view/city_view_draw.h"
#include "world/city/city.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "wiring.h"

namespace panelstest {

namespace {

int state = 0;                                // 0 not tried, 1 up, -1 failed
std::vector<DrawnLine> last_frame_lines;      // the texts of the last draw_frame
std::vector<DroppedText> last_frame_dropped;  // its paragraphs cut short
std::vector<DrawnBox> last_frame_boxes;       // its panels' grounds

// The program brought down in its own order at the end, while the globals
// the panels hold textures of still exist.
class BringDown : public ::testing::Environment {
 public:
  void TearDown() override {
    if (state != 1) return;
    game.deinit_ingame_data();
    game.unload_all_res();
    game.end();
    sys.deinit();
    state = 0;
  }
};
[[maybe_unused]] ::testing::Environment* const bring_down = ::testing::AddGlobalTestEnvironment(new BringDown);

}  // namespace

bool bring_up() {
  if (state) return state > 0;
  state = -1;
  if (!kvtest::enter_demo_data("play_panels")) return false;
  install_seams();
  if (!kvtest::start_at_title()) return false;
  state = 1;
  return true;
}

void draw_frame(const std::function<void()>& draw) {
  drawn_lines.clear();
  dropped_texts.clear();
  drawn_boxes.clear();
  keep_drawn_lines = true;
  sys3d.begin_frame();
  // The whole screen cleared, whatever viewport a save's picture left.
  D3DVIEWPORT9 whole{0, 0, DWORD(screen_layout.width), DWORD(screen_layout.height), 0.0f, 1.0f};
  sys3d.device->SetViewport(&whole);
  sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  draw();
  view_2d.render();
  sys3d.end_frame();
  keep_drawn_lines = false;
  last_frame_lines.swap(drawn_lines);
  drawn_lines.clear();
  last_frame_dropped.swap(dropped_texts);
  dropped_texts.clear();
  last_frame_boxes.swap(drawn_boxes);
  drawn_boxes.clear();
}

namespace {

double luminance(u32 rgb) {
  auto lin = [](u32 c) {
    const double v = double(c & 0xFF) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(rgb >> 16) + 0.7152 * lin(rgb >> 8) + 0.0722 * lin(rgb);
}

constexpr double kMinContrast = 3.0;

double contrast(u32 a, u32 b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

i32 distance(u32 a, u32 b) {
  return std::abs(i32(a >> 16 & 0xFF) - i32(b >> 16 & 0xFF)) + std::abs(i32(a >> 8 & 0xFF) - i32(b >> 8 & 0xFF)) +
         std::abs(i32(a & 0xFF) - i32(b & 0xFF));
}

std::string describe(const DrawnLine& l) {
  char at[64];
  std::snprintf(at, sizeof at, " at %d,%d..%d,%d", l.x1, l.y1, l.x2, l.y2);
  return "\"" + l.text + "\"" + at;
}

// The rows a line's glyphs ink: from the highest glyph top to the lowest
// glyph bottom (a descender of g, p, y reaches below the font's line
// height); the line's box when its font or glyphs are not known.
struct InkRows {
  i32 top, bottom;
};
InkRows ink_rows(const DrawnLine& l) {
  if (!l.font || l.font->line_height <= 0) return {l.y1, l.y2};
  const double scale = double(l.y2 - l.y1 + 1) / double(l.font->line_height);
  i32 top = 1 << 30, bottom = -(1 << 30);
  for (CharPtr p(l.text.c_str()); p.get() != 0; p.next())
    if (const FontGlyph* g = l.font->glyph(p.get())) {
      top = std::min(top, l.y1 + i32(std::lround(g->top_offset * scale)));
      bottom = std::max(bottom, l.y1 + i32(std::lround((g->top_offset + g->height) * scale)) - 1);
    }
  if (top > bottom) return {l.y1, l.y2};
  return {top, bottom};
}
i32 ink_top(const DrawnLine& l) { return ink_rows(l).top; }
i32 ink_bottom(const DrawnLine& l) { return ink_rows(l).bottom; }

// A ground under most of one of a line's rows on which its ink cannot be
// read (a line half on a band, half on the paper below it); 0 when none.
// Pixels near the ink are its glyphs' edges, never a ground.
u32 faint_row_ground(const DrawnLine& l, u32 ink, const std::vector<u32>& px) {
  const i32 w = l.x2 - l.x1 + 1;
  if (w < 8 || px.size() % size_t(w)) return 0;
  for (size_t row = 0; row < px.size(); row += size_t(w)) {
    i32 faint = 0, inked = 0;
    u32 seen = 0;
    for (size_t i = row; i < row + size_t(w); ++i) {
      if (distance(px[i], ink) <= 90) ++inked;
      if (distance(px[i], ink) > 90 && contrast(px[i], ink) < 1.5) ++faint, seen = px[i] | 0xFF000000u;
    }
    // A row without ink (a digit's empty descent over a frame's edge) reads.
    if (inked && faint * 5 >= w * 3) return seen;
  }
  return 0;
}

// A dark copy of a brighter line a pixel or two off is its shadow or
// outline: it stands on whatever the line does, so its own ground is not read.
bool shadow_of_brighter(const DrawnLine& l, const std::vector<DrawnLine>& lines) {
  auto rgb = [](const ColorRGBA& c) { return u32(c.r) << 16 | u32(c.g) << 8 | c.b; };
  return std::any_of(lines.begin(), lines.end(), [&](const DrawnLine& o) {
    return &o != &l && o.text == l.text && std::abs(o.x1 - l.x1) <= 2 && std::abs(o.y1 - l.y1) <= 2 &&
           luminance(rgb(o.colour)) > luminance(rgb(l.colour));
  });
}

// A line another drawer's box was drawn over afterwards: the panel on top
// hides it, and what the player reads there is that panel.
bool under_a_later_box(const DrawnLine& l, size_t index) {
  return std::any_of(last_frame_boxes.begin(), last_frame_boxes.end(), [&](const DrawnBox& b) {
    return b.lines_before > index && b.owner != l.owner && l.x1 <= b.x2 && b.x1 <= l.x2 && l.y1 <= b.y2 && b.y1 <= l.y2;
  });
}

std::string other_ratio(u32 ink, u32 other) {
  char ratio[64];
  std::snprintf(ratio, sizeof ratio, " (ink %06X on %06X, %.2f : 1)", ink, other & 0xFFFFFF,
                contrast(ink, other & 0xFFFFFF));
  return ratio;
}

}  // namespace

std::vector<std::string> text_faults() {
  kvtest::dump_back_buffer_if_asked("KV_TEXT_FAULTS_FRAME", screen_layout.width, screen_layout.height);
  // Every line read, printed when asked: a page whose texts are images reads none.
  if (const char* ask = std::getenv("KV_TEXT_FAULTS_LINES"); ask && *ask)
    for (const DrawnLine& l : last_frame_lines) std::printf("  drawn %s\n", describe(l).c_str());
  std::vector<DrawnLine> lines;
  for (size_t n = 0; n < last_frame_lines.size(); ++n) {
    const DrawnLine& l = last_frame_lines[n];
    if (under_a_later_box(l, n)) continue;
    // A pass drawn twice over itself is one line.
    const bool again = std::any_of(lines.begin(), lines.end(), [&](const DrawnLine& o) {
      return o.x1 == l.x1 && o.y1 == l.y1 && o.text == l.text;
    });
    if (!again) lines.push_back(l);
  }
  std::vector<std::string> faults;
  const i32 w = screen_layout.width, h = screen_layout.height;
  for (size_t i = 0; i < lines.size(); ++i) {
    const DrawnLine& a = lines[i];
    // Rows above or below the screen are a roll's; columns are cut.
    if (a.y1 > h - 1 || ink_bottom(a) < 0) continue;
    if (a.x1 < 0 || a.x2 > w - 1) faults.push_back(describe(a) + " leaves the screen");
    for (size_t j = i + 1; j < lines.size(); ++j) {
      const DrawnLine& b = lines[j];
      // The same text a pixel or two off is its shadow.
      if (a.text == b.text && std::abs(a.x1 - b.x1) <= 2 && std::abs(a.y1 - b.y1) <= 2) continue;
      const bool rows = ink_top(a) <= ink_bottom(b) && ink_top(b) <= ink_bottom(a);
      // Ink of two lines on one row needs a blank column between them.
      if (rows && a.x1 <= b.x2 + 2 && b.x1 <= a.x2 + 2)
        faults.push_back(describe(a) + " overlaps or touches " + describe(b));
    }
    // Read back: the pixel nearest the text's colour is its ink, the one
    // farthest from it the background it stands on.
    const std::vector<u32> px = kvtest::back_buffer_pixels(a.x1, a.y1, a.x2, ink_bottom(a));
    if (px.empty()) continue;
    const u32 ink = u32(a.colour.r) << 16 | u32(a.colour.g) << 8 | a.colour.b;
    i32 nearest = 1 << 30, farthest = -1;
    u32 ground = 0;
    for (u32 p : px) {
      const i32 d = distance(p, ink);
      nearest = std::min(nearest, d);
      if (d > farthest) farthest = d, ground = p;
    }
    char ratio[64];
    std::snprintf(ratio, sizeof ratio, " (ink %06X on %06X, %.2f : 1)", ink, ground, contrast(ink, ground));
    if (nearest > 90)
      faults.push_back(describe(a) + " is hidden by what is drawn over it" + ratio);
    else if (contrast(ink, ground) < kMinContrast)
      faults.push_back(describe(a) + " lacks contrast" + ratio);
    else if (const u32 other = shadow_of_brighter(a, lines) ? 0 : faint_row_ground(a, ink, px))
      faults.push_back(describe(a) + " runs onto a ground it cannot be read on" + other_ratio(ink, other));
  }
  for (const DroppedText& d : last_frame_dropped) {
    char box[64];
    std::snprintf(box, sizeof box, " at %d,%d..%d,%d", d.x1, d.y1, d.x2, d.y2);
    faults.push_back("a paragraph" + std::string(box) + " runs out of its box before \"" + d.rest + "\"");
  }
  return faults;
}

std::string listed(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& f : faults) all += "  " + f + "\n";
  return all;
}

const std::vector<DrawnLine>& drawn_texts() { return last_frame_lines; }

const DrawnLine* drawn_text(const std::string& text) {
  for (const DrawnLine& l : last_frame_lines)
    if (l.text == text) return &l;
  return nullptr;
}

bool overlaps(const DrawnLine& l, i32 x1, i32 y1, i32 x2, i32 y2) {
  return l.x1 <= x2 && x1 <= l.x2 && l.y1 <= y2 && y1 <= l.y2;
}

void expect_texts_read(const std::string& what) {
  const std::vector<std::string> faults = text_faults();
  EXPECT_TRUE(faults.empty()) << what << ":\n" << listed(faults);
}

void draw_city_passes(std::initializer_list<CityScreenPanel> panels) {
  for (int pass = 1; pass <= 4; ++pass)
    for (int layer : {1, 2, 4})
      for (const DrawStep& s : city_draw_pass(pass)) {
        if (s.entry != DrawEntry::panel || std::find(panels.begin(), panels.end(), s.panel) == panels.end()) continue;
        if (s.rule == DrawRule::main_menu_hidden && main_menu.is_visible()) continue;
        panels_api().draw_city_panel(s.panel, s.stage, layer);
      }
}

void draw_menus() {
  for (u8 layer : {1, 2, 4}) {
    main_menu.dispatch_draw(layer);
    select_campaign_panel.dispatch_draw(layer);
    option_menu.dispatch_draw(layer);
  }
  for (u8 layer : {1, 2, 4}) option_menu.paint_popups(layer);
}

u32 count_presents(const std::function<void()>& run) {
  auto* counting = new fake3d::RecordingDevice(sys3d.device);
  IDirect3DDevice9* real = sys3d.device;
  sys3d.device = counting;
  run();
  sys3d.device = real;
  const u32 n = counting->presents;
  delete counting;
  return n;
}

void leave_title_menus() {
  main_menu.hide();
  if (option_menu.is_visible()) option_menu.hide();
  present_hold = 0;
}

Firm* copper_pot() {
  const City* c = city_view.get_city();
  if (!c) return nullptr;
  for (u16 o : c->firms)
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr)
      if (std::strcmp(f->get_name(), "The Copper Pot") == 0 && f->group_recno == 1) return f;
  return nullptr;
}

}  // namespace panelstest
