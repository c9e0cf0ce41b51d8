// The scene script read back: the demo arena staged by its own script,
// written by the editor, emptied, and built again by the written script
// compiled and run as the place's script gives the same place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cityedit/scene_script.h"
#include "game/game.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "play/script/es_state.h"
#include "play/script/script_commands.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"
#include "support/demo_day.h"
#include "support/demo_day_suite.h"
#include "support/recording_seams.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/city/curve.h"
#include "world/city/decor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"

namespace {

using kvtest::DemoDay;

// The tests of this suite share one demo world, started once. Whatever a test stages in it must be
// cleared again by that test.
class SceneRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without demo data `entered_` stays false and SetUp skips the tests. It is set before is_up()
    // is asked, so a world that fails to start is still left in TearDownTestSuite, and SetUp then
    // reports an error instead of a skip.
    if (!kvtest::enter_demo_day_suite("cityedit_round_trip")) return;
    entered_ = true;
    if (!DemoDay::is_up()) return;
    kvtest::start_campaign_world(1, 1);
  }
  static void TearDownTestSuite() {
    if (!entered_) return;
    EXPECT_TRUE(kvtest::leave_demo_day_suite());
    entered_ = false;
  }
  void SetUp() override {
    if (!entered_) GTEST_SKIP() << "no demo data: make data";
    ASSERT_TRUE(DemoDay::is_up()) << DemoDay::bring_up_error;
  }

  // A script that does not compile fails the test with the compiler's message and the text, but
  // the root is still returned.
  static std::unique_ptr<ScriptStatementCompile> compile(const std::string& text) {
    auto root = std::make_unique<ScriptStatementCompile>();
    EXPECT_TRUE(root->compile(text.c_str(), false)) << root->get_message().c_str() << "\n" << text;
    return root;
  }
  // Without a place the script runs in the game's context, otherwise in that of the place, as the
  // place's own script would.
  static void run(ScriptStatementCompile& root, Place* place) {
    ScriptOwner owner;
    owner.context = place ? kScriptPlace : kScriptGame;
    owner.game = &game;
    owner.place = place;
    root.execute(owner);
  }
  static std::vector<Light3D*> lights() {
    std::vector<Light3D*> out;
    if (SceneSector* s = place_view.get_sector())
      for (i32 i = 0; i < s->get_light_count(); ++i) out.push_back(s->get_light(i));
    return out;
  }
  // What the scene script stands for, each part sorted.
  static std::vector<std::string> contents(Place& p) {
    std::vector<std::string> sets, items, units, ls, decor, curves, areas;
    char line[640];
    // The lists of a place count from 1, and an entry that leads to no object is passed over.
    for (i32 i = 1; i <= p.extra_list_count(); ++i)
      if (const ItemSet* s = item_set_array[p.get_item_set(i)]) {
        std::snprintf(line, sizeof line, "set %s %d %d %d %d %d", item_set_res[s->set_id].code, s->direction, s->x1,
                      s->y1, s->x2, s->y2);
        sets.emplace_back(line);
      }
    for (i32 i = 1; i <= p.item_count(); ++i)
      if (const Item* it = p.get_item2(i)) {
        // Only whether the item belongs to a set is noted. The set's number may differ after the
        // rebuild and would make equal places look different.
        std::snprintf(line, sizeof line, "item %s %d %d %d in set %d", item_res[it->item_id].name, it->direction,
                      it->x1, it->y1, it->item_set ? 1 : 0);
        items.emplace_back(line);
      }
    for (i32 i = 1; i <= p.unit_count(); ++i)
      if (Unit* u = unit_array[p.get_unit(i)]; u && u->as_player()) {
        const UnitPlayer& a = *u->as_player();
        // Position and facing are reduced to a cell and one of eight directions. The facing is
        // rounded with (f + 15) & 255 before the shift: 16 gives 0, 17 gives 1, and 241 wraps
        // round to 0 again.
        std::snprintf(line, sizeof line, "unit %d %d %d %d %d %d %d '%s' '%s'", a.f.look.model_class,
                      a.f.look.unique_model, a.f.look.model_set, a.f.look.model, u->pos_cell_x(), i32(a.f.pos_y / 16),
                      ((a.f.facing + 15) & 255) >> 5, a.p.script_name, a.p.name);
        units.emplace_back(line);
      }
    for (const Light3D* l : lights()) {
      // Two decimals, and four for the intensity, match what the scene script writes. A finer
      // comparison would report the rounding of the text as a difference.
      std::snprintf(line, sizeof line, "light %u %.2f %.2f %.2f %.2f %.2f %.2f %.4f %d %d %d", l->type,
                    double(l->position.x), double(l->position.y), double(l->position.z), double(l->yaw),
                    double(l->pitch), double(l->range), double(l->intensity), l->color.r, l->color.g, l->color.b);
      ls.emplace_back(line);
    }
    for (i32 i = 1; i <= p.decor_count(); ++i)
      if (const Decor* d = p.get_decor(i); d && d->info) {
        std::snprintf(line, sizeof line, "decor %s%s %.2f %.2f %.2f %.2f", d->info->folder, d->info->name, double(d->x),
                      double(d->y), double(d->z), double(d->angle_x));
        decor.emplace_back(line);
      }
    for (i32 i = 1; i <= p.curve_count(); ++i)
      if (const Curve* c = p.get_curve(i)) {
        std::snprintf(line, sizeof line, "curve %d %.2f %.2f %.2f %.2f %.2f %.2f", c->kind, double(c->start.x),
                      double(c->start.y), double(c->start.z), double(c->end.x), double(c->end.y), double(c->end.z));
        curves.emplace_back(line);
      }
    // An area number can own several rectangles, and each gets a line of its own.
    for (i32 a = 1; a <= Place::max_area; ++a)
      if (const RectList* r = p.get_area(a))
        for (i32 k = 1; k <= r->count(); ++k) {
          std::snprintf(line, sizeof line, "area %d %d %d %d %d", a, (*r)[k].x1, (*r)[k].y1, (*r)[k].x2, (*r)[k].y2);
          areas.emplace_back(line);
        }
    std::vector<std::string> all;
    // Sorting within a part makes the result independent of the order in which objects were
    // created. The parts follow one another in a fixed order, so two results can be compared
    // directly.
    for (std::vector<std::string>* part : {&sets, &items, &units, &ls, &decor, &curves, &areas}) {
      std::sort(part->begin(), part->end());
      all.insert(all.end(), part->begin(), part->end());
    }
    return all;
  }

  static inline bool entered_ = false;
};

TEST_F(SceneRoundTrip, TheWrittenSceneBuildsTheArenaAgain) {
  auto show = compile("\"v\" { FUNC ( \"set_view_mode\" , \"place_view\" , \"Harbourton Arena\" ) }");
  // There is no place to own this script yet; running it is what brings the arena into view.
  run(*show, nullptr);
  Place* arena = place_view.get_place();
  ASSERT_NE(arena, nullptr);
  std::ifstream file("SCRIPT/RPG/ARENA1.TXT", std::ios::binary);
  ASSERT_TRUE(file.good());
  std::stringstream staged;
  staged << file.rdbuf();
  auto stage = compile(staged.str());
  run(*stage, arena);
  // A Bezier curve too, which the arena's script has none of.
  place_view.add_curve_bezier(Vector3(10, 20, 30), Vector3(40, 50, 60), Vector3(70, 80, 90), Vector3(100, 110, 120));
  const std::vector<std::string> before = contents(*arena);
  // Each kind must occur at least once before the round trip. A kind missing here would compare
  // equal afterwards without having been tested.
  for (const char* part : {"set ", "unit ", "light ", "decor ", "curve 1", "curve 2", "area 1", "area 2"})
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&](const std::string& s) { return s.rfind(part, 0) == 0; }))
        << part;

  std::string text, stop;
  // On failure `stop` says which object could not be written.
  ASSERT_TRUE(cityedit::write_scene_script(*arena, lights(), text, stop)) << stop;
  arena->clear_contents();
  // Proves that clearing took something away; otherwise the comparison below could pass on objects
  // that had never left.
  ASSERT_LT(contents(*arena).size(), before.size());
  auto rebuilt = compile(text);
  run(*rebuilt, arena);
  EXPECT_EQ(contents(*arena), before) << text;
  // The world is shared by the suite, so the arena is handed back empty.
  arena->clear_contents();
}

}  // namespace
