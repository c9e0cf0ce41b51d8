// A restaurant's storeys from its floor plans: file names, the FLIC and
// bitmap paths, refused plans, the extra storey; and the plan writer.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/tables/building_res.h"
#include "gfx/bound_box.h"
#include "lib/content_build.h"
#include "lib/image_writers.h"
#include "lib/storey_plan.h"
#include "world/firm/firm_fixture.h"
#include "path/path_finder.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_door.h"

using namespace firmtest;

namespace {

using Cell = StoreyGrid::CellCode;
// Must be the name of the building citytest::kSmallSteak: plan file names are made from it, and a
// plan filed under another name would not be found.
constexpr const char* kSteak = "Steak House small";  // 12 x 10 cells inside

// A plan of w x h cells: walls round open floor, cell (1, 1) marked with
// `mark` so frames can be told apart.
std::string plan_rows(int w, int h, char mark = '.') {
  // Each row ends in a newline, as the plan parser works line by line. The mark needs w and h of
  // at least 3: in a 2-cell-wide plan x == 1 is already the right wall, which is tested first.
  std::string s;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) s += x == 0 || y == 0 || x == w - 1 || y == h - 1 ? '#' : x == 1 && y == 1 ? mark : '.';
    s += '\n';
  }
  return s;
}

std::vector<u8> bitmap_of(const std::string& text) {
  // With false the text is a bitmap plan: one storey, and a `frame` line in it would be refused.
  return kvtools::storey_plan_bmp(kvtools::parse_storey_plan(text, "test", false));
}

// Puts a `frame` line before each plan, since the parser refuses cells that come before the first
// one. The plans must be of equal height, or parsing throws.
std::vector<u8> flic_of(const std::vector<std::string>& frames) {
  std::string text;
  for (const std::string& f : frames) text += "frame\n" + f;
  return kvtools::storey_plan_flic(kvtools::parse_storey_plan(text, "test", true));
}

// Writes below the working directory, where restaurants look for FLX. Creating a folder that
// already exists does nothing, so a test may write several plans in a row.
void write_plan(const std::string& name, const std::vector<u8>& bytes) {
  std::filesystem::create_directories("FLX");
  kvtest::write_file("FLX/" + name, bytes);
}

class FirmFloorsTest : public FirmTest {
 protected:
  // floor_array goes after the base fixture, because a restaurant deletes its storeys through it
  // as it goes. Removing FLX keeps one test's plans from being found by the next, which may count
  // on their absence.
  void TearDown() override {
    FirmTest::TearDown();
    floor_array.deinit();
    std::filesystem::remove_all("FLX");
  }
  // A player restaurant in the small steak house, `storeys` high, using
  // the top `used` of them.
  static Firm& add_steak(i32 storeys, i32 used) {
    new_city(8, 8);
    // The plans are read during this call, so a test writes its files and starts its BoxRecorder
    // beforehand; a later recorder would miss the loading messages.
    const i32 r = occupier_array.add_firm(1, {384, 384, 0}, 0, citytest::kSmallSteak, u16(storeys), u16(used), 1, 1, 0,
                                          0, "Blue Door", 0, 0, 0);
    return *occupier_array[r]->as_firm();
  }
  // Lets a test compare messages with an expected list, so that a failure prints the unexpected
  // texts and not just their number.
  static std::vector<std::string> texts(const kvtest::BoxRecorder& boxes) {
    std::vector<std::string> out;
    for (const auto& c : boxes.calls) out.push_back(c.text);
    return out;
  }
};

// The player's one-storey restaurant has the suffix O or -1, and the waiting storey uses the same
// two names. With more storeys the bitmap suffix is -2 and the storey number, so storey 2 of 3
// reads -22. A rival gets the bare name however many storeys it has.
TEST(FirmFloors, PlanNamesFollowOwnerAndStoreyCount) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Firm::floor_anim_name("HALL", 1, false), "FLX\\HALLO.FLR"},
      {Firm::floor_anim_name("HALL", 1, true), "FLX\\HALL.FLR"},
      {Firm::floor_anim_name("HALL", 2, false), "FLX\\HALL.FLR"},
      {Firm::floor_bitmap_name("HALL", 1, false, 1), "FLX\\HALL-1.BMR"},
      {Firm::floor_bitmap_name("HALL", 3, false, 2), "FLX\\HALL-22.BMR"},
      {Firm::floor_bitmap_name("HALL", 3, true, 3), "FLX\\HALL.BMR"},  // one bitmap for every storey
      {Firm::alt_floor_anim_name("HALL"), "FLX\\HALLO.FLR"},
      {Firm::alt_floor_bitmap_name("HALL"), "FLX\\HALL-1.BMR"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(FirmFloorsTest, AnimationFramesGoToTheStoreysFromTheMainOneUp) {
  // Five storeys, the restaurant on the top two: main storey index 4.
  std::vector<std::string> frames;
  // A different mark in each frame shows which frame a storey was given.
  for (char mark : {'D', 'w', 'a', 'S', 'x'}) frames.push_back(plan_rows(12, 10, mark));
  write_plan(std::string(kSteak) + ".FLR", flic_of(frames));
  kvtest::BoxRecorder boxes;
  Firm& f = add_steak(5, 2);
  EXPECT_TRUE(boxes.calls.empty());
  ASSERT_EQ(f.get_floor_count(), 5);
  // Storeys 1 to 3, below the main one, share the first frame (D); storey 4 takes the second (w)
  // and storey 5 the third (a). The frames marked S and x reach no storey.
  const u8 want[] = {Cell::LOBBY_DOOR, Cell::LOBBY_DOOR, Cell::LOBBY_DOOR, Cell::WINDOW_RECT, Cell::WINDOW_ARCH};
  for (i32 n = 1; n <= 5; ++n) {
    Floor* s = f.get_floor(n);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->cell_code(1, 1), want[n - 1]) << n;
    EXPECT_EQ(s->floor_no, n);
    EXPECT_EQ(s->floor_kind, Floor::kFloorStorey);
    EXPECT_EQ(s->owner_recno, f.record_no);
    EXPECT_EQ(s->width(), 12);
    EXPECT_EQ(s->height(), 10);
    // Element 14 of the flat matrix is row 3, column 2 (3 * 4 + 2), the height. Storey 1 stands at
    // the building's own height and storey 5 four storey heights above it.
    EXPECT_FLOAT_EQ(s->world_matrix[14], f.placement.m[3][2] + float(n - 1) * Floor::kStoreyHeight);
    EXPECT_GE(s->floor_texture, 1);
    EXPECT_GE(s->wall_texture, 1);
    EXPECT_EQ(s->get_firm(), &f);
    // A box of the building raised to this storey.
    BoundBox box, world;
    // The box starts at z 0, so the bottom of its world box is the height of the storey itself,
    // and its extent of 10 must come through unchanged.
    box.min = {0, 0, 0}, box.max = {16, 16, 10};
    s->get_world_box(world, box);
    EXPECT_FLOAT_EQ(world.max.z - world.min.z, 10);
    EXPECT_FLOAT_EQ(world.min.z, f.placement.m[3][2] + float(n - 1) * Floor::kStoreyHeight);
  }
  // The restaurant deletes its storeys as it goes.
  const u16 first = f.get_floor_recno(1);
  occupier_array.del(f.record_no);
  EXPECT_EQ(floor_array[first], nullptr);
}

TEST_F(FirmFloorsTest, BitmapsStopAtTheFirstMissingOne) {
  // Two storeys ask for -21 and -22; with the second file absent, loading keeps storey 1 and stops
  // there.
  write_plan(std::string(kSteak) + "-21.BMR", bitmap_of(plan_rows(12, 10, 'S')));
  kvtest::BoxRecorder boxes;
  Firm& f = add_steak(2, 2);
  ASSERT_EQ(f.get_floor_count(), 1);
  EXPECT_EQ(f.get_floor(1)->cell_code(1, 1), Cell::STAIR);
  EXPECT_EQ(f.get_floor(1)->cell_code(0, 0), Cell::WALL_CAN_SHARE);
  ASSERT_EQ(boxes.calls.size(), 1u);
  // The message names both files because either would have served: an animation for all storeys,
  // or a bitmap for this one.
  EXPECT_NE(boxes.calls[0].text.find("The floor bitmap FLX\\Steak House small.FLR and FLX\\Steak House small-22.BMR "
                                     "not found"),
            std::string::npos)
      << boxes.calls[0].text;
}

TEST_F(FirmFloorsTest, ARefusedBitmapEndsTheStoreysAfterIt) {
  write_plan(std::string(kSteak) + "-21.BMR", bitmap_of(plan_rows(12, 10)));
  // One cell narrower than the building's 12, which is enough for a refusal: a bitmap has to fit
  // the building's size.
  write_plan(std::string(kSteak) + "-22.BMR", bitmap_of(plan_rows(11, 10)));
  // A sound third plan. The count of 1 shows that loading ends at the refused storey and does not
  // skip over it, which would leave a gap in the numbering.
  write_plan(std::string(kSteak) + "-23.BMR", bitmap_of(plan_rows(12, 10)));
  kvtest::BoxRecorder boxes;
  Firm& f = add_steak(3, 3);
  EXPECT_EQ(f.get_floor_count(), 1);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("does not match with the size of building Steak House small"), std::string::npos);
}

TEST_F(FirmFloorsTest, ARestaurantWithoutPlansIsSetUpWithoutStoreys) {
  kvtest::BoxRecorder boxes;
  Firm& f = add_steak(1, 1);
  EXPECT_EQ(f.get_floor_count(), 0);
  EXPECT_EQ(f.get_floor(1), nullptr);
  EXPECT_EQ(boxes.calls.size(), 1u);
  // Asking for the waiting storey tries its own plan files and reports them missing in a second
  // message; the first came from setting up the restaurant.
  EXPECT_EQ(f.get_alt_floor(), nullptr);
  EXPECT_EQ(boxes.calls.size(), 2u);
}

// Asked before a founding pays: the plans a restaurant of the building
// would read, each found and sound, or the message their loading gives.
TEST_F(FirmFloorsTest, PlansProblemNamesWhatTheLoadingWouldRefuse) {
  new_city(8, 8);
  const std::string b = kSteak;
  // `files` is everything in FLX for the case. A player's restaurant of two storeys needs -21, -22
  // and the waiting storey's -1, while with one storey a single O.FLR serves both the storey and
  // the waiting one.
  struct Case {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    i32 storeys;
    bool rival;
    std::string want;  // part of the problem; empty for none
  } cases[] = {
      {{}, 2, false, "The floor bitmap FLX\\" + b + ".FLR and FLX\\" + b + "-21.BMR not found"},
      {{{b + "-21.BMR", bitmap_of(plan_rows(12, 10))}, {b + "-1.BMR", bitmap_of(plan_rows(12, 10))}},
       2,
       false,
       "FLX\\" + b + "-22.BMR not found"},
      {{{b + "-21.BMR", bitmap_of(plan_rows(12, 10))}, {b + "-22.BMR", bitmap_of(plan_rows(12, 10))}},
       2,
       false,
       "FLX\\" + b + "-1.BMR not found"},  // the waiting storey
      {{{b + "-21.BMR", bitmap_of(plan_rows(12, 10))},
        {b + "-22.BMR", bitmap_of(plan_rows(10, 10))},
        {b + "-1.BMR", bitmap_of(plan_rows(12, 10))}},
       2,
       false,
       "-22.BMR does not match with the size of building " + b},
      {{{b + "-21.BMR", bitmap_of(plan_rows(12, 10))},
        {b + "-22.BMR", bitmap_of(plan_rows(12, 10))},
        {b + "-1.BMR", bitmap_of(plan_rows(12, 10))}},
       2,
       false,
       ""},
      {{{b + "O.FLR", flic_of({plan_rows(12, 9)})}}, 1, false, "is smaller than building " + b},
      {{{b + "O.FLR", flic_of({plan_rows(12, 10)})}}, 1, false, ""},
      {{{b + ".BMR", bitmap_of(plan_rows(12, 10))}}, 3, true, ""},  // a rival's one bitmap, no waiting storey
  };
  for (const Case& c : cases) {
    // Files of an earlier case would hide a gap: the second case writes -1.BMR, which the third
    // needs to be missing.
    std::filesystem::remove_all("FLX");
    for (const auto& [name, bytes] : c.files) write_plan(name, bytes);
    kvtest::BoxRecorder boxes;
    const std::string got = Firm::floor_plans_problem(citytest::kSmallSteak, c.storeys, c.rival);
    // An empty `want` needs its own comparison, because find("") succeeds in any string and would
    // let a real problem pass.
    if (c.want.empty())
      EXPECT_EQ(got, "") << c.files.size();
    else
      EXPECT_NE(got.find(c.want), std::string::npos) << got;
    // The problem comes back as text for the caller to use; a message box here would mean that the
    // check went through the reporting path of the loading.
    EXPECT_TRUE(boxes.calls.empty()) << "asking shows nothing";
  }
}

TEST_F(FirmFloorsTest, TheExtraStoreyIsBuiltWhenFirstAskedFromTheFirstFrame) {
  write_plan(std::string(kSteak) + "O.FLR", flic_of({plan_rows(12, 10, 'D'), plan_rows(12, 10, 'w')}));
  kvtest::BoxRecorder boxes;
  Firm& f = add_steak(1, 1);
  EXPECT_EQ(f.get_floor_count(), 1);
  // find_alt_floor looks without building, so it has to be asked before get_alt_floor, which
  // builds the storey on its first call.
  EXPECT_EQ(f.find_alt_floor(), nullptr);
  Floor* alt = f.get_alt_floor();
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(alt->floor_no, -1);
  EXPECT_EQ(alt->cell_code(1, 1), Cell::LOBBY_DOOR);
  EXPECT_EQ(f.alt_floor_recno, alt->floor_recno);
  EXPECT_EQ(f.get_alt_floor(), alt);  // built once
  EXPECT_EQ(f.get_floor_count(), 1);  // not a listed storey
  // Kept aside because free_alt_floor sets the field to 0, after which the freed slot could not be
  // looked up.
  const u16 recno = f.alt_floor_recno;
  f.free_alt_floor();
  EXPECT_EQ(f.alt_floor_recno, 0);
  EXPECT_EQ(floor_array[recno], nullptr);
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(FirmFloorsTest, AnimationsTooSmallOrUnreadableAreRefused) {
  write_plan(std::string(kSteak) + "O.FLR", flic_of({plan_rows(11, 10)}));
  {
    kvtest::BoxRecorder boxes;
    Firm& f = add_steak(1, 1);
    // The animation is 11 cells wide for a building of 12. The restaurant still exists, with no
    // storeys, and one message is shown.
    EXPECT_EQ(f.get_floor_count(), 0);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_NE(boxes.calls[0].text.find("The floor animation FLX\\Steak House smallO.FLR is smaller than building "
                                       "Steak House small"),
              std::string::npos)
        << boxes.calls[0].text;
    // Overwrites the same O.FLR, which is also the waiting storey's plan. A file that is there but
    // cannot be read as an animation is a fatal error, unlike one of the wrong size, which gives a
    // message.
    write_plan(std::string(kSteak) + "O.FLR", {1, 2, 3});
    EXPECT_FATAL(f.load_alt_floor(), "Error opening file FLX\\Steak House smallO.FLR");
  }
}

// The demo plans of content/FLX built as the data rule builds them.
void write_demo_plans() {
  const std::filesystem::path dir = std::filesystem::path(kvtest::source_dir()) / "content/FLX";
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!kvtools::ends_with_nocase(name, ".plan")) continue;
    // The inner suffix decides the format: X.FLR.plan has frames and becomes the animation X.FLR,
    // and other plans become bitmaps. Both lose only the .plan ending.
    const bool animation = kvtools::ends_with_nocase(name, ".FLR.plan");
    const kvtools::StoreyPlan plan = kvtools::parse_storey_plan(kvtools::read_text_file(e.path()), name, animation);
    write_plan(kvtools::name_without_suffix(e.path(), ".plan"),
               animation ? kvtools::storey_plan_flic(plan) : kvtools::storey_plan_bmp(plan));
  }
}

i32 count_cells(const Floor& f, u8 code) {
  i32 n = 0;
  for (i32 y = 0; y < f.height(); ++y)
    for (i32 x = 0; x < f.width(); ++x) n += f.cell_code(x, y) == code;
  // The comparison adds 1 for a match and 0 otherwise.
  return n;
}

TEST_F(FirmFloorsTest, FirmFittingsDemoPlansGiveDoorStairsAndWindows) {
  write_demo_plans();
  new_city(16, 16);
  const i32 hall = occupier_array.add_firm(1, {384, 384, 0}, 0, u16(building_res.search_by_name("DEMOHALL")), 2, 2, 1,
                                           1, 0, 0, "The Copper Pot", 0, 0, 0);
  Firm& h = *occupier_array[hall]->as_firm();
  ASSERT_EQ(h.get_floor_count(), 2);
  const ItemDoor* door = h.get_door();
  ASSERT_NE(door, nullptr);
  // The two-cell lobby door with the hall behind it faces the street.
  EXPECT_EQ(std::vector<i32>({door->x1, door->y1, door->direction}), std::vector<i32>({11, 1, 0}));
  for (i32 s = 1; s <= 2; ++s) {
    const Floor& f = *h.get_floor(s);
    std::vector<std::vector<i32>> items;
    // Items are numbered from 1, so the loop includes item_count() itself.
    for (i32 i = 1; i <= f.item_count(); ++i) {
      const Item* it = f.get_item2(i);
      items.push_back({it->item_type, it->x1, it->y1, it->direction});
    }
    // Rows are type, x1, y1 and direction. The vectors are compared in order, so placing door,
    // stairs and windows in another sequence would fail here even with the same items.
    std::vector<std::vector<i32>> want;
    if (s == 1) want.push_back({72, 11, 1, 0});
    // Staircases at the stair cells' smallest corner; the window runs along
    // the front wall and the left wall.
    want.push_back({s == 2 ? 122 : 121, 15, 7, 0});
    want.push_back({141, 3, 1, 4});
    want.push_back({141, 0, 8, 2});
    EXPECT_EQ(items, want) << s;
  }
}

TEST_F(FirmFloorsTest, TheDemoPlansGiveTheDemoRestaurantsTheirStoreys) {
  write_demo_plans();
  new_city(16, 16);
  kvtest::BoxRecorder boxes;
  const i32 hall = occupier_array.add_firm(1, {384, 384, 0}, 0, u16(building_res.search_by_name("DEMOHALL")), 2, 2, 1,
                                           1, 0, 0, "The Copper Pot", 0, 0, 0);
  const i32 grill = occupier_array.add_firm(1, {2432, 2432, 0}, 0, u16(building_res.search_by_name("DEMOGRILL")), 1, 1,
                                            1, 1, 0, 0, "Chez Millbrook", 0, 0, 0);
  Firm& h = *occupier_array[hall]->as_firm();
  Firm& g = *occupier_array[grill]->as_firm();
  ASSERT_EQ(h.get_floor_count(), 2);
  ASSERT_EQ(g.get_floor_count(), 1);
  ASSERT_NE(h.get_alt_floor(), nullptr);
  ASSERT_NE(g.get_alt_floor(), nullptr);
  // Covers both set-ups and both waiting storeys, so it has to follow the get_alt_floor calls
  // above.
  EXPECT_EQ(texts(boxes), std::vector<std::string>{});

  for (i32 n = 1; n <= 2; ++n) {
    const Floor& s = *h.get_floor(n);
    EXPECT_EQ(s.width(), 24);
    // 576 cells less 24 less 1 leaves 551 usable ones.
    EXPECT_EQ(s.usable_count, 24 * 24 - 24 - 1) << n;  // the pavement and the cut corner
    EXPECT_EQ(count_cells(s, Cell::LOBBY_DOOR), n == 1 ? 2 : 0);
    // The block runs from (15, 7) to (22, 15) with both ends counted: 22 - 15 + 1 = 8 columns and
    // 15 - 7 + 1 = 9 rows, 72 cells.
    EXPECT_EQ(count_cells(s, Cell::STAIR), 8 * 9);
    EXPECT_EQ(count_cells(s, Cell::WINDOW_RECT), 6);
    EXPECT_EQ(count_cells(s, Cell::WINDOW_ARCH), 1);
    EXPECT_EQ(s.cell_code(15, 7), Cell::STAIR);
    EXPECT_EQ(s.cell_code(22, 15), Cell::STAIR);
    EXPECT_EQ(s.cell_code(0, 9), Cell::WINDOW_RECT);
    // Rooms side by side at the back, the stairs' five landing rows free;
    // the well behind the stairs is closed off on the ground storey only,
    // the strip below the restrooms upstairs.
    EXPECT_TRUE(s.check_area(1, 14, 9, n == 1 ? 22 : 20, false)) << n;
    EXPECT_TRUE(s.check_area(n == 1 ? 10 : 11, 16, 18, 22, false)) << n;
    // The comparison is the expected answer itself: rows 21 and 22 must be free on storey 1 and
    // must not be on storey 2.
    EXPECT_EQ(s.check_area(1, 21, 9, 22, false), n == 1) << n;
    EXPECT_TRUE(s.check_area(15, 2, 22, 6, false));
    EXPECT_EQ(s.check_area(19, 16, 22, 21, false), n == 2) << n;
  }
  EXPECT_EQ(h.get_floor(1)->cell_code(11, 1), Cell::LOBBY_DOOR);
  EXPECT_EQ(h.get_floor(1)->cell_code(11, 0), Cell::AIR);  // outside beyond the door
  const Floor& gs = *g.get_floor(1);
  EXPECT_EQ(gs.height(), 24);
  EXPECT_EQ(count_cells(gs, Cell::LOBBY_DOOR), 2);
  EXPECT_TRUE(gs.check_area(1, 14, 9, 22, false));
  EXPECT_EQ(g.get_alt_floor()->cell_code(7, 1), Cell::LOBBY_DOOR);

  // A rival's bitmap of the hall reads as a storey of its size.
  const std::vector<u8> rival = kvtools::read_binary_file("FLX/DEMOHALL.BMR");
  std::vector<u8> cells;
  EXPECT_TRUE(Firm::read_floor_bitmap(rival.data(), rival.size(), "DEMOHALL.BMR", "DEMOHALL", 24, 24, cells));

  // People walk from the door to the stairs' landing and the back corner.
  PathFinder finder;
  finder.init();
  finder.set_mover(1, 1, PASS_OPEN, 0);
  Floor& ground = *h.get_floor(1);
  EXPECT_TRUE(finder.find_path(ground, 11, 2, 19, 3, 19, 3, 19, 3, false, false, 0, 0));
  // The way goes 8 columns across and 1 row down. A cost of 8, not 9, means that the row is gained
  // by a diagonal step at no extra cost.
  EXPECT_EQ(finder.get_result_cost(nullptr), 8);
  EXPECT_TRUE(finder.find_path(ground, 11, 2, 1, 21, 1, 21, 1, 21, false, false, 0, 0));
  finder.deinit();
}

TEST(FirmFloors, BitmapRowsDropTheirFillerBytes) {
  // 10 cells: 30-byte rows padded to 32.
  const std::string text = "#.~DwaS%x#\n..........\n#SSSS.....\n";
  const kvtools::StoreyPlan plan = kvtools::parse_storey_plan(text, "test", false);
  const std::vector<u8> file = kvtools::storey_plan_bmp(plan);
  std::vector<u8> cells;
  ASSERT_TRUE(Firm::read_floor_bitmap(file.data(), file.size(), "p", "b", 10, 3, cells));
  Floor f;
  f.init_for_place(10, 3, cells.data(), Floor::ImageKind::bmp);
  Floor g;
  g.init_for_place(10, 3, plan.frames[0].data(), Floor::ImageKind::flc);
  // The same plan read as a bitmap and as raw frame cells must agree byte for byte. The 30 cells
  // take 60 bytes, two for each. Were the 2 filler bytes kept, the second row would start 2 bytes
  // off.
  EXPECT_EQ(std::vector<u8>(f.cells(), f.cells() + 60), std::vector<u8>(g.cells(), g.cells() + 60));
  EXPECT_EQ(f.cell_code(1, 2), Cell::STAIR);
  // Of the 30 cells the single ~ is not usable.
  EXPECT_EQ(f.usable_count, 29);
}

TEST(FirmFloors, BitmapsOfAnotherKindAreRefusedWithTheirMessage) {
  const std::vector<u8> good = bitmap_of(plan_rows(4, 3));
  // Patches one little-endian header field in a copy of the good file. In a BMP, offset 10 holds
  // the start of the pixels, 22 the height and 30 the compression; a negative height means rows
  // stored top-down.
  auto with_i32 = [&](size_t at, i32 v) {
    std::vector<u8> b = good;
    le::put(&b[at], v);
    return b;
  };
  // One index for each of the 4 x 3 cells.
  const std::vector<u8> palette(6, 0), indices(12, 0);
  struct Case {
    const char* what;
    std::vector<u8> file;
    const char* message;
  } cases[] = {
      {"8-bit", kvtools::encode_bmp8(4, 3, palette, indices), "The floor bitmap p is not in 24bits format"},
      {"RLE", with_i32(30, 1), "The floor bitmap p must be in uncompressed format."},
      {"narrow", bitmap_of(plan_rows(3, 3)), "The floor bitmap p does not match with the size of building b"},
      {"top-down", with_i32(22, -3), "does not match with the size"},
      {"offset beyond", with_i32(10, 1 << 20), "does not match with the size"},
      {"rows cut", std::vector<u8>(good.begin(), good.end() - 2), "does not match with the size"},
      {"header cut", std::vector<u8>(good.begin(), good.begin() + 40), "does not match with the size"},
  };
  for (const Case& c : cases) {
    kvtest::BoxRecorder boxes;
    std::vector<u8> cells;
    EXPECT_FALSE(Firm::read_floor_bitmap(c.file.data(), c.file.size(), "p", "b", 4, 3, cells)) << c.what;
    // A refusal shows exactly one message, so a file that fails on several counts is reported for
    // the first alone.
    ASSERT_EQ(boxes.calls.size(), 1u) << c.what;
    EXPECT_NE(boxes.calls[0].text.find(c.message), std::string::npos) << c.what << ": " << boxes.calls[0].text;
  }
}

TEST(StoreyPlan, BadSourcesFailNamingFileAndLine) {
  struct Case {
    std::string text;
    bool animation;
    const char* where;
  } cases[] = {
      {"###\n#.#\n##\n", false, "plan.txt:3:"},
      {"###\n#?#\n", false, "plan.txt:2: unknown cell '?'"},
      {"frame\n##\n##\nframe\n##\n", true, "plan.txt:5: frames of unequal height"},
      {"##\n", true, "plan.txt:1: cells before the first `frame`"},
      {"frame\n##\n", false, "plan.txt:1: a bitmap plan has no frames"},
      {"\n", false, "no cells"},
  };
  for (const Case& c : cases) {
    try {
      kvtools::parse_storey_plan(c.text, "plan.txt", c.animation);
      // Reached only when the parser accepts the bad text; without it such a case would pass
      // unnoticed.
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
  }
  // Windows line ends are accepted, and the blank line between the frames adds no row, or the
  // height would not be 1.
  const kvtools::StoreyPlan ok = kvtools::parse_storey_plan("frame\r\n#.\r\n\r\nframe\r\nSD\r\n", "p", true);
  EXPECT_EQ(ok.width, 2);
  EXPECT_EQ(ok.height, 1);
  // The second frame holds the cell codes of its letters in order: S is 7 and D is 3.
  EXPECT_EQ(ok.frames[1], (std::vector<u8>{7, 3}));
}

}  // namespace
