// Layout masks: which cells of a footprint are solid and what they carry,
// under each direction, and the masks the layout archive gives the items.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/tables/item_fixture.h"
#include "lib/res_writer.h"

namespace {

// An item of that size whose mask is the given record text.
ItemInfo masked(i16 width, i16 depth, const char* text) {
  ItemInfo r;
  std::snprintf(r.name, sizeof r.name, "MASKED");
  r.width = width;
  r.depth = depth;
  r.parse_layout(text, u32(std::strlen(text)));
  r.layout_looked_up = 1;
  return r;
}

ItemInfo unmasked(i16 width, i16 depth) {
  ItemInfo r;
  r.width = width;
  r.depth = depth;
  r.layout_looked_up = 1;
  return r;
}

TEST(ItemLayoutTest, CellsMapThroughEachDirection) {
  // Row 0 "OXX" lists columns 2, 1, 0: column 2 is open.
  ItemInfo l = masked(3, 2, "OXX\r\nXXX\r\n");
  const struct {
    i32 direction, dx, dy;
    bool solid;
  } cases[] = {
      {0, 0, 0, true},   {0, 2, 0, false}, {0, 2, 1, true}, {0, 3, 0, false},  // (3, 0) is outside
      {4, 0, 1, false},  {4, 2, 1, true},                                      // col 2 - dx, row 1 - dy
      {2, 1, 2, false},  {2, 0, 2, true},                                      // col dy, row 1 - dx
      {6, 0, 0, false},  {6, 1, 0, true},                                      // col 2 - dy, row dx
      {0, -1, 0, false}, {1, 0, 0, true},                                      // other directions: col 0, row 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(l.is_cell_solid(c.direction, c.dx, c.dy), c.solid) << c.direction << " " << c.dx << "," << c.dy;

  ItemInfo plain = unmasked(2, 1);
  EXPECT_TRUE(plain.is_cell_solid(0, 1, 0));
  EXPECT_FALSE(plain.is_cell_solid(0, 2, 0));
  EXPECT_EQ(plain.cell_support(0, 1, 0, 6), ItemInfo::kSupport);
  EXPECT_EQ(plain.cell_support(0, 0, 1, 0), ItemInfo::kNoSupport);
}

TEST(ItemLayoutTest, SupportDependsOnTheFacingOfTheUpperItem) {
  // Columns 0 and 1 of row 0 carry "A" and ">", of row 1 "V" and "<".
  ItemInfo shelf = masked(2, 2, ">A <V");
  const struct {
    i32 dx, dy, upper;
    int answer;
  } cases[] = {
      {0, 0, 0, ItemInfo::kSupport},   {0, 0, 6, ItemInfo::kWrongFacing},  // "A": same facing
      {1, 0, 6, ItemInfo::kSupport},   {1, 0, 0, ItemInfo::kWrongFacing},  // ">": turned by 2
      {0, 1, 4, ItemInfo::kSupport},   {1, 1, 2, ItemInfo::kSupport},      // "V", "<"
      {2, 0, 0, ItemInfo::kNoSupport},
  };
  for (const auto& c : cases) EXPECT_EQ(shelf.cell_support(0, c.dx, c.dy, c.upper), c.answer) << c.dx << c.dy;
  ItemInfo counter = masked(3, 2, "OXX XXX");
  EXPECT_EQ(counter.cell_support(0, 0, 0, 0), ItemInfo::kNoSupport);  // solid, carries nothing

  ItemInfo cup = unmasked(1, 1);
  EXPECT_EQ(cup.fits_on(0, 5, 5, 5, 5, shelf, 0, 5, 5, 6, 6), ItemInfo::kSupport);
  EXPECT_EQ(cup.fits_on(2, 5, 5, 5, 5, shelf, 0, 5, 5, 6, 6), ItemInfo::kWrongFacing);
  ItemInfo tray = unmasked(2, 1);
  EXPECT_EQ(tray.fits_on(0, 5, 5, 6, 5, shelf, 0, 5, 5, 6, 6), ItemInfo::kWrongFacing);  // "A" fits, ">" not
  EXPECT_EQ(tray.fits_on(0, 6, 5, 7, 5, shelf, 0, 5, 5, 6, 6), ItemInfo::kNoSupport);    // one cell off the base
  EXPECT_EQ(tray.fits_on(0, 5, 5, 6, 5, counter, 0, 5, 5, 7, 6), ItemInfo::kNoSupport);
  // An open cell of the upper item needs no support.
  ItemInfo hook = masked(2, 1, "XO");
  EXPECT_EQ(hook.fits_on(0, 4, 5, 5, 5, shelf, 0, 5, 5, 6, 6), ItemInfo::kSupport);
}

TEST(ItemLayoutTest, RectangleQuestionsCountOnlySolidCells) {
  ItemInfo l = masked(3, 2, "OXX XXX");  // open at (2, 0) of the footprint (10, 10)..(12, 11)
  EXPECT_FALSE(l.any_solid_cell_in(0, 10, 10, 12, 11, 12, 10, 12, 10));
  EXPECT_TRUE(l.any_solid_cell_in(0, 10, 10, 12, 11, 12, 10, 12, 11));
  EXPECT_FALSE(l.any_solid_cell_in(0, 10, 10, 12, 11, 11, 10, 10, 11));  // empty rectangle
  EXPECT_TRUE(l.all_solid_cells_in(0, 10, 10, 12, 11, 10, 10, 12, 11));
  EXPECT_TRUE(l.all_solid_cells_in(0, 10, 10, 12, 11, 0, 0, 20, 20));
  EXPECT_FALSE(l.all_solid_cells_in(0, 10, 10, 12, 11, 10, 11, 12, 11));
  EXPECT_FALSE(l.all_solid_cells_in(0, 10, 10, 12, 11, 5, 5, 4, 20));

  ItemInfo block = unmasked(1, 1);
  EXPECT_FALSE(l.overlaps(0, 10, 10, 12, 11, block, 0, 12, 10, 12, 10));
  EXPECT_TRUE(l.overlaps(0, 10, 10, 12, 11, block, 0, 12, 11, 12, 11));
  EXPECT_TRUE(block.overlaps(0, 11, 10, 11, 10, l, 0, 10, 10, 12, 11));
  EXPECT_FALSE(block.overlaps(0, 13, 10, 13, 10, l, 0, 10, 10, 12, 11));
}

TEST(ItemLayoutTest, AMaskOfTheWrongSizeIsFatal) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"OXXX XXX", "ItemInfo::Item Layout width not matching with Item width : MASKED"},
      {"OXX XX", "ItemInfo::Item Layout width not matching with Item width : MASKED"},
      {"OXX", "ItemInfo::Item Layout height not matching with Item height : MASKED"},
      {"OXX XXX XXX", "ItemInfo::Item Layout height not matching with Item height : MASKED"},
  };
  for (const auto& c : cases) EXPECT_FATAL(masked(3, 2, c.text), c.message);
}

class ItemLayoutArchiveTest : public itemtest::ItemTablesTest {};

TEST_F(ItemLayoutArchiveTest, MasksComeFromTheArchiveOnFirstQuestion) {
  item_res.init();  // the demo archive holds COUNTER1, SHELF1 and TABLE1
  ItemInfo& counter = item_res[item_res.search_item("COUNTER1")];
  EXPECT_FALSE(counter.has_layout());
  EXPECT_FALSE(counter.is_cell_solid(0, 2, 0));
  EXPECT_TRUE(counter.has_layout());
  EXPECT_EQ(counter.layout_looked_up, 1);
  EXPECT_EQ(item_res[item_res.search_item("TABLE1")].cell_support(0, 1, 1, 2), ItemInfo::kSupport);
  // No record: solid everywhere, looked for once.
  ItemInfo& stove = item_res[item_res.search_item("STOVE1")];
  EXPECT_TRUE(stove.is_cell_solid(0, 1, 0));
  EXPECT_FALSE(stove.has_layout());
  EXPECT_EQ(stove.layout_looked_up, 1);
}

TEST_F(ItemLayoutArchiveTest, ARecordOfTheWrongHeightNamesTheItem) {
  kvtest::write_file("RESOURCE/ITEMLAYOUT.RES",
                     kvtools::make_res_lx({{"COUNTER1.TXT", {'O', 'X', 'X', '\r', '\n', 0}}}));
  item_res.init();
  EXPECT_FATAL(item_res[item_res.search_item("COUNTER1")].load_layout(),
               "Item Layout height not matching with Item height : COUNTER1");
}

}  // namespace
