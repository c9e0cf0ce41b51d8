// The widgets of one panel per frame: 40 buttons and 2 scroll bars.
//   BM_PanelInput: the panel's input dispatch running every widget's detect
//     on a frame whose event is a press on one button.
//   BM_PlainHitTests: the same 42 rectangles tested by hand against the same
//     event (press inside, release inside), the least a panel could do.
//   BM_ButtonPaint: 40 bitmap buttons painted into the 2D batch (emptied
//     each frame), hover help included.
//   BM_PlainBitmaps: the same 40 images put into the batch directly.
// The widgets' cost is BM_PanelInput over BM_PlainHitTests and
// BM_ButtonPaint over BM_PlainBitmaps.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_main.h"
#include "app/mouse.h"
#include "core/game_set.h"
#include "gfx/texture_2d.h"
#include "lib/bmpset_source.h"
#include "lib/set_writer.h"
#include "scene/bmp_res.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"
#include "ui/seams/ui_sound_seam.h"
#include "scene/view_2d.h"

#include "headless_screen.h"

namespace fs = std::filesystem;

namespace {

constexpr int kButtons = 40;
constexpr ColorRGBA kWhite(255, 255, 255, 255);

class QuietSound final : public UiSoundSeam {
 public:
  void play_sound(const char*) override {}
};
QuietSound quiet_sound;

bool drew(Button2D*, u8) { return true; }
bool drew_bar(ScrollBar2D*, u8) { return true; }

// Button k: 60 x 20 on a grid over the screen.
i16 bx(int k) { return i16(10 + (k % 8) * 75); }
i16 by(int k) { return i16(10 + (k / 8) * 30); }

class BenchPanel final : public Panel2D {
 public:
  bool Init() override {
    for (int k = 0; k < kButtons; ++k)
      buttons[k].create_custom(bx(k), by(k), i16(bx(k) + 59), i16(by(k) + 19), drew, 1, 0, 0, 1, 1);
    for (int k = 0; k < 2; ++k) {
      bars[k].create(i16(600 + 20 * k), 200, i16(609 + 20 * k), 449, 10, drew_bar, 0, 1, 1);
      bars[k].set_range(1, 100, 1);
      bars[k].enable_wheel();
    }
    return true;
  }
  bool Release() override { return true; }
  bool HandleInput(u8 already_handled) override {
    if (already_handled) return false;
    bool any = false;
    for (Button2D& b : buttons) any |= b.detect(13, 0, -1, 0, 0, 1) != 0;
    for (ScrollBar2D& s : bars) any |= s.detect() != 0;
    return any;
  }
  bool Draw(u8 layer) override {
    for (Button2D& b : buttons) b.paint(layer);
    for (ScrollBar2D& s : bars) s.paint(layer);
    return true;
  }
  Button2D buttons[kButtons];
  ScrollBar2D bars[2];
};

// A press of the left button on button 17, current for every frame.
void press_event() {
  mouse.mouse_event = 1;
  mouse.event_kind = input_kind::kLeftDown;
  mouse.button[0].down_x = bx(17) + 5;
  mouse.button[0].down_y = by(17) + 5;
  mouse.button[0].clicks = 1;
  mouse.held[0] = 1;
  mouse.x = bx(17) + 5;
  mouse.y = by(17) + 5;
}

void BM_PanelInput(benchmark::State& state) {
  install_ui_sound_seam(quiet_sound);
  static BenchPanel panel;
  if (!panel.created) panel.open(0, 0, 640, 480, 0, 1, 1);
  panel.dispatch_draw(7);
  press_event();
  for (auto _ : state) {
    // Each frame starts from an unpushed button, so the press is taken again.
    panel.buttons[17].pushed = 0;
    benchmark::DoNotOptimize(panel.dispatch_input(0));
  }
}
BENCHMARK(BM_PanelInput);

void BM_PlainHitTests(benchmark::State& state) {
  press_event();
  for (auto _ : state) {
    int hits = 0;
    for (int k = 0; k < kButtons; ++k) {
      const i16 x = bx(k), y = by(k);
      hits += mouse.click_count_in_area(x, y, x + 59, y + 19, 0) + mouse.release_in_area(x, y, x + 59, y + 19, 0);
    }
    for (int k = 0; k < 2; ++k) hits += mouse.single_click_in_area(600 + 20 * k, 200, 609 + 20 * k, 449, 0);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_PlainHitTests);

struct PaintSetup {
  bool ok = false;
  BmpRes set;
  Button2D buttons[kButtons];
};

PaintSetup& paint_setup() {
  static PaintSetup s;
  static bool tried = false;
  if (tried) return s;
  tried = true;
  if (!start_headless_screen()) return s;
  const fs::path dir = fs::temp_directory_path() / ("kv-widget-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "RESOURCE");
  if (chdir(dir.c_str()) != 0) return s;
  std::vector<kvtools::BmpSetRow> rows = {{"up", "BENCHTEX", 0, 0, 59, 19, 0, 60, 20},
                                          {"push", "BENCHTEX", 0, 20, 59, 39, 0, 60, 20}};
  const kvtools::Bytes package =
      kvtools::make_set("INTERFAC", "bench", {{"BENCH", kvtools::make_dbf(kvtools::make_bmpset_table(rows))}});
  std::ofstream(dir / "RESOURCE/INTERFAC.SET", std::ios::binary)
      .write(reinterpret_cast<const char*>(package.data()), std::streamsize(package.size()));
  game_set.init();
  s.set.load("BENCH");
  Texture2D* tex = texture_manager.new_texture2d();
  tex->create(64, 64, 1, 11, 1);
  tex->set_name("BENCHTEX");
  view_2d.init();
  for (int k = 0; k < kButtons; ++k)
    s.buttons[k].create(bx(k), by(k), &s.set, "up", "push", nullptr, nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  s.ok = s.set.size() == 2 && view_2d.can_render();
  return s;
}

void BM_ButtonPaint(benchmark::State& state) {
  PaintSetup& s = paint_setup();
  if (!s.ok) return state.SkipWithError("no device");
  mouse.x = mouse.y = 0;
  for (auto _ : state) {
    for (Button2D& b : s.buttons) b.paint(7);
    view_2d.clear_batch();
  }
}
BENCHMARK(BM_ButtonPaint);

void BM_PlainBitmaps(benchmark::State& state) {
  PaintSetup& s = paint_setup();
  if (!s.ok) return state.SkipWithError("no device");
  for (auto _ : state) {
    for (int k = 0; k < kButtons; ++k)
      view_2d.put_bitmap(bx(k), by(k), "up", &s.set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(bx(k) + 59),
                         i16(by(k) + 19), 0);
    view_2d.clear_batch();
  }
}
BENCHMARK(BM_PlainBitmaps);

}  // namespace

KV_BENCHMARK_MAIN(
    "a panel's input dispatch and button painting per frame, against plain hit tests and plain bitmaps "
    "(BM_PlainHitTests, BM_PlainBitmaps)");
