// The sections of rooms, lights, decor, the city view and the game-wide
// records on the demo day's world: each section written by the game's table,
// changed where a case says so, and the whole table read into a fresh game
// as a load reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/err.h"
#include "game/game.h"
#include "game/tables/model_res.h"
#include "game/tables/staff_res.h"
#include "platform/bytes.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/save/save_sections.h"
#include "scene/view3d.h"
#include "section_rows.h"
#include "support/demo_day.h"
#include "support/demo_day_fixture.h"
#include "view/city_view.h"
#include "world/city/city_array.h"
#include "world/city/decor.h"
#include "world/firm/food_lift.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"
#include "world/food/mysterious_item_array.h"
#include "world/food/supplier_link_array.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"
#include "world/traffic/walker_emitter.h"

namespace {

using Sections = std::vector<std::vector<u8>>;
constexpr u32 kRecordsSeed = 20090101;

class GameRecordSectionsTest : public kvtest::DemoDayFixture<GameRecordSectionsTest> {
 public:
  static constexpr const char* kFolder = "game_record_sections";

 protected:
  void SetUp() override {
    kvtest::DemoDayFixture<GameRecordSectionsTest>::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(day.start(kRecordsSeed)) << day.error;
  }
  static Sections written() {
    Sections out;
    for (const SaveSection& s : game_save_sections()) {
      ByteWriter w;
      EXPECT_TRUE(s.write(w)) << s.name;
      out.push_back(w.take());
    }
    return out;
  }
  static std::vector<u8>& section(Sections& all, int number) { return all[size_t(number - 1)]; }
  // The sections behind their markers read into a fresh game, as a load
  // does: "" when it read, else the load's text.
  static std::string read_back(const Sections& all) {
    ByteWriter w;
    const u8 marker[] = {4, 0, 0xEE, 0xEB, 0xAC, 0x2F};
    for (const auto& s : all) {
      w.put_bytes(marker, sizeof marker);
      w.put_bytes(s.data(), s.size());
    }
    w.put_bytes(marker, sizeof marker);
    game.deinit_ingame_data();
    game.init_ingame_data();
    game_file_array.report_error("");
    ByteReader r(w.data(), w.size());
    return GameFile::read_all(r) ? "" : game_file_array.error_text();
  }
  static void put_text(std::vector<u8>& bytes, size_t at, size_t field, const char* text) {
    std::memset(&bytes[at], 0, field);
    std::memcpy(&bytes[at], text, std::strlen(text));
  }
};

// Sections 23 and 24: the first room's image lies after the count and its
// deleted flag (byte 3), the first set's after a u32 count and the flag.
TEST_F(GameRecordSectionsTest, RoomSectionTexturesRepairedAndWhatNamesNothingRefused) {
  ASSERT_NE(room_array[1], nullptr);
  ASSERT_NE(item_set_array[1], nullptr);
  const Sections saved = written();
  struct Case {
    const char* what;
    int section;
    size_t at;
    u16 value;
    const char* refused;  // null: loads
  };
  const Case cases[] = {
      {"floor texture beyond the table", 23, 3 + 6, 30000, nullptr},
      {"wall texture beyond the table", 23, 3 + 8, 30000, nullptr},
      {"a storey that is not there", 23, 3 + 2, 999, "section 23 (rooms)"},
      {"a room under another number", 23, 3 + 0, 3, "section 23 (rooms)"},
      {"a set stored under another number", 24, 5 + 0, 2, "section 24 (item sets)"},
      {"a set in a room that is not there", 24, 5 + 4, 999, "section 24 (item sets)"},
  };
  for (const Case& c : cases) {
    Sections changed = saved;
    le::put(&section(changed, c.section)[c.at], c.value);
    const std::string error = read_back(changed);
    if (!c.refused) {
      ASSERT_EQ(error, "") << c.what;
      EXPECT_EQ(c.at == 3 + 6 ? room_array[1]->floor_texture : room_array[1]->wall_texture, 1) << c.what;
      EXPECT_EQ(room_array.size(), 4) << c.what;
      continue;
    }
    EXPECT_NE(error.find(c.refused), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(GameRecordSectionsTest, LightSectionStreetLightsWithoutActorsTrafficLightsByNumber) {
  ASSERT_GT(street_light_array.size(), 0);
  ASSERT_GT(traffic_light_array.size(), 4);
  // Each live light's own state; light 2 gone before the save.
  traffic_light_array.remove_light(2);
  for (i32 n = 1; n <= traffic_light_array.size(); ++n)
    if (TrafficLight* l = traffic_light_array[n]) l->set_state(i8(n % 3));
  const Sections saved = written();
  const std::vector<u8>& lights = saved[25];
  const i32 live = traffic_light_array.live_count();
  EXPECT_EQ(le::u32_at(&lights[0]), u32(traffic_light_array.size()));
  EXPECT_EQ(le::u32_at(&lights[4]), u32(live));
  EXPECT_EQ(le::u32_at(&lights[8]), 1u);
  EXPECT_EQ(le::u32_at(&lights[8 + 37]), 3u);  // the next record after the gone one

  ASSERT_EQ(read_back(saved), "");
  for (i32 n = 1; n <= street_light_array.size(); ++n)
    if (StreetLight* l = street_light_array[n]) EXPECT_EQ(l->own.lamp_actor + l->own.glow_actor, 0) << n;
  for (i32 n = 1; n <= traffic_light_array.size(); ++n)
    if (n != 2 && traffic_light_array[n]) EXPECT_EQ(traffic_light_array[n]->state, n % 3) << n;

  Sections unknown = saved;
  le::put(&section(unknown, 26)[8], u32(999));
  EXPECT_NE(read_back(unknown).find("section 26 (traffic lights)"), std::string::npos);
}

// Section 27: after the count and the first decor's flag, its state block
// and 53 bytes, then the folder and the name.
TEST_F(GameRecordSectionsTest, DecorSectionSearchesOnlyModelFoldersForItsModel) {
  ASSERT_NE(decor_array[1], nullptr);
  const std::string model = decor_array[1]->info->name;
  const std::string own_folder = decor_array[1]->info->folder;
  const Sections saved = written();
  constexpr size_t kFolderAt = 5 + 32 + 53, kNameAt = kFolderAt + DecorInfo::kFolderSize;
  auto with = [&](const char* folder, const char* name) {
    Sections changed = saved;
    if (folder) put_text(section(changed, 27), kFolderAt, DecorInfo::kFolderSize, folder);
    if (name) put_text(section(changed, 27), kNameAt, DecorInfo::kNameSize, name);
    return changed;
  };
  // Outside the model trees, and not in the decor folder: refused.
  EXPECT_NE(read_back(with("..\\..\\etc\\", nullptr)).find("section 27 (decor)"), std::string::npos);
  EXPECT_NE(read_back(with(nullptr, "..\\BENCH")).find("is not a file name"), std::string::npos);

  // The model moved into a sub-folder of the decor folder is found there,
  // also when the stored folder points outside.
  std::string from = own_folder + model + ".SMO";
  for (char& ch : from)
    if (ch == '\\') ch = '/';
  const std::string moved_dir = "MODEL/EXTERIOR/DECOR/PARK";
  std::filesystem::create_directories(moved_dir);
  std::filesystem::rename(from, moved_dir + "/" + model + ".SMO");
  const std::string moved = read_back(with(nullptr, nullptr));
  const std::string outside = read_back(with("..\\..\\etc\\", nullptr));
  const std::string folder_found = decor_array[1] && decor_array[1]->info ? decor_array[1]->info->folder : "";
  std::filesystem::rename(moved_dir + "/" + model + ".SMO", from);
  std::filesystem::remove_all("MODEL/EXTERIOR/DECOR/PARK");
  EXPECT_EQ(moved, "");
  EXPECT_EQ(outside, "");
  EXPECT_EQ(folder_found, "MODEL\\EXTERIOR\\DECOR\\PARK\\");
  EXPECT_EQ(decor_array[1] ? decor_array[1]->info->use_count : 0, 1);
}

TEST_F(GameRecordSectionsTest, CityViewSectionLoadsAtTheMoveEndInTheSavedMode) {
  ASSERT_NE(city_view.view3d, nullptr);
  const Camera3D from = city_view.installed_camera();
  Camera3D to = from;
  to.x += 300;
  to.h_dir += 0.5f;
  city_view.cam_man->start_move(from, to);
  ASSERT_TRUE(city_view.cam_man->is_moving());
  ByteWriter inside;
  city_view.write(inside);
  ASSERT_EQ(inside.size(), 40u + 4 * 2 + 1);
  ASSERT_NE(le::i16_at(inside.data() + 44), 0);  // a storey is shown
  struct Case {
    const char* what;
    bool map;
    ViewMode mode;
  };
  for (const Case& c : {Case{"inside the restaurant", false, ViewMode(1)}, Case{"the city map", true, ViewMode(0)}}) {
    std::vector<u8> bytes = inside.bytes();
    if (c.map) bytes[42] = bytes[43] = bytes[44] = bytes[45] = bytes[46] = bytes[47] = 0;
    ByteReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(city_view.read(r)) << c.what;
    EXPECT_FALSE(city_view.cam_man->is_moving()) << c.what;
    EXPECT_EQ(city_view.installed_camera(), to) << c.what;
    EXPECT_EQ(city_view.mode, c.mode) << c.what;
  }
  std::vector<u8> bad = inside.bytes();
  le::put(&bad[44], i16(999));
  ByteReader r(bad.data(), bad.size());
  EXPECT_FALSE(city_view.read(r));
}

// Emitters, supplier links, city boxes and food lifts keep their free
// slots: what is added after a load takes the slots it would have taken.
TEST_F(GameRecordSectionsTest, RecordSectionFreeSlotsAreTakenAgainInTheirOrder) {
  const u16 city = u16(day.city);
  struct Kind {
    const char* what;
    std::function<i32()> add;
    std::function<void(i32)> del;
  };
  const float box[6] = {0, 0, 0, 1, 1, 1};
  const Kind kinds[] = {
      {"walker emitters", [&] { return i32(walker_emitter_array.add(city, 1, 1)); },
       [](i32 n) { walker_emitter_array.del(u16(n)); }},
      {"supplier links", [&] { return supplier_link_array.create(1, day.pot_occupier); },
       [](i32 n) { supplier_link_array.remove(n); }},
      {"city boxes", [&] { return city_box_array.add(city, box); }, [](i32 n) { city_box_array.del(n); }},
      {"food lifts", [&] { return food_lift_array.add(day.pot_occupier); }, [](i32 n) { food_lift_array.del(n); }},
  };
  for (const Kind& k : kinds)
    while (k.add() < 6) {
    }
  for (const Kind& k : kinds) {
    k.del(2);
    k.del(5);
  }
  const Sections saved = written();
  std::vector<std::vector<i32>> unsaved;
  for (const Kind& k : kinds) unsaved.push_back({k.add(), k.add()});
  ASSERT_EQ(read_back(saved), "");
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const std::vector<i32> after = {kinds[i].add(), kinds[i].add()};
    EXPECT_EQ(after, unsaved[i]) << kinds[i].what;
  }
}

TEST_F(GameRecordSectionsTest, RecordSectionEmptyFormsOfTipsAndMysteriousItems) {
  ASSERT_EQ(mysterious_item_array.size(), 0);
  Sections saved = written();
  EXPECT_EQ(section(saved, 43), (std::vector<u8>{0, 0}));
  EXPECT_EQ(section(saved, 40), (std::vector<u8>{0, 0, 0, 0, 0, 0}));
  Sections tips = saved;
  // One live slot whose entry names slot 9.
  section(tips, 40) = {1, 0, 0, 9, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_NE(read_back(tips).find("section 40 (tips)"), std::string::npos);
  Sections stock = saved;
  section(stock, 43) = {3, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // three entries, one there
  EXPECT_NE(read_back(stock).find("section 43 (mysterious items)"), std::string::npos);
}

// Section 37: the table's count, n, then per record its flag and the word
// or the whole record.
TEST_F(GameRecordSectionsTest, StaffSectionShortTableRecordsWholeOthersRepairedModels) {
  const i32 table = staff_res.table_count(), n = staff_res.count();
  ASSERT_GT(n, table);          // candidates made in play
  staff_res[3]->salary += 100;  // a table record changed in play
  const i32 candidate = table + 1;
  staff_res[candidate]->body = i16(model_res.body_count() + 40);  // a model this build lacks
  const i16 role = staff_res[candidate]->role;
  const char gender = staff_res[candidate]->gender;
  const i32 salary = staff_res[3]->salary;
  Sections saved = written();
  const std::vector<u8>& staff = section(saved, 37);
  ByteReader r(staff.data(), staff.size());
  EXPECT_EQ(r.take_u32(), u32(table));
  EXPECT_EQ(r.take_u32(), u32(n));
  std::vector<u32> flags;
  for (i32 i = 1; i <= n; ++i) {
    flags.push_back(r.take_u32());
    r.skip(flags.back() ? 2 : StaffInfo::kSize);
  }
  for (i32 i = 1; i <= n; ++i) EXPECT_EQ(flags[size_t(i - 1)], u32(i <= table && i != 3 ? 1 : 0)) << i;

  ASSERT_EQ(read_back(saved), "");
  EXPECT_EQ(staff_res.count(), n);
  EXPECT_EQ(staff_res[3]->salary, salary);
  // The first body of the role in the gender's class (5 male, 10 female),
  // else the first body.
  i16 expected = 1;
  for (i32 b = model_res.body_count(); b >= 1; --b)
    if (model_res.get_body(b)->unit_kind == role && model_res.get_body(b)->model_class == (gender == 'M' ? 5 : 10))
      expected = i16(b);
  EXPECT_EQ(staff_res[candidate]->body, expected);

  Sections fewer = saved;
  le::put(&section(fewer, 37)[4], u32(table - 1));
  EXPECT_NE(read_back(fewer).find("section 37 (staff records)"), std::string::npos);
}

}  // namespace
