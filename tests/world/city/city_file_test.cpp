// City files: every version read back from the writer, the game's writer
// against the tools' one, what a read applies under each flag, refused
// files, the loading-bar steps and the decor model dialog.
#include <cstring>

#include "city_fixture.h"
#include "game/tables/land_tex_res.h"
#include "lib/city_file_writer.h"
#include "world/city/city_file.h"
#include "world/city/decor.h"
#include "world/traffic/road_city.h"
#include "world/traffic/walker_emitter.h"
#include "platform/file_dialog.h"
#include "game/tables/shadow_res.h"

namespace {

using namespace citytest;
using cityfile::Form;

// Sections of `version` for a w x h city with records in every form the
// version has, each field set so that a misplaced byte shows.
CityFileSections sample(u16 version, u16 w = 3, u16 h = 2) {
  CityFileSections s;
  s.version = version;
  s.width = w;
  s.height = h;
  // The version decides the form of each section. A field its form does not store has to keep its
  // default here, because the round-trip test compares whole structures and would fail on a value
  // the file cannot carry.
  const cityfile::Forms f = cityfile::forms_of(version);
  for (u32 i = 0; i < s.corner_count(); ++i) s.heights.push_back(float(i) * 1.5f);
  if (f.land == Form::v33) {
    s.palette = {{"grass", {1, 2, 3, 4}}, {"sand", {5, 6, 7, 8}}};
    for (u32 i = 0; i < s.corner_count(); ++i) s.corner_textures.push_back({u8(i % 3), 2, u8(i)});
  } else if (f.land != Form::none) {
    // Form t9 keeps one record per cell, the others one per corner: 6 against 12 for the default 3
    // x 2 city.
    const u32 n = f.land == Form::t9 ? u32(w) * h : s.corner_count();
    // Only t12 and t14 store four numbers per layer. The other old forms store two, so the last
    // two stay 0.
    const bool four = f.land == Form::t12 || f.land == Form::t14;
    for (u32 i = 0; i < n; ++i) {
      CityFileOldLandTex t;
      t.layer[0] = {"rock", {u16(i), 7, u16(four ? 8 : 0), u16(four ? 9 : 0)}};
      // The second layer and the extra byte exist only in t14. Adding 1 keeps the first extra byte
      // from being 0, which would look like an unread field.
      if (f.land == Form::t14) t.layer[1] = {"road", {1, 2, 3, u16(i)}}, t.extra = u8(i + 1);
      s.old_textures.push_back(t);
    }
  }
  CityFileRoad plain{7, 8, 9, {}, 0, {}};
  // One road without the flag and one with it cover both record layouts. Form r1 has no flag, so
  // there both roads are plain.
  CityFileRoad flagged{10, 11, 12, {}, f.road == Form::r1 ? u16(0) : u16(1), {}};
  if (f.road != Form::r1) flagged.extra[0] = 13, flagged.extra[3] = 14;
  if (f.road == Form::v33) flagged.middle[4] = 15;
  s.roads = {plain, flagged};
  if (f.decor == Form::d2) s.decors = {{{}, {}, {}, 0, 0, 1, 2, 3, 0.5f, 1, 77, {}}};
  // This range test relies on the forms being declared in version order. Within it, d3 stores no
  // folder and only d6 stores texture swaps.
  if (f.decor >= Form::d3 && f.decor <= Form::d6) {
    CityFileDecor d{f.decor == Form::d3 ? "" : "ITEM\\OBJECT\\", "TREE1", "", 0, 0, 10, 20, 0, 1, 2, 0, {}};
    if (f.decor == Form::d6) d.swaps = {{"BARK", "BARK2"}};
    s.decors = {d, d};
  }
  if (f.decor == Form::v33)
    s.decors = {{"ITEM\\OBJECT\\", "TREE1", "128x64r", 3, 4, 10, 20, 0, 1, 2, 0, {{"BARK", "BARK2"}, {"LEAF", "X"}}}};
  if (f.water == Form::v33) {
    CityFileWater water;
    water.head[23] = 5, water.a = 6, water.b = 7;
    s.waters = {water};
  }
  if (f.light == Form::s11) s.lights = {{1, 2, 3, 0, ""}};
  if (f.light == Form::v33) s.lights = {{1, 2, 3, 0.5f, "LAMP1"}};
  if (f.box != Form::none) s.boxes = {{0, 0, 0, 100, 100, 50}, {200, 0, 0, 300, 100, 50}};
  // Buildings, firms and spaces are raw bytes whose length depends on the version, so the size is
  // taken from the forms and not written here as a constant.
  if (f.building != Form::none) s.buildings = {std::vector<u8>(f.building_size, 3)};
  if (f.firm != Form::none) s.firms = {std::vector<u8>(f.firm_size, 4), std::vector<u8>(f.firm_size, 5)};
  if (f.space != Form::none) s.spaces = {std::vector<u8>(f.space_size, 6)};
  if (f.emitter != Form::none) s.emitters = {{100, 200, 50, u8(f.emitter == Form::v33 ? 'c' : 0)}};
  if (f.place != Form::none) {
    // Each optional string has its own flag, and a string is set only together with its flag. The
    // bare record has none of them; the full one turns on as many as its form can store.
    CityFilePlace bare{1, 2, 3, 0, "ARENA", 0, "", 0, "", 0, ""};
    CityFilePlace full{4, 5, 6, u8(f.place == Form::v33 ? 7 : 0), "HALL", 1, "SCRIPT\\HALL.TXT", 0, "", 0, ""};
    if (f.place != Form::p23) full.has_running = 1, full.running = "SCRIPT\\RUN.TXT";
    if (f.place == Form::p26 || f.place == Form::v33) full.has_name = 1, full.name = "Harbourton Arena";
    s.places = {bare, full};
  }
  if (f.planes != Form::none) s.planes = {{1, 0, 0, -5}, {0, 1, 0, -6}};
  return s;
}

class CityFileTest : public CityTest {
 protected:
  void SetUp() override {
    CityTest::SetUp();
    std::filesystem::create_directories("CITY");
    // The folder where the decor dialog opens is remembered between picks in static state. Without
    // this reset, a pick in one test would change the starting folder seen by the next.
    CityFile::reset_dialog_folders();
  }
  void TearDown() override {
    // Decor goes before the info records, because each decor points at its info.
    decor_array.deinit();
    decor_info_array.deinit();
    CityTest::TearDown();
  }
  // A record of the file written at CITY\<name>.
  static CityFile file_of(const std::string& name, const std::vector<u8>& bytes) {
    // Only the path of the record is filled in. Version and size come from the header during the
    // read, except for header form 0, where the caller has to set the size.
    kvtest::write_file("CITY/" + name, bytes);
    CityFile f;
    std::snprintf(f.path, sizeof f.path, "CITY\\%s", name.c_str());
    return f;
  }

  RecordingPanelSeam panels;
  // This has to stay below panels: members are built in order and destroyed in reverse, so the
  // recorder outlives the swap that hands it out.
  SeamSwap<PanelSeam> panels_swap{panel_seam, install_panel_seam, panels};
};

TEST_F(CityFileTest, EveryVersionReadsBackItsSectionsAndConsumesItsBytes) {
  for (u16 version = 1; version <= cityfile::kVersion; ++version) {
    SCOPED_TRACE(version);
    const CityFileSections s = sample(version);
    const std::vector<u8> bytes = kvtools::write_city_file(s);
    ByteReader r(bytes.data(), bytes.size());
    CityFile f;
    CityFileSections read;
    ASSERT_TRUE(f.parse(r, read));
    EXPECT_EQ(read, s);
    // Equal sections alone would not reveal bytes left over at the end, so the reader must also
    // stop exactly at the end of the file.
    EXPECT_EQ(r.pos(), bytes.size());
    EXPECT_EQ(f.version, version);
    EXPECT_EQ(f.width, 3);
  }
}

TEST_F(CityFileTest, GameWriterMatchesToolsWriterAndReadsBackReversed) {
  // Corners run from 0 to the size inclusive, so (4, 3) is the last corner of this city. The
  // values set below touch both ends of the grid and its inside.
  City& city = new_city(4, 3);
  city.corner(2, 1)->height = 12.5f;
  city.corner(4, 3)->height = -3;
  city.corner(0, 0)->texture[2] = 9;
  const float a[6] = {0, 0, 0, 10, 10, 10}, b[6] = {20, 0, 0, 30, 10, 10};
  city_box_array.add(city.city_no, a);
  city_box_array.add(city.city_no, b);
  PlaneEq p1, p2;
  p1.a = 1, p1.b = 0, p1.c = 0, p1.d = -1;
  p2.a = 0, p2.b = 1, p2.c = 0, p2.d = -2;
  // A new city starts with planes of its own. They are removed so that the counts below cover only
  // these two.
  city.boundary_planes.clear();
  city.add_boundary_plane(p1);
  city.add_boundary_plane(p2);

  CityFile f;
  std::strcpy(f.path, "CITY\\TEST.MAP");
  ASSERT_TRUE(f.write(city));
  const CityFileSections s = CityFile::collect(city);
  // Both writers must agree byte for byte, which also ties collect() to the order that write()
  // uses.
  EXPECT_EQ(kvtest::read_file("CITY/TEST.MAP"), kvtools::write_city_file(s));
  // The palette is the whole land-texture table, whether or not a corner uses a record.
  EXPECT_EQ(s.palette.size(), size_t(land_tex_res.count()));

  City& other = new_city(4, 3);
  ASSERT_TRUE(f.read(other, ~0u));
  EXPECT_EQ(other.corner(2, 1)->height, 12.5f);
  EXPECT_EQ(other.corner(4, 3)->height, -3);
  ASSERT_EQ(other.city_box_count(), 2);
  // The writer goes from the last box to the first and the reader appends in file order, so a, b
  // is stored as b, a and box 1 is now b, starting at 20. The planes turn round in the same way.
  EXPECT_EQ(other.get_city_box(1)->box[0], 20);
  EXPECT_EQ(other.get_city_box(2)->box[0], 0);
  ASSERT_EQ(other.boundary_plane_count(), 2);
  EXPECT_EQ(other.get_boundary_plane(1)->d, -2);
  EXPECT_EQ(other.get_boundary_plane(2)->d, -1);
  // A second read adds its boxes again; the planes are replaced.
  ASSERT_TRUE(f.read(other, ~0u));
  EXPECT_EQ(other.city_box_count(), 4);
  EXPECT_EQ(other.boundary_plane_count(), 2);
}

TEST_F(CityFileTest, PlaceBuildingsAreWrittenWithWhatTheViewKnowsOfThem) {
  City& city = new_city(8, 8);
  // Place buildings are made by the view, so the test supplies this hook and the one for their
  // file facts. The second hook tells the two buildings apart by the number passed to
  // add_place_building.
  views.on_make_place_building = [](u16 c, float x, float y, float z, float heading, u16) -> Occupier* {
    auto* p = new TestFirm;  // any land occupier will do
    p->building_type = kSmallSteak;
    p->place(c, {x, y, z}, heading);
    return p;
  };
  views.on_place_file_facts = [](u16 building) {
    PlaceFileFacts f;
    f.type = building == 1 ? "ARENA" : "STAGE";
    f.setting = 4;
    f.has_place = building == 1;
    f.script = "SCRIPT\\ARENA.SCR";
    f.name = "Harbourton Arena";
    return f;
  };
  occupier_array.add_place_building(city.city_no, {640, 384, 0}, 0, 1);
  occupier_array.add_place_building(city.city_no, {1152, 1152, 0}, 0, 2);
  const CityFileSections s = CityFile::collect(city);
  ASSERT_EQ(s.places.size(), 2u);
  // From the last of the city's list.
  EXPECT_EQ(s.places[0].type, "STAGE");
  EXPECT_EQ(s.places[0].has_place, 0);
  EXPECT_EQ(s.places[1].type, "ARENA");
  // The file holds whole cell numbers instead of world units: 640 is written as 2.
  EXPECT_EQ(s.places[1].x, 2);
  EXPECT_EQ(s.places[1].setting, 4);
  EXPECT_EQ(s.places[1].has_name, 1);
  // The facts hook gives no running script, so its flag stays off although the script and the name
  // are present.
  EXPECT_EQ(s.places[1].has_running, 0);
  const std::vector<u8> bytes = kvtools::write_city_file(s);
  ByteReader r(bytes.data(), bytes.size());
  CityFile f;
  CityFileSections back;
  ASSERT_TRUE(f.parse(r, back));
  EXPECT_EQ(back.places, s.places);
}

TEST_F(CityFileTest, EmptyCityFileSizeAndFlagsThatKeepTheCity) {
  City& city = new_city(5, 4);
  city.boundary_planes.clear();
  // With the texture table empty and the planes removed, each list in the file has a count of 0.
  // The table is loaded again straight after the write, before the file is read.
  land_tex_res.deinit();
  CityFile f;
  std::strcpy(f.path, "CITY\\EMPTY.MAP");
  ASSERT_TRUE(f.write(city));
  land_tex_res.init();
  // A corner takes 7 bytes, a 4-byte height and 3 texture bytes, and there are 6 x 5 = 30 of them:
  // 210 bytes. The other 45 are what remains when the lists are empty, 255 in all.
  EXPECT_EQ(kvtest::read_file("CITY/EMPTY.MAP").size(), size_t(45 + 7 * 6 * 5));

  // Planes come only with 0x1000; with it a count of 0 removes them all.
  PlaneEq p;
  p.a = 1, p.b = 0, p.c = 0, p.d = 0;
  city.add_boundary_plane(p);
  ASSERT_TRUE(f.read(city, cityfile::kGameFlags));
  EXPECT_EQ(city.boundary_plane_count(), 1);
  ASSERT_TRUE(f.read(city, cityfile::kBoundaryPlanes));
  EXPECT_EQ(city.boundary_plane_count(), 0);
}

TEST_F(CityFileTest, OlderVersionsAndHeaderForms) {
  City& city = new_city(3, 2);
  // Version 1: heights only, with the terrain flag.
  CityFileSections v1 = sample(1);
  CityFile f1 = file_of("V1.MAP", kvtools::write_city_file(v1));
  ASSERT_TRUE(f1.read(city, cityfile::kTerrain));
  // The far corner and one on the left edge are compared through corner_index, so swapped axes or
  // a wrong row length would show.
  EXPECT_EQ(city.corner(3, 2)->height, v1.heights[v1.corner_index(3, 2)]);
  EXPECT_EQ(city.corner(0, 1)->height, v1.heights[v1.corner_index(0, 1)]);
  EXPECT_EQ(city.city_box_count(), 0);

  // Version 2: the outdated-decor note once, also for no records.
  CityFileSections v2 = sample(2);
  v2.decors.clear();
  CityFile f2 = file_of("V2.MAP", kvtools::write_city_file(v2));
  {
    kvtest::BoxRecorder boxes;
    ASSERT_TRUE(f2.read(city, ~0u));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_NE(boxes.calls[0].text.find("Decors are not loaded"), std::string::npos);
  }

  // Header form 0: four bytes, then the terrain of the size the record has.
  CityFileSections v0 = sample(13);
  v0.form = 0;
  CityFile f0 = file_of("V0.MAP", kvtools::write_city_file(v0));
  // A four-byte header has no room for a size, so the record must bring it. From 3 x 2 the reader
  // knows to pass 12 corners; the two boxes found afterwards prove that it stayed in step.
  f0.width = 3, f0.height = 2;
  ASSERT_TRUE(f0.read(city, cityfile::kCityBox));
  EXPECT_EQ(city.city_box_count(), 2);
}

TEST_F(CityFileTest, TerrainOfAnotherSizeKeepsToTheGrid) {
  City& city = new_city(2, 2);
  CityFileSections big = sample(33, 6, 5);
  CityFile f = file_of("BIG.MAP", kvtools::write_city_file(big));
  ASSERT_TRUE(f.read(city, cityfile::kTerrain));
  // The file has 7 x 6 = 42 corners and the city 3 x 3 = 9. Corners are matched by their
  // coordinates, not by their running number, and those outside the city are dropped.
  EXPECT_EQ(city.corner(2, 2)->height, big.heights[big.corner_index(2, 2)]);
  EXPECT_EQ(city.corner(0, 0)->height, big.heights[big.corner_index(0, 0)]);
}

TEST_F(CityFileTest, BadFilesAreRefusedWithTheCityUnchanged) {
  City& city = new_city(3, 2);
  const i32 planes = city.boundary_plane_count();
  const CityFileSections good = sample(33);
  // The full length is needed to cut the file just short of its end; the planes are the last
  // section, so losing three bytes breaks off inside them.
  const size_t whole = kvtools::write_city_file(good).size();
  struct Case {
    const char* what;
    CityFileSections s;
    // The options hold false record counts by section name and the length at which the file is
    // cut. A length of size_t(-1) keeps the whole file.
    kvtools::CityFileWriteOptions options;
    const char* note;
  };
  CityFileSections v0 = good, v34 = good, huge = good;
  v0.version = 0;
  v34.version = 34;
  // 65,536 x 65,536 corners: their count does not fit 32 bits.
  huge.width = huge.height = 65535;
  // The refusal has to come from the size alone, so no corner data is written. In 32 bits the
  // count would wrap to 0 and the terrain would pass for an empty one.
  huge.heights.clear();
  huge.corner_textures.clear();
  std::vector<Case> cases = {
      {"version 0", v0, {}, "version 0"},
      {"version 34", v34, {}, "version 34"},
      {"box count past the end", good, {{{"City Box", 1000}}, size_t(-1)}, "City Box"},
      {"emitter count past the end", good, {{{"Walker Emitter", 30000}}, size_t(-1)}, "Walker Emitter"},
      {"ends inside the planes", good, {{}, whole - 3}, "Boundary Planes"},
      {"ends inside the terrain", good, {{}, 20}, "Terrain"},
      {"ends inside the header", good, {{}, 3}, "header"},
      {"a map of 2^32 corners", huge, {}, "Terrain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CityFile f = file_of("BAD.MAP", kvtools::write_city_file(c.s, c.options));
    kvtest::BoxRecorder boxes;
    // All flags are on, yet nothing may reach the city. Several of these files fail only after
    // their terrain was read, so a file must be parsed to its end before any of it is applied.
    EXPECT_FALSE(f.read(city, ~0u));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_NE(boxes.calls[0].text.find("CITY\\BAD.MAP"), std::string::npos);
    EXPECT_NE(boxes.calls[0].text.find(c.note), std::string::npos) << boxes.calls[0].text;
    EXPECT_EQ(city.city_box_count(), 0);
    // In the sample only the very first corner has height 0, so a 0 at (1, 1) means that no
    // terrain was copied.
    EXPECT_EQ(city.corner(1, 1)->height, 0);
    EXPECT_EQ(city.boundary_plane_count(), planes);
  }
  // Negative counts read as no records and the rest follows.
  CityFileSections neg = good;
  // No records are written behind the false counts, otherwise the reader would take their bytes
  // for the next section. As a signed 16-bit number, 0x8000 is -32768.
  neg.roads.clear();
  neg.boxes.clear();
  CityFile f = file_of("NEG.MAP", kvtools::write_city_file(neg, {{{"Road", 0x8000}, {"City Box", -1}}, size_t(-1)}));
  ASSERT_TRUE(f.read(city, ~0u));
  EXPECT_EQ(city.city_box_count(), 0);
  // The sample's two planes come after the sections with negative counts, so finding both shows
  // that the reader did not lose its place.
  EXPECT_EQ(city.boundary_plane_count(), 2);
}

TEST_F(CityFileTest, LoadingBarSteps) {
  City& city = new_city(3, 2);
  CityFileSections s = sample(33);
  s.boxes.assign(25, {0, 0, 0, 1, 1, 1});
  CityFile f = file_of("BAR.MAP", kvtools::write_city_file(s));
  std::vector<std::string> steps;
  panels.on_step_progress = [&](const char* label) { steps.push_back(label); };
  // With no flags nothing is applied, but the bar still moves: the steps follow the sections in
  // the file, not what is taken from them.
  ASSERT_TRUE(f.read(city, 0));
  const auto count = [&](const char* text) { return std::count(steps.begin(), steps.end(), text); };
  // 25 boxes: a step every 2, 12 in all; every small section 11.
  EXPECT_EQ(count("Load City Box"), 12);
  for (const char* text :
       {"Load Terrain", "Load Land Texture", "Load Road", "Load Decor", "Load Water", "Load Street Light",
        "Load Dummy Building", "Load Dummy Firm", "Load Empty Space", "Load Water Emitter"})
    EXPECT_EQ(count(text), 11) << text;
  // Two place buildings: no step of their own, eleven trailing ones.
  EXPECT_EQ(count("Load Place Building"), 0);
  EXPECT_EQ(count("Load Place Bulding"), 11);
  EXPECT_EQ(steps.front(), "Load Terrain");
  EXPECT_EQ(steps.back(), "Load Place Bulding");

  // Version 20: its older forms step only for the street lights; its
  // road, water and box sections have the current forms.
  steps.clear();
  CityFile old = file_of("OLD.MAP", kvtools::write_city_file(sample(20)));
  ASSERT_TRUE(old.read(city, 0));
  // Five labels of 11 steps make 55, so the total leaves no room for a step from another section.
  EXPECT_EQ(steps.size(), 55u);
  for (const char* text : {"Load Terrain", "Load Road", "Load Water", "Load Street Light", "Load City Box"})
    EXPECT_EQ(count(text), 11) << text;
}

TEST_F(CityFileTest, MissingDecorModelAsksOncePerPickAndNeverInTheGame) {
  City& city = new_city(3, 2);
  CityFileSections s = sample(33);
  // Both records name the same model, which separates asking per model from asking per record.
  s.decors = {s.decors[0], s.decors[0]};
  s.decors[0].model = s.decors[1].model = "NOSUCH";
  CityFile f = file_of("DECOR.MAP", kvtools::write_city_file(s));
  // The game's read: no dialog, one note for the model.
  {
    kvtest::BoxRecorder boxes;
    // Without a picker there is no one to ask, and the two records share a single note.
    ASSERT_TRUE(f.read(city, ~0u));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_NE(boxes.calls[0].text.find("NOSUCH"), std::string::npos);
  }
  std::vector<std::string> asked;
  bool pick = true;
  kvtest::write_file("MODEL/EXTERIOR/DECOR/PICK/PICKED.SMO", {0});
  const std::string model = std::string(DecorInfoArray::kDefaultFolder) + "PICK\\PICKED.SMO";
  CityFilePicker picker = [&](const char* name, const std::string& folder, std::string& picked) {
    asked.push_back(std::string(name) + "@" + folder);
    // A path is handed back even when the pick is refused, so the second half of the test also
    // shows that the result counts and not the string.
    picked = model;
    return pick;
  };
  ASSERT_TRUE(f.read(city, ~0u, &picker));
  // The pick made for the first record also serves the second. After a refusal there is nothing to
  // reuse, so the later read asks once for each record.
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::string("NOSUCH@") + DecorInfoArray::kDefaultFolder);
  EXPECT_TRUE(decor_info_array.find("PICKED", (std::string(DecorInfoArray::kDefaultFolder) + "PICK\\").c_str()));
  // Decor is never created by a read, whatever the flags.
  EXPECT_EQ(city.decor_count(), 0);
  asked.clear();
  pick = false;
  // Drop the model picked above, so that the next read has to ask again.
  decor_info_array.deinit();
  ASSERT_TRUE(f.read(city, ~0u, &picker));
  ASSERT_EQ(asked.size(), 2u);
  // The dialog starts where the last pick was.
  EXPECT_EQ(asked[1], std::string("NOSUCH@") + DecorInfoArray::kDefaultFolder + "PICK\\");
  std::filesystem::remove_all("MODEL/EXTERIOR/DECOR/PICK");
}

TEST_F(CityFileTest, AppliedWithTheDecorFlagTheSectionMakesDecor) {
  City& city = new_city(3, 2);
  kvtest::write_file("MODEL/EXTERIOR/DECOR/PICK/PICKED.SMO", {0});
  CityFileSections s = sample(33);
  s.decors[0].folder = DecorInfoArray::kDefaultFolder;
  s.decors[0].model = "PICKED";  // found in a sub-folder
  std::vector<Decor*> shown;
  views.on_add_decor = [&](Decor& d) { shown.push_back(&d); };
  CityFile f;
  // The section is applied directly, because read() leaves decor out even with this flag set.
  f.apply(city, s, cityfile::kDecor, nullptr);
  ASSERT_EQ(city.decor_count(), 1);
  const Decor* d = decor_array[city.decors[0]];
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(shown.size(), 1u);
  // The sample's record holds 10 and 20 as position, 1 as heading and 2 as scale, with a shadow 3
  // wide.
  EXPECT_EQ(d->placed_position.x, 10);
  EXPECT_EQ(d->placed_heading, 1);
  EXPECT_EQ(d->scale, 2);
  EXPECT_EQ(d->info->shadow, shadow_res.search("128x64r"));
  EXPECT_EQ(d->info->shadow_width, 3);
  ASSERT_EQ(d->substitution_count(), 2);
  // Swaps are numbered from 1 and keep the file's order when applied, so number 2 is LEAF to X.
  EXPECT_STREQ(d->substitution(2)->replacement, "X");
  // Written back: the decor's model, shadow and swaps, last swap first.
  const CityFileSections back = CityFile::collect(city);
  ASSERT_EQ(back.decors.size(), 1u);
  EXPECT_EQ(back.decors[0].shadow, "128x64r");
  // The folder written is the one where the model was found, not the one the record asked for.
  EXPECT_EQ(back.decors[0].folder, std::string(DecorInfoArray::kDefaultFolder) + "PICK\\");
  EXPECT_EQ(back.decors[0].swaps[0].texture, "LEAF");
  std::filesystem::remove_all("MODEL/EXTERIOR/DECOR/PICK");
}

TEST_F(CityFileTest, DialogPickerTakesFilesInsideTheWorkingFolder) {
  kvtest::write_file("MODEL/EXTERIOR/DECOR/PICK/PICKED.SMO", {0});
  // The starting folder is kept for two uses: to build an absolute answer inside it and to check
  // that the picker returns there. The game's relative paths depend on it.
  const std::string working = std::filesystem::current_path().string();
  std::vector<plat::OpenFileRequest> requests;
  std::string answer;
  plat::FileDialogResponder previous =
      plat::set_file_dialog_responder([&](const plat::OpenFileRequest& request, std::string& picked) {
        requests.push_back(request);
        // The player wanders off; the working folder comes back.
        std::filesystem::current_path("/");
        picked = answer;
        return !answer.empty();
      });
  const CityFilePicker picker = CityFile::dialog_picker();
  std::string picked;
  answer = working + "/MODEL/EXTERIOR/DECOR/PICK/PICKED.SMO";
  EXPECT_TRUE(picker("NOSUCH", "MODEL\\EXTERIOR\\DECOR\\", picked));
  // The absolute answer comes back relative to the working folder, with backslashes as in the
  // game's own paths.
  EXPECT_EQ(picked, "MODEL\\EXTERIOR\\DECOR\\PICK\\PICKED.SMO");
  EXPECT_EQ(std::filesystem::current_path().string(), working);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].initial_file, "NOSUCH");
  EXPECT_EQ(requests[0].filters.size(), 2u);
  EXPECT_EQ(requests[0].flags & plat::OFN_FILEMUSTEXIST, plat::OFN_FILEMUSTEXIST);
  // The dialog itself succeeds here, but a file outside the working folder has no relative path,
  // so the picker reports no pick. The empty answer after it is a plain cancel.
  answer = "/elsewhere/TREE.SMO";
  EXPECT_FALSE(picker("NOSUCH", "", picked));
  answer.clear();
  EXPECT_FALSE(picker("NOSUCH", "", picked));
  // Without a responder there is no one to pick: a cancel.
  plat::set_file_dialog_responder(nullptr);
  EXPECT_FALSE(picker("NOSUCH", "", picked));
  // The responder above refers to local variables, so it must not stay installed when the test
  // ends.
  plat::set_file_dialog_responder(previous);
  std::filesystem::remove_all("MODEL/EXTERIOR/DECOR/PICK");
}

TEST_F(CityFileTest, EmitterLettersAndSectionForms) {
  EXPECT_EQ(cityfile::emitter_type_of('x'), 4);
  EXPECT_EQ(cityfile::emitter_type_of('c'), 1);
  EXPECT_EQ(cityfile::emitter_type_of('t'), 5);
  EXPECT_EQ(cityfile::emitter_letter_of(2), 'f');
  // Raw record sizes belong to a version: 57 bytes for a building in version 20, 358 for a firm in
  // version 29. From version 30 firms already have the current form.
  EXPECT_EQ(cityfile::forms_of(20).building_size, 57);
  EXPECT_EQ(cityfile::forms_of(29).firm_size, 358);
  EXPECT_EQ(cityfile::forms_of(30).firm, Form::v33);
  EXPECT_EQ(cityfile::forms_of(12).light, Form::s11);
}

}  // namespace

TEST_F(CityFileTest, OlderFormsMakeStreetLightsAndTheWriterKeepsThem) {
  City& city = new_city(3, 2);
  CityFile f12 = file_of("V12.MAP", kvtools::write_city_file(sample(12)));
  // Without the flag the records are passed over.
  ASSERT_TRUE(f12.read(city, cityfile::kCityBox));
  EXPECT_TRUE(city.street_lights.empty());
  ASSERT_TRUE(f12.read(city, cityfile::kStreetLight));
  ASSERT_EQ(city.street_lights.size(), 1u);
  const i32 n = i32(city.street_lights[0]);
  EXPECT_EQ(roads::street_light_position(n).z, 3);
  // Form s11 stores a position only, so the light faces 0 and gets type 1.
  EXPECT_EQ(roads::street_light_heading(n), 0);
  EXPECT_EQ(roads::street_light_type(n), 1);
  // Version 33 keeps its records for the editor and makes no light.
  CityFile f33 = file_of("V33.MAP", kvtools::write_city_file(sample(33)));
  ASSERT_TRUE(f33.read(city, ~0u));
  // The count is still the one light from version 12, although all flags were given.
  EXPECT_EQ(city.street_lights.size(), 1u);

  // The writer lists the city's lights from the last to the first.
  roads::add_street_light(city.city_no, Vector3(7, 8, 9), 1.5f, 1);
  const CityFileSections s = CityFile::collect(city);
  ASSERT_EQ(s.lights.size(), 2u);
  // The light just added at (7, 8, 9) is the city's last and so comes first in the file; the one
  // from version 12 follows.
  EXPECT_EQ(s.lights[0].x, 7);
  EXPECT_EQ(s.lights[0].heading, 1.5f);
  EXPECT_EQ(s.lights[1].x, 1);
  // The loop runs over a copy, because removing a light changes the city's own list and would
  // upset a loop over it.
  for (const u32 light : std::vector<u32>(city.street_lights)) roads::remove_street_light(i32(light));
}

TEST_F(CityFileTest, WalkerEmittersTakeTheirWeightAndLetterAndAreWrittenBack) {
  City& city = new_city(3, 2);
  // Versions 20 and 21 keep no letter: residential.
  CityFile f20 = file_of("V20.MAP", kvtools::write_city_file(sample(20)));
  ASSERT_TRUE(f20.read(city, cityfile::kCityBox));
  EXPECT_TRUE(city.walker_emitters.empty());
  ASSERT_TRUE(f20.read(city, cityfile::kWalkerEmitter));
  CityFile f33 = file_of("V33.MAP", kvtools::write_city_file(sample(33)));
  // A read appends to the emitters already there, so the one from version 20 stays first and this
  // file's becomes the second. The game's flags include the emitters.
  ASSERT_TRUE(f33.read(city, cityfile::kGameFlags));
  ASSERT_EQ(city.walker_emitters.size(), 2u);
  const WalkerEmitter& old = *walker_emitter_array[city.walker_emitters[0]];
  const WalkerEmitter& now = *walker_emitter_array[city.walker_emitters[1]];
  EXPECT_EQ(old.f.type, WalkerEmitter::kResidential);
  EXPECT_EQ(old.f.capacity_weight, 50u);
  EXPECT_EQ(now.f.type, WalkerEmitter::kCommercial);
  EXPECT_EQ(now.f.x, 100);

  const CityFileSections s = CityFile::collect(city);
  ASSERT_EQ(s.emitters.size(), 2u);
  EXPECT_EQ(s.emitters[0].letter, 'c');
  // The emitter that had no letter in its file is written with 'r', since reading it made it
  // residential. The order is again from last to first.
  EXPECT_EQ(s.emitters[1].letter, 'r');
  EXPECT_EQ(s.emitters[1].weight, 50);
  // Emitters live in a global array, so this test empties it itself.
  walker_emitter_array.deinit();
}
