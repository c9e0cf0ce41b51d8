#pragma once
// What the restaurant tests share: the city tests' tables and demo city,
// with the demo restaurant constants read as the game reads them.
#include <filesystem>
#include <string>

#include "core/view_focus.h"
#include "game/message.h"
#include "lib/content_build.h"
#include "world/city/city_fixture.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_ratings.h"
#include "world/firm/item_array.h"

namespace firmtest {

// The demo data set's restaurant part of GAMEPLAY.RES, without its end
// mark so that more text may follow.
inline std::string firm_constants() {
  std::string text = kvtools::read_text_file(std::filesystem::path(kvtest::source_dir()) /
                                             "content/RESOURCE/GAMEPLAY.RES.gameplay/FIRM");
  const size_t end = text.rfind("\n~");
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

class FirmTest : public citytest::CityTest {
 protected:
  void SetUp() override {
    CityTest::SetUp();
    citytest::set_constants(extra_constants() + firm_constants());
    FirmArray::load_constants();
    firm_array.init();
  }
  void TearDown() override {
    firm_array.deinit();
    CityTest::TearDown();
    // Restaurants set up from plans place their door and windows.
    item_array.deinit();
    message_array.clear();
    reset_view_focus();
    firm_const = FirmConst{};
    firm_late::reset();
  }
  // Keys read before the demo section, so that they win.
  virtual std::string extra_constants() { return ""; }

  // A player restaurant in a 1 x 1 building of two storeys on tile (x, y).
  static Firm& add_firm(u16 city, i32 x, i32 y, const char* name = "Blue Door", u16* record = nullptr) {
    const Vector3 pos{float(x * kTileSize + 128), float(y * kTileSize + 128), 0};
    const i32 r = occupier_array.add_firm(city, pos, 0, citytest::kSmallSteak, 2, 2, 1, 1, 0, 0, name, 0, 0, 0);
    if (record) *record = u16(r);
    return *occupier_array[r]->as_firm();
  }
  // A restaurant filed and listed but never set up: enough for the list.
  static u16 file_bare_firm(u16 city) {
    const i32 r = occupier_array.file_firm(new Firm, city);
    firm_array.add(u16(r));
    return u16(r);
  }
};

}  // namespace firmtest
