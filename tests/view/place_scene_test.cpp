// The scene operations of the place view on the demo data: the Floor Map
// and the rectangles of cell kinds, items and sets, avatars, lights, curves,
// decor, areas, sub-places and script names, and the camera along a curve.
#include <cstring>

#include "core/file.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "lib/floor_map_writer.h"
#include "mesh/actor.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"
#include "support/test_support.h"
#include "view/floor_map.h"
#include "view/place_fixture.h"
#include "world/city/decor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/unit/unit.h"

namespace {

using placetest::PlaceSuite;

// Each test shows a fresh 60 x 60 place through the fixture, calls the script-facing operations of
// `place_view`, then reads the effect back from the `Place` and the global item, unit and curve
// arrays. Those operations act on whichever place the view currently shows, so `enter_place` must
// come first and some tests switch places to prove that others stay untouched. Makers return a
// positive handle, or 0 when a name, direction or class is not accepted. Floor Maps differ: bad
// input there is fatal. The two helpers forge map files and reach a unit's player form.
class PlaceSceneTest : public PlaceSuite {
 protected:
  PlaceSceneTest() : PlaceSuite("place_scene") {}
  // A Floor Map file under SCRIPT\RPG\.
  static void put_map(const char* name, const std::vector<u8>& bytes) {
    kvtest::write_file(std::string("SCRIPT/RPG/") + name, bytes);
  }
  // The header is four letters, then width and height as 16-bit values, low byte first: 1025
  // becomes 1, 4 and -1 becomes 255, 255. After it come pairs of a kind letter and a count, passed
  // through unchecked so that tests can also forge broken maps.
  static std::vector<u8> map_bytes(i16 w, i16 h, std::initializer_list<u8> runs) {
    std::vector<u8> b = {'F', 'l', 'r', 'M', u8(w), u8(w >> 8), u8(h), u8(h >> 8)};
    b.insert(b.end(), runs);
    return b;
  }
  // Gives null for 0, a negative number or an empty slot; the tests dereference the result
  // directly, so they assert the handle first.
  UnitPlayer* avatar(i32 unit) { return unit > 0 && unit_array[unit] ? unit_array[unit]->as_player() : nullptr; }
};

TEST_F(PlaceSceneTest, TheFloorMapGivesTheGridItsSizeAndKinds) {
  Place& p = show_new_place();
  // Runs go down each column before moving right. Four O cells fill columns 0 and 1 and two S
  // cells fill column 2; a reader going row by row would put a wall at (1, 1) instead.
  put_map("TINY.FLM", map_bytes(3, 2, {'O', 4, 'S', 2}));
  place_view.load_floor_map("TINY.FLM");
  ASSERT_EQ(p.width(), 3);
  ASSERT_EQ(p.height(), 2);
  for (const auto& [x, y, kind] : std::vector<std::tuple<i32, i32, u8>>{{0, 0, StoreyGrid::OPEN},
                                                                        {0, 1, StoreyGrid::OPEN},
                                                                        {1, 0, StoreyGrid::OPEN},
                                                                        {1, 1, StoreyGrid::OPEN},
                                                                        {2, 0, StoreyGrid::WALL_CAN_SHARE},
                                                                        {2, 1, StoreyGrid::WALL_CAN_SHARE}})
    EXPECT_EQ(p.cell_code(x, y), kind) << x << ", " << y;
  // A letter not in the table is OPEN; high bytes are cleared even when the
  // size stays; a run may end after the last cell.
  p.set_cell_rooms(0, 0, 2, 1, 9);
  // The first two runs use up column 0, so the last run of 9 has only four cells left to fill and
  // its other five are dropped.
  put_map("MIXED.FLM", map_bytes(3, 2, {'x', 1, 'G', 1, 'g', 9}));
  place_view.load_floor_map("MIXED.FLM");
  EXPECT_EQ(p.cell_code(0, 0), StoreyGrid::OPEN);
  EXPECT_EQ(p.cell_code(0, 1), StoreyGrid::STAGE);
  EXPECT_EQ(p.cell_code(2, 1), StoreyGrid::UNIT_ON_STAGE);
  for (i32 x = 0; x < 3; ++x) EXPECT_EQ(p.cell_room(x, 1), 0);
}

TEST_F(PlaceSceneTest, TheWriterAndTheReaderAgree) {
  Place& p = show_new_place();
  // The rectangle is wider in y than in x, so a writer and reader that disagreed on the axis order
  // would not match cell for cell.
  p.set_cells(3, 3, 40, 50, StoreyGrid::STAGE);
  p.set_cells(1, 1, 1, 1, StoreyGrid::DOOR);
  File out;
  ASSERT_TRUE(out.create("SCRIPT/RPG/SAVED.FLM", 0));
  p.write_floor_map(out);
  out.close();
  // Starts at 10 x 10 so that the 60 checked below can only have come from the file.
  Place& other = new_place(10, 10);
  place_view.enter_place(other.floor_recno);
  place_view.load_floor_map("SAVED.FLM");
  ASSERT_EQ(other.width(), 60);
  for (i32 y = 0; y < 60; ++y)
    for (i32 x = 0; x < 60; ++x) ASSERT_EQ(other.cell_code(x, y), p.cell_code(x, y)) << x << ", " << y;
  // The tools' writer makes the same file from a letter grid, runs of 255 at most.
  // Column by column: S S S | S G O | S S S.
  const std::vector<u8> text = kvtools::floor_map_from_text("SSS\nSGS\nSOS\n", "t");
  // Runs carry on across a column's end: the three S of column 0 and the first S of column 1 make
  // one run of 4.
  EXPECT_EQ(text, map_bytes(3, 3, {'S', 4, 'G', 1, 'O', 1, 'S', 3}));
  const std::vector<u8> long_run = kvtools::make_floor_map(20, 20, [](i32, i32) { return StoreyGrid::OPEN; });
  // A count is one byte, so the 400 equal cells split into 255 and 145.
  EXPECT_EQ(long_run, map_bytes(20, 20, {'O', 255, 'O', 145}));
  // Rows of unequal length and letters outside the table are refused when the map is built, before
  // a file exists.
  EXPECT_THROW(kvtools::floor_map_from_text("SS\nS\n", "t"), std::runtime_error);
  EXPECT_THROW(kvtools::floor_map_from_text("S?\n", "t"), std::runtime_error);
}

TEST_F(PlaceSceneTest, ABadFloorMapIsFatalNamingTheFile) {
  show_new_place();
  const struct {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"a wrong magic", {'F', 'l', 'o', 'r', 3, 0, 2, 0, 'O', 6}},
      {"no width", map_bytes(0, 2, {'O', 6})},
      {"too wide", map_bytes(1025, 1, {'O', 255})},
      {"a negative height", map_bytes(3, -1, {'O', 6})},
      {"a run of 0", map_bytes(3, 2, {'O', 0, 'O', 6})},
      {"runs that end early", map_bytes(3, 2, {'O', 5})},
      {"a cut run", map_bytes(3, 2, {'O', 5, 'S'})},
  };
  // Most cases break one thing in a map that otherwise fits 3 x 2 = 6 cells. The run of 0, for
  // instance, is followed by a full run of 6, so skipping it would yield a complete grid; it must
  // be refused for itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put_map("BAD.FLM", c.bytes);
    EXPECT_FATAL(place_view.load_floor_map("BAD.FLM"), "\"SCRIPT\\RPG\\BAD.FLM\", is not a valid Floor Map file");
  }
  // A missing file is fatal as well, and the message still has to name it.
  EXPECT_FATAL(place_view.load_floor_map("NONE.FLM"), "NONE.FLM");
  EXPECT_FATAL(place_view.load_floor_map(std::string(260, 'A').c_str()), "file name is too long");
}

TEST_F(PlaceSceneTest, RectanglesOfCellKinds) {
  Place& p = show_new_place();
  // Kind names match in any letter case, and both corners belong to the rectangle, which is why
  // (3, 3) changes.
  place_view.set_floor_loc(2, 2, 3, 3, "stage");
  EXPECT_EQ(p.cell_code(3, 3), StoreyGrid::STAGE);
  place_view.set_floor_loc(58, 58, 70, 70, "Blocked_Unit");  // clipped to the grid
  EXPECT_EQ(p.cell_code(59, 59), StoreyGrid::BLOCKED_UNIT);
  // An unknown name must leave the cells as they were rather than fall back to OPEN, as an unknown
  // letter in a Floor Map does.
  place_view.set_floor_loc(2, 2, 3, 3, "LAVA");  // no such kind
  EXPECT_EQ(p.cell_code(3, 3), StoreyGrid::STAGE);
  EXPECT_EQ(floor_map::kind_by_name("unit_on_stage"), StoreyGrid::UNIT_ON_STAGE);
  // Unlike the names, the letters depend on case: 's' is the wall that is not shared, 'S' the one
  // that can be.
  EXPECT_EQ(floor_map::letter_of(StoreyGrid::WALL_NOT_SHARE), 's');
}

// Item names match in any case but directions do not: "N" works and "n" makes nothing. Accepted
// directions map to even numbers, 0, 2, 4 and 6 clockwise from north.
TEST_F(PlaceSceneTest, ItemsAndSetsByNameAndDirection) {
  Place& p = show_new_place();
  const struct {
    const char* direction;
    i32 dir;  // -1: nothing made
  } cases[] = {{"N", 0}, {"East", 2}, {"S", 4}, {"W", 6}, {"n", -1}, {"", -1}, {"X", -1}};
  i16 y = 5;
  for (const auto& c : cases) {
    const i32 item = place_view.add_item("chair1", c.direction, 5, y);
    // Moves on after refused directions too, so every try has its own free cells and a 0 can only
    // come from the direction.
    y += 3;
    if (c.dir < 0) {
      EXPECT_EQ(item, 0) << c.direction;
      continue;
    }
    ASSERT_GT(item, 0) << c.direction;
    EXPECT_EQ(item_array[item]->direction, c.dir);
  }
  // Four of the seven directions were valid; refused ones must leave no half-made item in the
  // list.
  EXPECT_EQ(p.item_count(), 4);
  EXPECT_EQ(place_view.add_item("NOSUCH", "N", 20, 20), 0);
  EXPECT_EQ(p.item_count(), 4);
  place_view.del_item(p.get_item2_recno(1));
  EXPECT_EQ(p.item_count(), 3);

  const i32 set = place_view.add_set("TABLE4", "N", 30, 30);
  ASSERT_GT(set, 0);
  EXPECT_EQ(place_view.add_set("TABLE4", "s", 40, 40), 0);
  EXPECT_EQ(p.extra_list_count(), 1);
  // A set's items are appended to the place's item list, so the last entry belongs to the set just
  // added.
  const i32 member = p.get_item2_recno(p.item_count());
  ASSERT_EQ(item_array[member]->item_set, set);
  place_view.del_item(member);  // a member takes its whole set
  EXPECT_EQ(p.extra_list_count(), 0);
  EXPECT_EQ(p.item_count(), 3);
  place_view.add_set("TABLE2", "N", 30, 30);
  place_view.del_set(p.get_item_set(1));
  EXPECT_EQ(p.extra_list_count(), 0);
  // An item of another place is left alone.
  Place& other = new_place();
  // Made directly on the other storey, while the view still shows the first place; the handle is
  // valid but not the shown place's.
  const i32 foreign = other.create_item(item_res.search_item("CHAIR1"), 0, 5, 5, false, false);
  place_view.del_item(foreign);
  EXPECT_EQ(other.item_count(), 1);
}

// A unique model makes a `kUnitPlayer2`, a head and body pair a `kUnitPlayer1`. Copies and the
// player's own avatar must take over whichever look their source has.
TEST_F(PlaceSceneTest, AvatarsTheirCopiesAndThePlayersOwn) {
  Place& p = show_new_place();
  const i32 unique = place_view.add_unit("chef_m", "uniq_quillet", "", 10, 12, 3, "ARENA1", "Quillet");
  ASSERT_GT(unique, 0);
  Unit& u = *unit_array[unique];
  EXPECT_EQ(u.f.unit_type, kUnitPlayer2);
  EXPECT_EQ(u.f.look.unique_model, model_res.search_unique("UNIQ_QUILLET", model_res.search_class("CHEF_M")));
  // A direction step is 32 units of facing: 3 * 32 = 96.
  EXPECT_EQ(u.f.facing, 96);
  EXPECT_EQ(u.cell_x(), 10);
  EXPECT_STREQ(avatar(unique)->p.name, "Quillet");
  EXPECT_NE(avatar(unique)->script, nullptr);
  const i32 pair =
      place_view.add_unit("CHEF_M", "HEAD_CHEF_M", "BODY_CHEF_M", 20, 20, 0, "", std::string(40, 'n').c_str());
  ASSERT_GT(pair, 0);
  EXPECT_EQ(unit_array[pair]->f.unit_type, kUnitPlayer1);
  EXPECT_EQ(unit_array[pair]->f.look.model, model_res.search_body("BODY_CHEF_M", 0));
  EXPECT_STREQ(avatar(pair)->p.name, "");  // over 32 characters: ignored
  EXPECT_EQ(avatar(pair)->script, nullptr);
  // Tries an unknown class, then a known class with an unknown model; either one alone makes the
  // call return 0.
  for (const char* cls : {"NOSUCH", "CHEF_M"})
    EXPECT_EQ(place_view.add_unit(cls, "NOSUCH", "", 30, 30, 0, "", "x"), 0) << cls;

  // Copies take the source's look and remember it; the player's own goes
  // when a new one comes.
  const i32 copy = place_view.copy_unit(unique, 30, 30, 2, "Copy");
  ASSERT_GT(copy, 0);
  EXPECT_EQ(unit_array[copy]->f.look.unique_model, u.f.look.unique_model);
  EXPECT_EQ(avatar(copy)->p.partner, unique);
  const i32 pair_copy = place_view.copy_unit(pair, 34, 30, 2, "Copy");
  ASSERT_GT(pair_copy, 0);
  EXPECT_EQ(unit_array[pair_copy]->f.look.model_set, unit_array[pair]->f.look.model_set);
  const i32 first = place_view.place_player_unit(unique, 40, 40, 0, "Me");
  EXPECT_EQ(p.player_unit, first);
  // Taken while the first player avatar is present, so an equal count afterwards shows a
  // replacement and not an addition.
  const i32 count = p.unit_count();
  const i32 second = place_view.place_player_unit(pair, 44, 40, 0, "Me");
  EXPECT_EQ(p.player_unit, second);
  EXPECT_EQ(p.unit_count(), count);  // the first went, the second came
  EXPECT_EQ(unit_array[second]->f.look.model_set, unit_array[pair]->f.look.model_set);
  (void)first;
  place_view.del_unit(copy);
  EXPECT_EQ(p.find_unit(u16(copy)), 0);
  // A storey that makes no unit: nothing, and the place keeps none.
  register_unit_class(kUnitPlayer2, nullptr);
  // The old player avatar is removed before the new one is made, so a failed creation leaves
  // `player_unit` at 0 instead of pointing at a deleted unit.
  EXPECT_EQ(place_view.place_player_unit(unique, 48, 48, 0, "Me"), 0);
  EXPECT_EQ(p.player_unit, 0);
  register_player_class();
}

TEST_F(PlaceSceneTest, LightsOfTheScriptsByHandle) {
  Place& p = show_new_place();
  // Sectors are numbered from 1, but the lights inside one from 0.
  SceneSector& sector = *p.scene->get_sector(1);
  // Colour parts arrive as floats and are cut, not rounded, to whole numbers: 200.9 gives 200 and
  // 10.2 gives 10.
  const i32 light = place_view.add_light("point", Vector3(1, 2, 3), 0.5f, 0.25f, 400, 0.75f, 200.9f, 10.2f, 0);
  ASSERT_GT(light, 0);
  ASSERT_EQ(sector.get_light_count(), 1);
  const Light3D& l = *sector.get_light(0);
  EXPECT_EQ(l.type, Light3D::kPoint);
  EXPECT_FLOAT_EQ(l.position.z, 3);
  EXPECT_FLOAT_EQ(l.yaw, 0.5f);
  EXPECT_FLOAT_EQ(l.pitch, 0.25f);
  EXPECT_FLOAT_EQ(l.range, 400);
  EXPECT_FLOAT_EQ(l.intensity, 0.75f);
  EXPECT_EQ(l.color.r, 200);
  EXPECT_EQ(l.color.g, 10);
  EXPECT_TRUE(l.is_enabled());
  EXPECT_EQ(place_view.add_light("NEON", Vector3(), 0, 0, 1, 1, 0, 0, 0), 0);
  place_view.del_light(light + 5);
  EXPECT_EQ(sector.get_light_count(), 1);
  // Another place's handle does not reach this sector.
  Place& other = show_new_place();
  place_view.del_light(light);
  // The count is of the first place's sector, which keeps its light until that place is shown
  // again.
  EXPECT_EQ(sector.get_light_count(), 1);
  place_view.enter_place(p.floor_recno);
  place_view.del_light(light);
  EXPECT_EQ(sector.get_light_count(), 0);
  (void)other;
}

TEST_F(PlaceSceneTest, CurvesAndDecorListedWithThePlace) {
  Place& p = show_new_place();
  const i32 straight = place_view.add_curve_straight(Vector3(0, 0, 0), Vector3(10, 0, 0));
  const i32 bezier =
      place_view.add_curve_bezier(Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(2, 1, 0), Vector3(3, 0, 0));
  ASSERT_EQ(p.curve_count(), 2);
  // Places number their curves from 1 in the order added, so the bezier is second.
  EXPECT_EQ(p.get_curve(2)->as_bezier(), curve_array[i16(bezier)]);
  place_view.del_curve(straight);
  // Deleting closes the gap: the bezier moves up to position 1 while its record number stays the
  // same.
  ASSERT_EQ(p.curve_count(), 1);
  EXPECT_EQ(p.curve_recno(1), bezier);
  // Found in its folder, by the folder's scan, and by the whole tree's.
  EXPECT_GT(place_view.add_decor("MODEL\\EXTERIOR\\DECOR\\ARENA", "cooking_arena", Vector3(1, 2, 3), 0.5f), 0u);
  EXPECT_GT(place_view.add_decor("MODEL\\EXTERIOR\\DECOR\\", "cooking_arena", Vector3(), 0), 0u);
  EXPECT_GT(place_view.add_decor("", "FOUNTAIN1", Vector3(), 0), 0u);
  EXPECT_EQ(place_view.add_decor("", "no_such_model", Vector3(), 0), 0u);
  // Three of the four calls found a model; the failed one adds no list entry.
  ASSERT_EQ(p.decor_count(), 3);
  const Decor& d = *p.get_decor(1);
  EXPECT_EQ(d.floor, p.floor_recno);
  EXPECT_EQ(d.city, 0);
  EXPECT_FLOAT_EQ(d.z, 3);
  EXPECT_FLOAT_EQ(d.placed_heading, 0.5f);
}

TEST_F(PlaceSceneTest, AreasAndTheUnitsInThem) {
  Place& p = show_new_place();
  place_view.add_area(2, 10, 10, 20, 20);
  place_view.add_area(2, 15, 15, 25, 25);
  // Corners are inclusive, so each rectangle is 11 x 11 = 121 cells. They overlap in 15..20 both
  // ways, 6 x 6 = 36 cells that count once, giving 206.
  EXPECT_EQ(p.get_area(2)->area(), 121 + 121 - 36);
  place_view.del_area(2, 21, 10, 25, 25);
  // Columns 21 to 25 go. What is left of the second rectangle outside the first is columns 15..20
  // by rows 21..25, 6 x 5 = 30 cells, so 151 remain.
  EXPECT_EQ(p.get_area(2)->area(), 121 + 6 * 5);
  place_view.add_area(0, 1, 1, 2, 2);  // outside 1..maxArea: nothing
  place_view.add_area(9, 1, 1, 2, 2);
  const i32 inside = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 12, 12, 0, "", "a");
  const i32 half = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 20, 14, 0, "", "b");
  ASSERT_GT(inside, 0);
  ASSERT_GT(half, 0);
  // The unit at 12 covers cells 12 and 13, all within the area; a unit counts only when its whole
  // footprint is inside.
  EXPECT_TRUE(place_view.unit_is_in_area(inside, 2));
  EXPECT_FALSE(place_view.unit_is_in_area(half, 2));  // cells 20 and 21: one of them outside
  EXPECT_FALSE(place_view.unit_is_in_area(inside, 1));
  // An area number beyond the limit and a unit number of 0 answer false rather than failing.
  EXPECT_FALSE(place_view.unit_is_in_area(inside, 9));
  EXPECT_FALSE(place_view.unit_is_in_area(0, 2));
}

TEST_F(PlaceSceneTest, SubPlacesAndTheirAvatarAndScriptNames) {
  Place& top = show_new_place();
  const i32 me = place_view.place_player_unit(place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 5, 5, 0, "", "chef"), 8,
                                              8, 0, "Player");
  ASSERT_GT(me, 0);
  // Only makes the storey; the view stays on the parent until `goto_subplace`.
  const i32 sub = place_view.create_subplace();
  ASSERT_GT(sub, 0);
  Place& s = *place_of_floor(sub);
  EXPECT_EQ(s.width(), 50);
  EXPECT_EQ(s.parent, top.floor_recno);
  place_view.goto_subplace(sub);
  EXPECT_EQ(place_view.get_place(), &s);
  // A sub-place has no name: the new avatar starts at (0, 0) facing 0.
  ASSERT_GT(s.player_unit, 0);
  Unit& there = *unit_array[s.player_unit];
  EXPECT_EQ(there.cell_x(), 0);
  EXPECT_EQ(there.cell_y(), 0);
  EXPECT_STREQ(there.as_player()->p.name, "Player");
  EXPECT_NE(top.find_unit(u16(me)), 0);  // the old one stays
  // -1 stands for the parent of the place shown, both here and in `set_script_name`.
  place_view.goto_subplace(-1);
  EXPECT_EQ(place_view.get_place(), &top);
  place_view.goto_subplace(-1);  // a top place has no parent
  // A number with no place behind it leaves the view where it is.
  place_view.goto_subplace(999);
  EXPECT_EQ(place_view.get_place(), &top);

  // Script names: the place itself, its parent, a sub-place; contents stay.
  top.set_script_name("ARENA1");
  // Runs a frame so that the script is compiled; without a root there would be nothing for the
  // rename to drop.
  place_view.process();
  ASSERT_TRUE(top.has_script_root());
  const i32 items = place_view.add_item("CHAIR1", "N", 30, 30);
  ASSERT_GT(items, 0);
  // Cleared so that the check below can tell whether the rename asks for a restart.
  top.restart = 0;
  // 0 means the place shown. The view adds ".TXT" to the name, whereas `Place::set_script_name`
  // stores it as given.
  place_view.set_script_name("STAGE1", 0);
  EXPECT_STREQ(top.script_name, "STAGE1.TXT");
  EXPECT_FALSE(top.has_script_root());
  EXPECT_EQ(top.restart, 0);
  EXPECT_EQ(top.item_count(), 1);
  place_view.set_script_name("INNER", sub);
  EXPECT_STREQ(s.script_name, "INNER.TXT");
  // The parent is looked up from the place shown, so the sub-place has to be entered before -1 can
  // reach `top`.
  place_view.enter_place(sub);
  place_view.set_script_name("OUTER", -1);
  EXPECT_STREQ(top.script_name, "OUTER.TXT");
  // 257 characters plus the four of ".TXT" make 261, one over the limit, so the old name stays.
  place_view.set_script_name(std::string(257, 'a').c_str(), -1);  // with ".TXT" over 260
  EXPECT_STREQ(top.script_name, "OUTER.TXT");
}

TEST_F(PlaceSceneTest, TheCameraAlongACurve) {
  show_new_place();
  const i32 curve = place_view.add_curve_straight(Vector3(0, 0, 100), Vector3(1000, 0, 100));
  Camera3D from;
  // These values do not come from the curve; odd numbers show that the step carries them over from
  // the starting camera.
  from.field = 1.5f, from.ortho_scale = 2, from.roll = 0.1f;
  Camera3D at = from;
  // Before any valid mode the step gives no position.
  place_view.cam_follow_curve(curve, 1000, 0.2f, 0.2f, "sideways", 1);
  // The mode is static and the fixture's teardown sets it back to 0, so this step starts without
  // one left by an earlier test.
  PlaceView::camera_curve_step(at, from, from, 0.5f, nullptr);
  EXPECT_EQ(at, from);
  place_view.cam_follow_curve(curve, 1000, 0.2f, 0.2f, "NORMAL", 1);
  EXPECT_EQ(PlaceView::curve_mode, PlaceView::kCurveNormal);
  EXPECT_EQ(place_view.cam_man->duration, 1000);
  EXPECT_FLOAT_EQ(place_view.cam_man->accel_fraction, 0.2f);
  // A quarter of the way along 1000 units puts the eye at x = 250; the step takes the fraction as
  // given and does not apply the acceleration set above.
  PlaceView::camera_curve_step(at, from, from, 0.25f, nullptr);
  // The camera holds the point looked at, so the eye on the curve has to be worked out from it.
  CameraEye eye = BaseView::orbit_to_eye(at);
  EXPECT_NEAR(eye.eye_x, 250, 0.5f);
  EXPECT_NEAR(eye.eye_z, 100, 0.5f);
  EXPECT_GT(at.x, eye.eye_x);  // looking ahead along the curve
  EXPECT_FLOAT_EQ(at.field, 1.5f);
  EXPECT_FLOAT_EQ(at.ortho_scale, 2);
  EXPECT_FLOAT_EQ(at.roll, 0.1f);
  // An unknown word keeps the mode; reverse runs from the end, looking back.
  place_view.cam_follow_curve(curve, 1000, 0, 0, "upside", 1);
  EXPECT_EQ(PlaceView::curve_mode, PlaceView::kCurveNormal);
  place_view.cam_follow_curve(curve, 1000, 0, 0, "reverse", 1);
  PlaceView::camera_curve_step(at, from, from, 0.25f, nullptr);
  eye = BaseView::orbit_to_eye(at);
  // Running backwards, a quarter of the way is 1000 - 250 = 750.
  EXPECT_NEAR(eye.eye_x, 750, 0.5f);
  EXPECT_LT(at.x, eye.eye_x);
  // The unit mode without a unit gives no position.
  place_view.cam_follow_curve(curve, 1000, 0, 0, "unit", 0);
  // `at` still holds the reverse step's result, so the comparison needs this copy and not `from`.
  Camera3D kept = at;
  PlaceView::camera_curve_step(at, from, from, 0.5f, nullptr);
  EXPECT_EQ(at, kept);
}

}  // namespace
