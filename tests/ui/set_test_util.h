#pragma once
// Bitmap sets for the window tests, drawn from a set source by the project's
// set compiler: the table goes into RESOURCE\INTERFAC.SET and the atlas
// becomes the texture named after the set, already loaded.
#include <string>
#include <vector>

#include "core/game_set.h"
#include "lib/bmpset_source.h"
#include "txt_box_test_util.h"
#include "scene/bmp_res.h"

namespace settest {

class SetSuite : public txttest::FieldSuite {
 protected:
  void TearDown() override {
    for (BmpRes* s : loaded_) s->release();
    loaded_.clear();
    FieldSuite::TearDown();
  }
  // Compiles the sources, writes the package and loads each into its set.
  void load_sets(const std::vector<std::pair<BmpRes*, std::pair<std::string, std::string>>>& sets) {
    std::vector<kvtools::SetTable> tables;
    for (const auto& [set, source] : sets) {
      const kvtools::BmpSetBuild b = kvtools::compile_bmpset(source.first, source.second);
      tables.push_back(uitest::bmp_table(source.first, b.rows));
      std::vector<u32> argb(size_t(b.atlas.width) * b.atlas.height);
      for (size_t i = 0; i < argb.size(); ++i) {
        const u8* p = &b.atlas.rgba[i * 4];
        argb[i] = u32(p[3]) << 24 | u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
      }
      texture(source.first.c_str(), b.atlas.width, b.atlas.height, argb);
    }
    uitest::write_interfac(tables);
    game_set.init();
    for (const auto& [set, source] : sets) {
      set->load(source.first.c_str());
      loaded_.push_back(set);
    }
  }
  // The screen after drawing with `paint` (all layers) on black.
  template <class Paint>
  std::vector<u32> drawn(Paint paint) {
    clear_screen(0xFF000000u);
    view_2d.clear_batch();
    paint();
    view_2d.render();
    return screen();
  }

 private:
  std::vector<BmpRes*> loaded_;
};

}  // namespace settest
