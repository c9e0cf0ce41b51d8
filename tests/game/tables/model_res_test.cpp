// The people models: classes, texture variants, uniques, bodies and heads,
// their models on demand, and the merge of the user's combinations.
#include <cstring>
#include <filesystem>
#include <string>

#include "core/game_config.h"
#include "game/anim_table_fixture.h"
#include "game/tables/anim_order_names.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "game/tables/story_character.h"
#include "gfx/texture.h"
#include "lib/anim_source.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"

namespace {

namespace fs = std::filesystem;

// Writes small tables and model files, loads model_res from them and checks the numbered records
// it builds. The first fixture covers what the load alone decides: clip codes, genders, the origin
// of a record, file checks and the merge of the user's combinations. The second adds a device,
// textures and animation sets, so that get_model can really load, and moves sys.last_ms by hand to
// test idle release. In both, tables, files and combinations must be in place before load(), which
// brings up unit_res and then model_res. The globals the fixtures change are put back in teardown.
constexpr const char* kUniqHeader =
    "CLASS:C:20,UNIT:C:8,NAME:C:20,PREVIEW:C:1,HEAVY:C:1,IDLE:C:20,BREAK:C:20,INTERVAL:N:4,WALK:C:20\n";
// Serves the main body table and its variant file alike. Rows may stop early: many here end after
// TEXFLAG and leave the three groups out.
constexpr const char* kBodyHeader =
    "CLASS:C:20,UNIT:C:8,NAME:C:20,QUALITY:C:8,TEXFLAG:C:1,GROUP1:C:20,GROUP2:C:20,GROUP3:C:20\n";

// Relative to the current directory, so the copies land in the tree the fixture has set up.
const fs::path kUnitFolder = "MODEL/INTERIOR/UNIT";

// A model file of that name, a copy of a built demo model of its kind.
void copy_model(const std::string& name, const char* ext) {
  // Heads are .SMO files and the other models here are .AM1, so the source is picked by extension.
  // Rows made up by a test need such a copy, because the load stops at a row whose model file is
  // missing.
  const std::string from = std::string(std::strcmp(ext, ".SMO") == 0 ? "HEAD_CHEF_M" : "BODY_CHEF_M") + ext;
  fs::copy_file(kUnitFolder / from, kUnitFolder / (name + ext), fs::copy_options::overwrite_existing);
}

class ModelResTest : public animtest::AnimTablesTest {
 protected:
  // Detail level 0 makes the load look for plain file names, whatever level the configuration held
  // before. load() is left to the tests so that they can replace tables with put first.
  void SetUp() override {
    AnimTablesTest::SetUp();
    saved_detail_ = game_config.model_detail;
    game_config.model_detail = 0;
    write_set();
  }
  // model_head_body_res is emptied as well, since a test may have added combinations that would
  // otherwise be merged into the next test's load.
  void TearDown() override {
    model_res.deinit();
    model_head_body_res.deinit();
    game_config.model_detail = saved_detail_;
    AnimTablesTest::TearDown();
  }
  // Model rows name their unit by code, so unit_res has to be ready when model_res reads them.
  void load() {
    unit_res.init();
    model_res.init();
  }

 private:
  u32 saved_detail_ = 0;
};

// Works out the expected code apart from the tables under test: the first place of the name in
// kPerson, ignoring case, or -1 if it is not there.
i16 clip(const char* name) {
  for (i32 i = 0; i < anim_order_names::kPersonCount; ++i)
    if (equal_nocase(anim_order_names::kPerson[i], name)) return i16(i);
  return -1;
}

// The preview letter gives a first value, which a known idle clip then replaces. PLAIN_A has no
// idle and keeps 6, while TWICE has the same letter and ends at 10, the place of its idle. An
// unknown idle, as in PLAIN_F, changes nothing.
TEST_F(ModelResTest, UniquePreviewsClipsAndIntervals) {
  using story_character::kCodes;
  struct Case {
    std::string name;
    char preview;
    const char* idle;
    i16 want_preview;
    i16 want_idle;
  };
  // With a suffix the name no longer equals the code, yet it must still be taken for that
  // character and give 288.
  const std::string guest = std::string(kCodes[8]) + "_2";  // the ninth code as a prefix
  const Case cases[] = {
      {kCodes[3], 'P', "", 264, -1},
      {"RIVAL_IDLE", 'P', "SetupIdleB", 7, 7},  // not a story character: 'P' gives 0, then the idle
      {kCodes[0], 'P', "SetupIdleB", 9, 7},     // characters 1 and 10 keep theirs
      {kCodes[9], 'P', "SetupIdleB", 297, 7},
      {guest, 'P', "", 288, -1},
      {"PLAIN_A", 'A', "", 6, -1},
      {"PLAIN_B", 'B', "idle_Fat", 9, 9},
      {"PLAIN_F", 'F', "nosuchclip", 8, -1},
      {"PLAIN_X", 'X', "idle_Fat", -1, 9},  // no preview stays none
      {"TWICE", 'A', "StandWFood", clip("StandWFood"), clip("StandWFood")},
  };
  std::string rows = kUniqHeader;
  for (const Case& c : cases) {
    // The shared columns hold edge cases too: a lower-case y for heavy, a blank before the
    // interval, which is in seconds (12 becomes 12000 ms), and a walk clip that does not exist and
    // so gives -1.
    rows += "CHEF_M,UCHEF," + c.name + "," + c.preview + ",y," + c.idle + ",SetupIdleA, 12,nosuchwalk\n";
    copy_model(c.name, ".AM1");
  }
  put("M_UNIQ", rows);
  load();
  ASSERT_EQ(model_res.unique_count(), i32(std::size(cases)));
  EXPECT_EQ(clip("StandWFood"), 10);  // its first of two places
  for (i32 i = 1; i <= model_res.unique_count(); ++i) {
    // Records are numbered from 1 in row order, the array from 0.
    const Case& c = cases[i - 1];
    const ModelUniqueInfo& u = *model_res.get_unique(i);
    EXPECT_EQ(u.preview_idle, c.want_preview) << c.name;
    EXPECT_EQ(u.idle_code, c.want_idle) << c.name;
    EXPECT_EQ(u.idle_break_code, clip("SetupIdleA")) << c.name;
    EXPECT_EQ(u.walk_code, -1) << c.name;
    EXPECT_EQ(u.idle_break_ms, 12000) << c.name;
    EXPECT_EQ(u.heavy, 1) << c.name;
    EXPECT_EQ(u.model_class, model_res.search_class("chef_m")) << c.name;
  }
  EXPECT_EQ(model_res.get_unique(0), nullptr);
  EXPECT_EQ(model_res.get_unique(model_res.unique_count() + 1), nullptr);
}

// Runs on the unchanged table set, so the counts and numbers below depend on its rows.
TEST_F(ModelResTest, ClassesAndTextureVariants) {
  load();
  ASSERT_EQ(model_res.class_count(), 13);
  // The class keeps the number of its animation set, not the name written in the row.
  EXPECT_EQ(model_res.get_model_class(1)->anim_set, animation_res.search("PERSON"));
  // Without the user's file the PERSON_HB row is not loaded.
  EXPECT_EQ(model_res.get_model_class(1)->user_anim_set, 0);
  const struct {
    const char* file;
    u8 part;
    const char* group;
  } textures[] = {{"skin_l1", ModelTexInfo::kSkin, "SKIN_LIGHT"},
                  {"TOP_RED2", ModelTexInfo::kUpperBody, "TOP_RED"},
                  {"LEGS1", ModelTexInfo::kLowerBody, "LEGS"},
                  {"HAIR3", ModelTexInfo::kHeadH, "HAIR"},
                  {"GLOVE1", ModelTexInfo::kOtherPart, "GLOVES"}};  // an unknown part text
  // Variants are looked up by file name without regard to case: skin_l1 finds its record. The
  // number 0 means not found, as the last search shows.
  for (const auto& t : textures) {
    const ModelTexInfo* r = model_res.get_texture(model_res.search_texture(t.file));
    ASSERT_NE(r, nullptr) << t.file;
    EXPECT_EQ(r->part, t.part) << t.file;
    EXPECT_STREQ(r->group, t.group) << t.file;
  }
  EXPECT_STREQ(model_res.get_texture(1)->code, "LT1");  // upper-cased
  EXPECT_EQ(model_res.search_texture("nosuch"), 0);
  // Unlike the file search, part_of compares letter case: HEAD_N gives 4 but head_n gives 0, the
  // same as an empty text.
  for (const auto& [text, part] : {std::pair{"HEAD_N", 4}, {"HEAD_U", 6}, {"head_n", 0}, {"", 0}})
    EXPECT_EQ(ModelTexInfo::part_of(text), part) << text;
}

TEST_F(ModelResTest, GendersOfClassesAndBodies) {
  // The rows go on the end of the existing table, so they become classes 14 and 15 after the 13
  // already there; 16 is then the first number out of range. In the results 1 is male, 2 female
  // and 0 unknown.
  put("M_CLASS", csv["M_CLASS"] + "EXTRA_F,F,N,N,PERSON,\nEXTRA_M,M,N,N,PERSON,\n");
  load();
  // The fixed classes go by number whatever their letter; later ones (the
  // demo's two uniform classes, then these) by it.
  const std::pair<i32, i32> classes[] = {{1, 1},  {5, 1},  {6, 2},  {10, 2}, {11, 1}, {12, 1},
                                         {13, 2}, {14, 2}, {15, 1}, {16, 0}, {0, 0}};
  for (const auto& [c, gender] : classes) EXPECT_EQ(model_res.class_gender(c), gender) << c;
  EXPECT_EQ(model_res.body_gender(model_res.search_body("BODY_CHEF_F", 0)), 2);
  EXPECT_EQ(model_res.body_gender(model_res.search_body("BODY_APRON_M", 0)), 1);
  // 0 is also what a failed search returns, so its result can be passed on without a check.
  EXPECT_EQ(model_res.body_gender(0), 0);
  EXPECT_EQ(model_res.body_gender(model_res.body_count() + 1), 0);
}

TEST_F(ModelResTest, VariantFilesFollowTheTablesWithTheirOwnSource) {
  std::string bodies = kBodyHeader;
  // Thirty table rows and four variant rows make the border visible in the numbers: 1 to 30 come
  // from the table, 31 to 34 from the variant file.
  for (int i = 1; i <= 30; ++i) {
    bodies += "STAFF_M,USERVER,B" + std::to_string(i) + ",LOW,N\n";
    copy_model("B" + std::to_string(i), ".AM1");
  }
  put("M_BODY", bodies);
  std::string variants = kBodyHeader;
  for (int i = 1; i <= 4; ++i) {
    variants += "STAFF_F,USERVER,V" + std::to_string(i) + ",HIGH,Y,SKIN_DARK,TOP_RED,LEGS\n";
    copy_model("V" + std::to_string(i), ".AM1");
  }
  // The variant files are written straight into the TEXTURE folder rather than through put, as
  // they stand beside the main tables.
  kvtest::write_file("TEXTURE/M_BODYx.DBF", kvtools::make_dbf(kvtools::parse_table_csv(variants)));
  kvtest::write_file(
      "TEXTURE/M_HEADx.DBF",
      kvtools::make_dbf(kvtools::parse_table_csv(
          "CLASS:C:20,UNIT:C:8,NAME:C:20,QUALITY:C:20,TEXFLAG:C:1,GROUP:C:20\nSTAFF_F,USERVER,VH,LOW,N\n")));
  copy_model("VH", ".SMO");
  load();
  ASSERT_EQ(model_res.body_count(), 34);
  for (i32 i = 1; i <= 34; ++i) {
    const ModelBodyInfo& b = *model_res.get_body(i);
    EXPECT_EQ(b.id, i);
    // The source has to follow the file a record came from, since it later decides which textures
    // the model wears.
    EXPECT_EQ(b.source, i <= 30 ? kTableModel : kVariantModel) << i;
  }
  EXPECT_STREQ(model_res.get_body(31)->name, "V1");
  EXPECT_STREQ(model_res.get_body(34)->texture_groups[2], "LEGS");
  // The text HIGH becomes 3.
  EXPECT_EQ(model_res.get_body(34)->quality, 3);
  // The variant head is appended after the table's heads, so it has the highest number, and head 1
  // is still one of the table's.
  const i32 heads = model_res.head_count();
  EXPECT_STREQ(model_res.get_head(heads)->name, "VH");
  EXPECT_EQ(model_res.get_head(heads)->source, kVariantModel);
  EXPECT_STREQ(model_res.get_head(1)->texture_group, "HAIR");

  // A variant file narrower than the columns read is refused by name.
  model_res.deinit();
  kvtest::write_file(
      "TEXTURE/M_BODYx.DBF",
      kvtools::make_dbf(kvtools::parse_table_csv("CLASS:C:20,UNIT:C:8,NAME:C:20\nSTAFF_F,USERVER,V1\n")));
  EXPECT_FATAL(model_res.init(), "Error Loading TEXTURE\\M_BODYx.DBF: column 116");
}

// Breaks one table at a time and expects the fatal message to name the item, so that whoever edits
// the data can find the row.
TEST_F(ModelResTest, AMissingModelFileEndsTheLoad) {
  const struct {
    const char* table;
    std::string rows;
  } cases[] = {
      {"M_UNIQ", std::string(kUniqHeader) + "CHEF_M,UCHEF,NO_UNIQ,A\n"},
      {"M_BODY", std::string(kBodyHeader) + "CHEF_M,UCHEF,NO_BODY,LOW,N\n"},
      // A head's file is an .SMO: the .AM1 of its name does not count.
      {"M_HEAD", "CLASS:C:20,UNIT:C:8,NAME:C:20,QUALITY:C:20,TEXFLAG:C:1,GROUP:C:20\nCHEF_M,UCHEF,BODY_CHEF_M,LOW,N\n"},
  };
  for (const auto& c : cases) {
    // The good rows are put back at the end of each pass; otherwise the next case would stop at
    // the table broken before it.
    const std::string saved = csv[c.table];
    put(c.table, c.rows);
    unit_res.init();
    // NAME is the third column, so the expected name is read from the row itself.
    const std::string name = kvtools::parse_table_csv(c.rows).records[0].values[2];
    EXPECT_FATAL(model_res.init(), "Cannot find Item : " + name);
    // The fatal error can leave a partly filled model_res, which is cleared before the next case
    // loads.
    model_res.deinit();
    put(c.table, saved);
  }
}

TEST_F(ModelResTest, DetailVariantsByLevelAndKind) {
  const char* folder = ModelRes::kModelFolder;
  // BODY_CUST_M2 has #2 and #3, HEAD_STAFF_M neither; D2 only #2.
  copy_model("D2", ".AM1");
  // With only #2 present, level 2 must step down from #3 to #2 rather than straight to the plain
  // name.
  copy_model("D2#2", ".AM1");
  copy_model("H2#2", ".AM1");  // an .AM1 does not count for a head
  // Level 2 asks for #3, level 1 for #2 and level 0 for the plain name. A level outside that
  // range, such as 7, also gives the plain name. The extension is part of the search, so H2#2.AM1
  // does not help the head H2.
  const struct {
    u32 level;
    const char* name;
    const char* ext;
    const char* want;
  } cases[] = {
      {2, "BODY_CUST_M2", ".AM1", "BODY_CUST_M2#3"}, {1, "BODY_CUST_M2", ".AM1", "BODY_CUST_M2#2"},
      {0, "BODY_CUST_M2", ".AM1", "BODY_CUST_M2"},   {2, "D2", ".AM1", "D2#2"},
      {2, "HEAD_STAFF_M", ".SMO", "HEAD_STAFF_M"},   {2, "H2", ".SMO", "H2"},
      {7, "BODY_CUST_M2", ".AM1", "BODY_CUST_M2"},
  };
  for (const auto& c : cases) {
    game_config.model_detail = c.level;
    EXPECT_EQ(ModelRes::detail_name(folder, c.name, c.ext), c.want) << c.name << " " << c.level;
  }
  // The variant's name is cut to 20 characters.
  copy_model("ABCDEFGHIJKLMNOPQRS#3", ".AM1");
  game_config.model_detail = 2;
  // 19 letters and #3 make 21 characters, so the digit is lost and the result ends in a bare #.
  // The result is then not the name of the file that was found.
  EXPECT_EQ(ModelRes::detail_name(folder, "ABCDEFGHIJKLMNOPQRS", ".AM1"), "ABCDEFGHIJKLMNOPQRS#");
}

// With the device, the texture manager and the demo animation sets, so
// that models load.
class ModelResLoadTest : public tabletest::TexturedTablesTest {
 protected:
  // Order matters: the animation sources are built before animation_res reads them, and the
  // pictures are in place before the texture manager starts. TOP_RED1 gets an x picture and
  // SKIN_L1 does not, a difference the texture test relies on.
  void SetUp() override {
    TexturedTablesTest::SetUp();
    saved_ms_ = sys.last_ms;
    saved_detail_ = game_config.model_detail;
    game_config.model_detail = 0;
    write_set();
    for (const auto& e : fs::directory_iterator(gametest::source_dir() / "content/ANIM"))
      if (e.path().extension() == ".anim") kvtools::build_anim_source(e.path(), "ANIM");
    for (const char* t : {"TOP_RED1", "TOP_RED1x", "SKIN_L1"}) put_image(std::string("TEXTURE/UNIT/") + t + ".TGA");
    start_textures();
    animation_res.init();
  }
  // Models go before the animation sets and the sets before the base fixture ends, the reverse of
  // the order in which they came up.
  void TearDown() override {
    model_res.deinit();
    animation_res.deinit();
    sys.last_ms = saved_ms_;
    game_config.model_detail = saved_detail_;
    TexturedTablesTest::TearDown();
  }
  void load() {
    unit_res.init();
    model_res.init();
  }

 private:
  u32 saved_ms_ = 0;
  u32 saved_detail_ = 0;
};

TEST_F(ModelResLoadTest, ModelsLoadOnceOnRequestAndStayThroughTheFrameStep) {
  load();
  sys.last_ms = 1000;
  // The second argument of the search is 0 throughout these tests; the number found is turned into
  // a record that stays in place during the test.
  ModelUniqueInfo& u = *model_res.get_unique(model_res.search_unique("UNIQ_CHEF_A", 0));
  ActorDef* def = u.get_model();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->model_kind(), ModelSet::kSkinned);
  EXPECT_EQ(u.load_time, 1000u);
  // A second request at 2000 returns the same pointer: last_use moves to 2000, load_time stays at
  // 1000.
  sys.last_ms = 2000;
  EXPECT_EQ(u.get_model(), def);  // loaded once, the use renewed
  EXPECT_EQ(u.load_time, 1000u);
  EXPECT_EQ(u.last_use, 2000u);
  sys.last_ms = 2500;
  // touch renews last_use without asking for the model.
  u.touch();
  EXPECT_EQ(u.last_use, 2500u);

  // Every demo row's model loads on request.
  const auto has_mesh = [](const ActorDef* d) { return d && d->model && d->model->main; };
  for (i32 i = 1; i <= model_res.unique_count(); ++i)
    EXPECT_TRUE(has_mesh(model_res.get_unique(i)->get_model())) << model_res.get_unique(i)->name;
  for (i32 i = 1; i <= model_res.body_count(); ++i)
    EXPECT_TRUE(has_mesh(model_res.get_body(i)->get_model())) << model_res.get_body(i)->name;
  for (i32 i = 1; i <= model_res.head_count(); ++i)
    EXPECT_TRUE(has_mesh(model_res.get_head(i)->get_model())) << model_res.get_head(i)->name;

  // The frame step only looks: nothing is released.
  sys.last_ms = 500000;
  // The clock stands far beyond the longest idle limit, 30000 ms for uniques, and twenty steps are
  // run, so a release made on some later step would show as well. loaded_model is used for the
  // check because get_model would load the model again and hide it.
  for (int i = 0; i < 20; ++i) model_res.process();
  EXPECT_EQ(u.loaded_model(), def);
  EXPECT_NE(model_res.get_body(1)->loaded_model(), nullptr);
}

// The three kinds are loaded at 100 and outlive each other in turn: the head goes after 10000 ms,
// the body by 15000 and the unique by 30000. The clock moves forward between checks, so their
// order cannot be changed freely.
TEST_F(ModelResLoadTest, IdleReleasesByKind) {
  load();
  ModelBodyInfo& b = *model_res.get_body(1);
  ModelHeadInfo& h = *model_res.get_head(1);
  ModelUniqueInfo& u = *model_res.get_unique(1);
  sys.last_ms = 100;
  // load_model sets no last_use, unlike get_model, so this record covers the case where idle time
  // must be counted from load_time.
  b.load_model();  // never used: the load time counts
  h.get_model();
  u.get_model();
  sys.last_ms = 100 + 9999;
  // 9999 ms is one short of the limit; at exactly 10000 the head is released.
  EXPECT_FALSE(h.release_if_idle());
  sys.last_ms = 100 + 10000;
  EXPECT_TRUE(h.release_if_idle());
  EXPECT_EQ(h.loaded_model(), nullptr);
  // An idle release also clears both stamps, so a later load starts with a new count.
  EXPECT_EQ(h.load_time, 0u);
  EXPECT_EQ(h.last_use, 0u);
  // With no model loaded there is nothing to release and the answer is false, however old the
  // record is.
  EXPECT_FALSE(h.release_if_idle());
  EXPECT_FALSE(b.release_if_idle());
  sys.last_ms = 100 + 15000;
  EXPECT_TRUE(b.release_if_idle());
  EXPECT_FALSE(u.release_if_idle());
  sys.last_ms = 100 + 30000;
  EXPECT_TRUE(u.release_if_idle());

  // A plain release keeps a body's stamps, not a unique's.
  b.get_model();
  // get_model has just set last_use to 30100, and that value must outlast the release. For the
  // unique below, both stamps fall to 0.
  b.release();
  EXPECT_EQ(b.loaded_model(), nullptr);
  EXPECT_EQ(b.last_use, sys.last_ms);
  u.get_model();
  u.release();
  EXPECT_EQ(u.loaded_model(), nullptr);
  EXPECT_EQ(u.last_use, 0u);
  EXPECT_EQ(u.load_time, 0u);
}

TEST_F(ModelResLoadTest, TexturesLoadOnceAndVariantFileModelsWearTheXTextures) {
  kvtest::write_file("TEXTURE/M_BODYx.DBF", kvtools::make_dbf(kvtools::parse_table_csv(kvtools::read_text_file(
                                                gametest::source_dir() / "content/TEXTURE/M_BODYx.DBF.csv"))));
  load();
  ModelTexInfo& t = *model_res.get_texture(model_res.search_texture("TOP_RED1"));
  // The first call loads the picture and later calls return the same pointer. LEGS1 has a record
  // but no picture, so its texture is null, which callers have to allow for.
  Texture* loaded = t.get_texture();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(t.get_texture(), loaded);
  EXPECT_EQ(model_res.get_texture(model_res.search_texture("LEGS1"))->get_texture(), nullptr);  // no file

  // The same textures; the variant file's body takes the "x" one.
  const auto stage0 = [](ModelBodyInfo& b, i32 material) -> std::string {
    const Plane* mesh = b.get_model()->model->main;
    const Texture* tex = mesh ? mesh->materials[material].textures[0] : nullptr;
    return tex ? tex->name : "";
  };
  ModelBodyInfo& plain = *model_res.get_body(model_res.search_body("BODY_CUST_M1", 0));
  ModelBodyInfo& variant = *model_res.get_body(model_res.search_body("BODY_VAR_M", 0));
  // The x texture depends on this source, so the test stops here if the row came from elsewhere.
  ASSERT_EQ(variant.source, kVariantModel);
  EXPECT_TRUE(equal_nocase(stage0(plain, 0).c_str(), "TOP_RED1")) << stage0(plain, 0);
  EXPECT_TRUE(equal_nocase(stage0(variant, 0).c_str(), "TOP_RED1x")) << stage0(variant, 0);
  // A picture without an "x" variant (here none of SKIN_L1) keeps its own:
  // the variant head's skin.
  kvtest::write_file("TEXTURE/M_HEADx.DBF", kvtools::make_dbf(kvtools::parse_table_csv(kvtools::read_text_file(
                                                gametest::source_dir() / "content/TEXTURE/M_HEADx.DBF.csv"))));
  // Loads again so that the variant head file is read. The head is looked up afresh below, and the
  // records fetched before this call are not used again.
  load();
  ModelHeadInfo* head = model_res.get_head(model_res.search_head("HEAD_VAR_F", 0));
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(head->source, kVariantModel);
  const Plane* face = head->get_model()->model->main;
  ASSERT_NE(face, nullptr);
  // The skin may be on any material of the head, so all of them are searched rather than a fixed
  // number.
  bool skin = false;
  for (i32 m = 0; m < face->material_count; ++m)
    if (const Texture* tex = face->materials[m].textures[0]) skin = skin || equal_nocase(tex->name, "SKIN_L1");
  EXPECT_TRUE(skin) << "the variant head wears SKIN_L1";
}

TEST_F(ModelResTest, AClassWithoutAnimationSetIsFatalWhenItsModelLoads) {
  // The only class left names a set that does not exist. The load accepts this, and the error
  // comes when a model of the class is requested, so a bad name here can go unnoticed until then.
  put("M_CLASS", "NAME:C:20,GENDER:C:1,L1:C:1,L2:C:1,ANIM:C:20,ANIM2:C:20\nCHEF_M,M,N,N,NOSUCH,\n");
  load();
  EXPECT_FATAL(model_res.get_unique(1)->get_model(), "AnimationRes::operator()");
}

TEST_F(ModelResTest, UserCombinationsGetRecordsOfTheirClass) {
  // Unit kinds as numbers: the class follows from kind and gender.
  model_head_body_res.add_entry("HB_A", "HEAD_A", "", 2, 0, 0, 'M');  // 1
  model_head_body_res.add_entry("HB_A", "HEAD_B", "", 2, 0, 0, 'M');  // shares the body
  // Same names as the first entry, but kind 7 belongs to class 5, so neither the body nor the head
  // can be shared.
  model_head_body_res.add_entry("HB_A", "HEAD_A", "", 7, 0, 0, 'M');  // class 5: a body of its own
  model_head_body_res.add_entry("HB_C", "HEAD_C", "", 1, 0, 0, 'F');  // 7
  model_head_body_res.add_entry("HB_D", "HEAD_D", "", 0, 0, 0, 'M');  // unknown kind: skipped
  model_head_body_res.add_entry("HB_E", "HEAD_E", "", 14, 0, 0, 'F');
  // Kind 3 leads to class 1 like kind 2, yet it gets new records: the unit kind has to match for
  // sharing, not just the class.
  model_head_body_res.add_entry("hb_a", "head_a", "", 3, 0, 0, 'M');  // same names, kind 3
  load();
  // The first HB_A is the first record made for the user's entries, so the number before it is the
  // count of bodies that came from the tables.
  const i32 table_bodies = model_res.search_body("HB_A", 0) - 1;
  struct Want {
    i16 body, head, model_class;
  };
  // Body and head are counted from the end of the table records. Entries 1 and 2 share body 1 with
  // heads 1 and 2, entry 3 takes body 2 and head 3, entry 4 body 3 and head 4. Entries 5 and 6 get
  // nothing, as kinds 0 and 14 lead to no class here, and entry 7 takes body 4 and head 5.
  const Want wants[] = {{1, 1, 1}, {1, 2, 1}, {2, 3, 5}, {3, 4, 7}, {0, 0, 0}, {0, 0, 0}, {4, 5, 1}};
  // The five filled rows of wants have a head each, none of them shared.
  const i32 table_heads = model_res.head_count() - 5;
  for (i32 i = 1; i <= model_head_body_res.count(); ++i) {
    const HeadBodyEntry& e = *model_head_body_res.get_entry(i);
    const Want& w = wants[i - 1];
    // A skipped entry stays in the user's list and is marked by 0 in both numbers, so users of the
    // list must test for 0 before they fetch a record.
    if (!w.body) {
      EXPECT_EQ(e.body_number, 0) << i;
      EXPECT_EQ(e.head_number, 0) << i;
      continue;
    }
    EXPECT_EQ(e.body_number, table_bodies + w.body) << i;
    EXPECT_EQ(e.head_number, table_heads + w.head) << i;
    const ModelBodyInfo& b = *model_res.get_body(e.body_number);
    EXPECT_EQ(b.model_class, w.model_class) << i;
    EXPECT_EQ(b.unit_kind, e.unit_kind) << i;
    EXPECT_EQ(b.source, kUserModel) << i;
    EXPECT_EQ(b.quality, 1) << i;
    EXPECT_STREQ(b.folder, ModelRes::kUserFolder) << i;
    EXPECT_EQ(model_res.get_head(e.head_number)->model_class, w.model_class) << i;
  }
  // Seven entries end as four bodies: two are skipped and one shares.
  EXPECT_EQ(model_res.body_count(), table_bodies + 4);
}

}  // namespace
