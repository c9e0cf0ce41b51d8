// The restaurant record: its state block's layout, its set-up and
// tear-down through the occupier array, its names, and its saved image.
#include <cstring>
#include <vector>

#include "game/game_clock.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/group.h"
#include "world/food/supplier_link_array.h"

using namespace firmtest;

namespace {

// Each field gets its own value and is then looked up at a fixed byte position in the image.
// Offsets such as 7, 14910 and 14915 are not multiples of the field sizes, so the image is packed:
// a field added, widened or moved shifts everything after it and breaks saved data.
TEST(FirmState, FieldsSitAtTheirOffsets) {
  auto s = std::make_unique<FirmState>();
  s->messages.changed = 1;
  // Four different bytes make a wrong byte order visible: the little-endian image holds 04 03 02
  // 01 from offset 7 on.
  s->door_item = 0x01020304;
  std::strcpy(s->name, "Ab");
  s->overall_rating = -5;
  s->in_business = -1;
  s->open_state = 3;
  s->ai_script = 1;
  s->performing_group = 0x0708;
  s->reserved_14917[1] = 0x66;
  std::vector<u8> image(FirmState::kSize);
  s->to_image(image.data());
  EXPECT_EQ(image[0], 1);
  EXPECT_EQ(le::u32_at(&image[7]), 0x01020304u);
  EXPECT_EQ(image[27], 'A');
  EXPECT_EQ(image[28], 'b');
  // The image is unsigned, so -5 is held as 251; without the cast the comparison would fail.
  EXPECT_EQ(i8(image[133]), -5);
  EXPECT_EQ(i8(image[13551]), -1);
  EXPECT_EQ(le::i32_at(&image[14904]), 3);
  EXPECT_EQ(le::u32_at(&image[14910]), 1u);
  EXPECT_EQ(le::u16_at(&image[14915]), 0x0708);
  // Entry 1 of the reserved bytes is the last byte of the block: 14918 in a size of 14919.
  EXPECT_EQ(image[14918], 0x66);
  ByteWriter w;
  s->write(w);
  EXPECT_EQ(w.size(), 14919u);
}

// Each series is written at its place with its element size: its first
// and last entries land on the saved bytes.
TEST(FirmState, HistoryAndAccountsSitAtTheirOffsets) {
  auto s = std::make_unique<FirmState>();
  // Entry 119 is the last of 120 months. With one byte each, the series runs from 231 to 231 + 119
  // = 350.
  s->rating_history[0] = 7, s->rating_history[119] = 8;
  s->food_rating_history[0] = 1.5f;
  s->customer_history[0] = -2, s->customer_history[119] = 300;
  s->percour_history[119] = 0.25f;
  s->margin_history[0] = 0.5f;
  s->market_share_history[119] = 0.75f;
  // The first and last months differ for each category, so two swapped or overlapping categories
  // cannot pass: category 3 holds 4 at its start and -3 at its end.
  for (i32 k = 0; k < kFinanceCategories; ++k)
    s->category_history[k][0] = float(k + 1), s->category_history[k][119] = -float(k);
  s->revenue_history[0] = 100;
  s->expense_history[119] = 40;
  s->month_totals[12] = 12;
  s->last_year_totals[0] = 3;
  s->asset_values[4] = 4;
  s->recurring_today[0] = 9;
  s->recurring_assets_today[4] = 5;
  s->reserved_14825[3] = 0x55;
  std::vector<u8> image(FirmState::kSize);
  s->to_image(image.data());
  const u8* p = image.data();
  EXPECT_EQ(p[231], 7);
  EXPECT_EQ(p[350], 8);
  EXPECT_EQ(le::f32_at(p + 351), 1.5f);
  EXPECT_EQ(le::i16_at(p + 2271), -2);
  // Entries here take two bytes, so the last lies 119 * 2 = 238 bytes in; for the four-byte reals
  // below it lies 119 * 4 = 476 in.
  EXPECT_EQ(le::i16_at(p + 2271 + 238), 300);
  EXPECT_EQ(le::f32_at(p + 4671 + 476), 0.25f);
  EXPECT_EQ(le::f32_at(p + 5871), 0.5f);
  EXPECT_EQ(le::f32_at(p + 6831 + 476), 0.75f);
  for (i32 k = 0; k < kFinanceCategories; ++k) {
    // One category takes 120 * 4 = 480 bytes. Category 12 therefore starts at 7311 + 5760 = 13071
    // and its last month lies at 13547, just before the in-business byte at 13551.
    EXPECT_EQ(le::f32_at(p + 7311 + 480 * k), float(k + 1)) << k;
    EXPECT_EQ(le::f32_at(p + 7311 + 480 * k + 476), -float(k)) << k;
  }
  EXPECT_EQ(le::f32_at(p + 13565), 100);
  EXPECT_EQ(le::f32_at(p + 14045 + 476), 40);
  EXPECT_EQ(le::f32_at(p + 14525 + 48), 12);
  // The short account series follow one another without gaps: 14681 + 13 * 4 = 14733, + 5 * 4 =
  // 14753, + 13 * 4 = 14805, + 5 * 4 = 14825, where the reserved bytes begin.
  EXPECT_EQ(le::f32_at(p + 14681), 3);
  EXPECT_EQ(le::f32_at(p + 14733 + 16), 4);
  EXPECT_EQ(le::f32_at(p + 14753), 9);
  EXPECT_EQ(le::f32_at(p + 14805 + 16), 5);
  // The history block, 13,320 bytes, ends with category 12's month; the
  // account block, 1,264 bytes, with its reserved bytes.
  EXPECT_EQ(le::f32_at(p + 231 + FirmState::kHistorySize - 4), -12);
  EXPECT_EQ(p[13565 + FirmState::kAccountSize - 1], 0x55);
  // Reading is checked against a fresh block, so the values can only have come from the image.
  auto back = std::make_unique<FirmState>();
  back->from_image(p);
  EXPECT_EQ(back->customer_history[0], -2);
  EXPECT_EQ(back->category_history[12][0], 13);
  EXPECT_EQ(back->recurring_assets_today[4], 5);
}

// Checks what a new restaurant holds before any game step has run, and that the list, the occupier
// array and the city's cell agree on it. A changed default shows up here first.
TEST_F(FirmTest, FirmSetUpStoresTheDefaults) {
  u16 city = 0, record = 0;
  new_city(16, 16, &city);
  Firm& f = add_firm(city, 3, 4, "Blue Door", &record);
  EXPECT_EQ(f.kind, kFirmKind);
  EXPECT_EQ(f.in_business, -1);
  EXPECT_EQ(f.open_state, kFirmClosed);
  EXPECT_TRUE(f.is_closed());
  EXPECT_EQ(f.sim_mode, 2);
  EXPECT_EQ(f.unit_cursor, 1);
  EXPECT_EQ(f.satisfaction_level, 1);
  EXPECT_EQ(f.setting_a, 1);
  EXPECT_EQ(f.setting_b, 1);
  // The demo data's DCLOSE is 23.
  EXPECT_FLOAT_EQ(f.open_time, firm_const.dopen);
  EXPECT_FLOAT_EQ(f.planned_open_time, firm_const.dopen);
  EXPECT_FLOAT_EQ(f.close_time, 1380);
  // The closing at set-up stamps the clock's minute; the hours step then
  // keeps it no earlier than the closing time.
  EXPECT_FLOAT_EQ(f.actual_close_time, game_clock.minute_of_day());
  // Last admission falls an hour before closing: 1380 - 60 = 1320, in minutes of the day.
  EXPECT_FLOAT_EQ(f.last_admission_time, 1320);
  EXPECT_FLOAT_EQ(f.planned_last_admission, 1320);
  EXPECT_FLOAT_EQ(f.ambient_open, 0.6f);
  EXPECT_FLOAT_EQ(f.ambient_closed, 0.3f);
  EXPECT_FLOAT_EQ(f.ambient, 0.3f);  // dimmed by the closing at set-up
  EXPECT_FLOAT_EQ(f.appeal_change_rate, firm_const.cachruin);
  EXPECT_EQ(f.firm_storeys, 2);
  EXPECT_EQ(f.group_recno, 1);
  EXPECT_EQ(f.cuisine_class, 1);
  EXPECT_EQ(f.placement_width, 1);
  EXPECT_EQ(f.placement_height, 1);
  EXPECT_FLOAT_EQ(f.placement_pos[0], 3 * kTileSize + 128);
  EXPECT_EQ(f.aux_word, 1);
  EXPECT_EQ(f.road_name_id, 0);
  // Both storeys are the restaurant's.
  EXPECT_EQ(f.get_main_floor_index(), 1);
  EXPECT_EQ(firm_array.size(), 1);
  // The list counts from 1 and hands out the very object that was set up, not a copy.
  EXPECT_EQ(firm_array[1], &f);
  // The city's cell holds the occupier record number, which is not the position in the restaurant
  // list.
  EXPECT_EQ(*city_array[city]->occupier_cell(3, 4), record);
  const FirmFacts facts = f.firm_facts();
  EXPECT_EQ(facts.group, 1);
  EXPECT_EQ(facts.first_storey, 2);
  EXPECT_FALSE(facts.running);
}

// Deleting goes through the occupier array, and the restaurant list has to follow by itself.
TEST_F(FirmTest, FirmDeletionLeavesTheList) {
  u16 city = 0, a = 0, b = 0;
  new_city(16, 16, &city);
  add_firm(city, 1, 1, "A", &a);
  Firm& second = add_firm(city, 3, 3, "B", &b);
  second.add_message(1, "hello");
  ASSERT_EQ(message_array.live_count(), 1);
  occupier_array.del(a);
  ASSERT_EQ(firm_array.size(), 1);
  // The list closes up, so B moves to position 1 while its record number stays the same. Positions
  // must not be kept across a deletion; record numbers may.
  EXPECT_EQ(firm_array.record_at(1), b);
  // Its own messages go with it.
  occupier_array.del(b);
  EXPECT_EQ(firm_array.size(), 0);
  EXPECT_EQ(message_array.live_count(), 0);
}

TEST_F(FirmTest, FirmRebuiltInPlaceOrBackToAPlot) {
  u16 city = 0, record = 0;
  new_city(16, 16, &city);
  add_firm(city, 4, 4, "Blue Door", &record);
  ASSERT_EQ(occupier_array.rebuild_firm(record, citytest::kLargeSteak, 3, 2, 2, 1, 0, "Red Door", 0, 0), record);
  // The restaurant is fetched again after the rebuild instead of relying on the reference from
  // before it.
  Firm* f = firm_array[1];
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->record_no, record);
  EXPECT_STREQ(f->get_name(), "Red Door");
  EXPECT_EQ(f->cuisine_class, 2);
  EXPECT_EQ(f->placement_width, 2);
  EXPECT_EQ(f->get_main_floor_index(), 2);
  // The plot may get another record number, so the returned one is used from here on; 0 would mean
  // failure. The plot keeps the rebuilt width of 2, not the first width of 1.
  const i32 plot = occupier_array.firm_to_empty_space(record);
  ASSERT_NE(plot, 0);
  EXPECT_EQ(firm_array.size(), 0);
  EXPECT_EQ(occupier_array[plot]->width(), 2);
}

// Rebuilt as the same kind of building, a restaurant keeps its default
// upgrade links: the old ones are freed, the new ones name its record.
TEST_F(FirmTest, FirmRebuiltInPlaceTakesItsLinksAgain) {
  u16 city = 0, record = 0;
  new_city(16, 16, &city);
  // Only the count is kept, taken before the rebuild; the links themselves are replaced.
  const i32 links = add_firm(city, 4, 4, "Blue Door", &record).link_count();
  ASSERT_GT(links, 0);
  ASSERT_EQ(occupier_array.rebuild_firm(record, citytest::kSmallSteak, 2, 2, 1, 0, 0, "Red Door", 0, 0), record);
  const Firm* f = firm_array[1];
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->link_count(), links);
  i32 live = 0;
  // Counts the links in use over the whole array, not just this restaurant's. Had the old ones
  // been left behind, the total would be twice the expected number.
  for (i32 l = 1; l <= supplier_link_array.size(); ++l) live += !supplier_link_array.is_deleted(l);
  EXPECT_EQ(live, links);
  for (i32 i = 1; i <= links; ++i) EXPECT_EQ(supplier_link_array[f->get_supplier_link(i)]->occupier, record);
}

TEST_F(FirmTest, FirmNames) {
  u16 city = 0;
  new_city(16, 16, &city);
  const std::string long_name(80, 'x');
  Firm& f = add_firm(city, 1, 1, long_name.c_str());
  // A name of 80 characters is cut to its first 64 rather than refused.
  EXPECT_EQ(std::string(f.get_name()), long_name.substr(0, 64));
  f.set_name("Blue Door");
  // No street: the name and one blank.
  EXPECT_STREQ(f.get_full_name(), "Blue Door ");
  ASSERT_GE(road_name_res.count(), 1);
  // Road names count from 1, and 0 stands for no street; the street's name follows the blank that
  // is there in either case.
  f.road_name_id = 1;
  EXPECT_EQ(std::string(f.get_full_name()), std::string("Blue Door ") + road_name_res[1].name);
  ASSERT_GE(restaurant_name_res.count(), 1);
  f.set_name_id(1);
  EXPECT_STREQ(f.get_name(), restaurant_name_res[1].name);
  EXPECT_EQ(f.name_id, 1);
}

TEST_F(FirmTest, FirmListsAndTearDown) {
  u16 city = 0;
  new_city(16, 16, &city);
  Firm& f = add_firm(city, 1, 1);
  f.add_unit(7), f.add_unit(9), f.add_unit(7);
  // Units are removed by value: 7, 9, 7 becomes 7, 9. Taking the first match would leave 9, 7.
  f.del_unit(7);  // the last entry of it
  ASSERT_EQ(f.unit_count(), 2);
  EXPECT_EQ(f.get_unit(1), 7);
  EXPECT_EQ(f.get_unit(2), 9);
  EXPECT_EQ(f.add_room(4), 1);
  EXPECT_EQ(f.add_room(5), 2);
  // Rooms, unlike units, are removed by position: entry 1, which is room 4, goes and room 5 moves
  // up.
  f.remove_room(1);
  EXPECT_EQ(f.get_room(1), 5);
  f.set_franchise(3);
  f.ai_script = 1;
  // A message without text is accepted and counts like any other.
  f.add_message(2, nullptr);
  f.deinit();
  EXPECT_EQ(f.unit_count(), 0);
  EXPECT_EQ(f.get_room_count(), 0);
  EXPECT_EQ(f.get_message_count(), 0);
  EXPECT_EQ(f.get_franchise(), 0);
  EXPECT_EQ(f.ai_script, 0u);
  // The second run, from the occupier array's delete, finds nothing.
  f.deinit();
  EXPECT_EQ(message_array.live_count(), 0);
}

// ---- the saved image ----

std::vector<u8> saved(u16 record) {
  ByteWriter w;
  occupier_array.write_occupier(w, record);
  return std::vector<u8>(w.data(), w.data() + w.size());
}

// The offset of the block in an image (after the kind byte and the
// building).
size_t block_at(const Firm& f) {
  ByteWriter w;
  // The qualified call writes the base part alone, without what a restaurant adds, so its size
  // tells where the state block begins.
  f.Building::write_image(w);
  return 1 + w.size();
}

TEST_F(FirmTest, FirmOfAComputerRivalRaisesTheRivalFlag) {
  u16 city = 0;
  new_city(16, 16, &city);
  group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
  // The returned group number is what ties the restaurant below to the rival, so it is passed on
  // rather than assumed.
  const i32 rival = group_array.add_group(3, "Rival Co", "RC", ColorRGBA(255, 0, 0, 255));
  const Vector3 at{float(6 * kTileSize + 128), float(6 * kTileSize + 128), 0};
  const i32 r =
      occupier_array.add_firm(city, at, 0, citytest::kSmallSteak, 2, 2, u16(rival), 1, 0, 0, "Red Door", 0, 0, 0);
  Firm& theirs = *occupier_array[r]->as_firm();
  EXPECT_EQ(theirs.rival_flag, 255);
  EXPECT_EQ(add_firm(city, 2, 2).rival_flag, 0);
  // The flag is part of the saved building.
  const std::vector<u8> image = saved(u16(r));
  OccupierArray loaded;
  ByteReader in(image.data(), image.size());
  ASSERT_TRUE(loaded.read_occupier(in));
  Firm* back = nullptr;
  // Looks for the first restaurant among the loaded slots, passing over empty ones, so the test
  // does not depend on the record number given at loading.
  for (i32 i = 1; i <= loaded.size() && !back; ++i) back = loaded[i] ? loaded[i]->as_firm() : nullptr;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rival_flag, 255);
  // Both arrays are global, so they are emptied here, the occupiers before the groups they belong
  // to.
  occupier_array.deinit();
  group_array.deinit();
}

// Fills every part of the image, lists, accounts, histories, message and script name, then loads
// it into a separate array and compares both the bytes and the single values.
TEST_F(FirmTest, FirmSavedImageRoundTrips) {
  u16 city = 0, record = 0;
  new_city(16, 16, &city);
  Firm& f = add_firm(city, 2, 2, "Blue Door", &record);
  f.add_unit(11), f.add_room(3), f.opinion_list.add("\x05\x00");
  f.overall_rating = 77;
  f.performing_group = 4;
  f.add_income(FIN_REVENUE, 125.5f, true);
  f.move_asset(ASSET_FURNISHINGS, ASSET_CASH, 40, false);
  f.customer_history[0] = -12;
  f.category_history[FIN_OTHER_INCOME][0] = 3;
  const i32 message = f.add_message(3, "news");
  f.ai_script = 1;
  // Sixteen characters and the terminator make 17 bytes, the longest name that fits; a stored
  // length of 18 is refused in the damage test below.
  std::strcpy(f.ai_script_name, "SIXTEEN_CHARS_AB");
  const std::vector<u8> image = saved(record);

  // The loaded array is addressed as record 1 below, so the original must have that number too.
  ASSERT_EQ(record, 1);
  OccupierArray loaded;
  ByteReader r(image.data(), image.size());
  ASSERT_TRUE(loaded.read_occupier(r));
  // Nothing may be left over, or whatever is saved after this occupier would be read from the
  // wrong place.
  EXPECT_EQ(r.remaining(), 0u);
  Firm* back = loaded[1]->as_firm();
  ASSERT_NE(back, nullptr);
  // Saved again it is the same but for the performance group.
  f.performing_group = 0;
  ByteWriter again;
  loaded.write_occupier(again, 1);
  const std::vector<u8> first = saved(record), second(again.data(), again.data() + again.size());
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "byte " << i;
  EXPECT_STREQ(back->get_name(), "Blue Door");
  EXPECT_EQ(back->overall_rating, 77);
  EXPECT_EQ(back->performing_group, 0);
  EXPECT_EQ(back->get_unit(1), 11);
  EXPECT_EQ(back->get_room(1), 3);
  EXPECT_EQ(back->get_opinion_count(), 1);
  EXPECT_EQ(back->messages.number(1), message);
  EXPECT_EQ(back->messages.changed, 1);
  EXPECT_STREQ(back->ai_script_name, "SIXTEEN_CHARS_AB");
  EXPECT_FLOAT_EQ(back->close_time, 1380);
  EXPECT_EQ(back->get_month_value_b(0), 125.5f);
  EXPECT_EQ(back->recurring_today[FIN_REVENUE], 125.5f);
  // Only income has been booked this month, so all of it is margin: the value is a share of 1, not
  // a percentage.
  EXPECT_EQ(back->margin_history[kThisMonth], 1);
  EXPECT_EQ(back->get_asset_value(ASSET_CASH), -40);
  EXPECT_EQ(back->customer_history[0], -12);
  EXPECT_EQ(back->category_history[FIN_OTHER_INCOME][0], 3);
}

TEST_F(FirmTest, FirmWithoutScriptWritesNoLength) {
  u16 city = 0, record = 0;
  new_city(16, 16, &city);
  Firm& f = add_firm(city, 2, 2, "Blue Door", &record);
  // Nine lists follow the state block, each taking just its fixed size because no entries are
  // stored. With no script set, the image ends there.
  const size_t lists = 9 * DynArray::kImageSize;
  EXPECT_EQ(saved(record).size(), block_at(f) + FirmState::kSize + lists);
}

TEST_F(FirmTest, FirmDamagedImagesAreRefused) {
  u16 city = 0, record = 0;
  new_city(16, 16, &city);
  Firm& f = add_firm(city, 2, 2, "Blue Door", &record);
  // The script must be set, or the image would carry neither the length nor the name that the
  // first three cases damage.
  f.ai_script = 1;
  std::strcpy(f.ai_script_name, "SCRIPT");
  const size_t block = block_at(f);
  const std::vector<u8> good = saved(record);
  // The image ends with a four-byte length and the name; "SCRIPT" with its terminator is 7 bytes,
  // so the length starts 11 bytes before the end.
  const size_t length_at = good.size() - 7 - 4;
  const size_t first_list = block + FirmState::kSize;
  ASSERT_EQ(record, 1);

  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, which is why the position is
    // handed in as an argument.
    void (*damage)(std::vector<u8>& image, size_t at);
    size_t at;
  };
  // Each case spoils one thing: the script's length or terminator, the size of the image, a list's
  // count or element width, or a real that is not finite. In the list cases the counts at +0 and
  // +12 are raised together, and +16 holds the element width.
  const Case cases[] = {
      {"length 0", [](std::vector<u8>& i, size_t at) { le::put(&i[at], u32(0)); }, length_at},
      {"length 18", [](std::vector<u8>& i, size_t at) { le::put(&i[at], u32(18)); }, length_at},
      {"unterminated name", [](std::vector<u8>& i, size_t) { i.back() = 'x'; }, 0},
      {"short block", [](std::vector<u8>& i, size_t at) { i.resize(at + 100); }, block},
      {"list count past the data",
       [](std::vector<u8>& i, size_t at) { le::put(&i[at], i32(1000)), le::put(&i[at + 12], i32(1000)); }, first_list},
      {"list of wider elements", [](std::vector<u8>& i, size_t at) { le::put(&i[at + 16], u32(4)); }, first_list},
      // The appeal bonus, a real of the state block.
      {"appeal bonus no number", [](std::vector<u8>& i, size_t at) { le::put(&i[at + 181], std::nanf("")); }, block},
      {"appeal bonus infinite", [](std::vector<u8>& i, size_t at) { le::put(&i[at + 181], HUGE_VALF); }, block},
  };
  for (const Case& c : cases) {
    // A new copy for each case keeps the damage of one from reaching the next.
    std::vector<u8> image = good;
    c.damage(image, c.at);
    OccupierArray loaded;
    ByteReader r(image.data(), image.size());
    EXPECT_FALSE(loaded.read_occupier(r)) << c.what;
    // A refused image must leave no half-read occupier in the array.
    EXPECT_EQ(loaded.size(), 0) << c.what;
  }
}

}  // namespace
