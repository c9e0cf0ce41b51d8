// The interior build panel: its tables (pages, categories, locks, grid,
// effects) as tables of cases, then the panel inside The Copper Pot drawn
// into the offscreen frame and driven by clicks through the city view's
// input, from the bottom bar's interior button to a bought table set.
#include <gtest/gtest.h>

#include <string>

#include "api/panels_api.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/furni_res.h"
#include "game/tables/item_set_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "support/back_buffer_pixel.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/room.h"

namespace {

using panelstest::PanelsTest;

class InterInTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    present_hold = 0;
    const i32 pot = city_view.goto_firm_by_name("The Copper Pot", 1);
    ASSERT_NE(pot, 0);
    city_view.enter_firm_floor(pot, 1);
    firm_ = city_view.get_viewed_firm();
    ASSERT_NE(firm_, nullptr);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (interior_panel.is_visible()) interior_panel.hide();
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  Firm* firm_ = nullptr;
  widgettest::InputFrames input;
};

TEST_F(InterInTest, Probe) {
  for (i32 kind : {-2, 1, 2, 3, 4}) {
    interior_panel.open(kind);
    for (const InterIn::Tab& p : InterIn::pages_of(kind)) {
      for (const InterIn::Tab& c : InterIn::categories_of(p.id, kind, true)) {
        std::string s;
        i32 n = 0;
        for (i32 e = FurniRes::category_size(c.id); e >= 1; --e) {
          bool a = FurniRes::in_category(c.id, e), b = a && FurniRes::fits_room_kind(c.id, e, firm_->cuisine_class),
               cc = b && FurniRes::is_offered(c.id, e, kind, firm_->firm_kind, 1, firm_->firm_storeys, false),
               d = cc && FurniRes::supplied_by(
                             c.id, e, group_array[1] != nullptr,
                             group_array[1] ? group_array[1]->furni_supplier_ids() : std::span<const i16>{});
          if (a) {
            const char *f = "", *g = "";
            FurniRes::get_texts(c.id, e, f, g);
            s += std::string(" ") + f + (d ? "+" : cc ? "-sup" : b ? "-off" : "-fit");
          }
          n += d;
        }
        printf("kind %d page %d cat %d: %d :%s\n", kind, p.id, c.id, n, s.c_str());
      }
    }
  }
  printf("firm kind %d cuisine %d storeys %d group1 %p\n", firm_->firm_kind, firm_->cuisine_class, firm_->firm_storeys,
         (void*)group_array[1]);
}

}  // namespace
