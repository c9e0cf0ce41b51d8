// The campaigns' scenario tables: the built CAMPAIGN1 read field by field,
// the game's interface over both campaigns, and definition texts at their
// edges (negative values after "=", blanks, records cut short, long lines,
// LF line ends, a missing record).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/end_cond.h"
#include "game/game_fixture.h"
#include "game/tables/city_res.h"
#include "game/tables/restaurant_name_res.h"
#include "lib/script_archive.h"
#include "play/script/scena_res.h"
#include "play/script/script_link.h"

namespace {

// Packs the campaign's script folder from the source tree into an archive in the test's RESOURCE
// folder, so the test reads the real campaign and fails if its content changes.
void write_campaign(const char* file, const char* folder) {
  kvtest::write_file(std::string("RESOURCE/") + file,
                     kvtools::pack_script_folder(gametest::source_dir() / "content/RESOURCE" / folder));
}

// A definition in the shipped form (CR LF ends) around the given
// description and sections.
std::string definition(const std::string& head, const std::string& description, const std::string& sections) {
  // The dashes and the "Description" line are two lines the parser passes over; other tests put a
  // bare "-" in each place.
  std::string text = head + "----\r\nDescription\r\n" + description + "<end>\r\n" + sections;
  return text;
}

std::string section(const std::vector<std::string>& entries) {
  // Two heading lines come before the entries and are not read as entries, so an empty list still
  // gives a complete section with a count of 0.
  std::string text = "Header\r\nname = value\r\n";
  for (const std::string& e : entries) text += e + "\r\n";
  return text + "<END>\r\n";
}

const std::string kHead = "Title: T\r\nStart: 2005, 6, 7, 8, 9\r\nDuration: 3\r\nScript: S.TXT\r\nChance: 4\r\n";

class ScenaResTest : public gametest::GameTest {
 protected:
  // Reading a definition turns names into numbers through these three tables, so they must be
  // loaded first, and the demo data must be written before they are.
  void SetUp() override {
    GameTest::SetUp();
    gametest::write_demo_data();
    city_res.init();
    end_cond_res.init();
    restaurant_name_res.init();
  }
  void TearDown() override {
    // Campaign tables may be left loaded by a test that stops early, so both are unloaded here.
    for (ScenaRes& table : scena_res) table.unload();
    restaurant_name_res.deinit();
    end_cond_res.deinit();
    city_res.deinit();
    GameTest::TearDown();
  }
  // The text read into a fresh record (freed by the fixture).
  const ScenarioDef& parse(const std::string& text) {
    // The old texts are freed before the record is reset; the other way round their pointers would
    // be lost. Every call fills the same record, so the references returned earlier then show the
    // new definition, and a test must finish its checks on one text before parsing the next.
    clear_scenario(def);
    def = ScenarioDef{};
    parse_scenario(reinterpret_cast<const u8*>(text.data()), text.size(), def);
    return def;
  }
  // Frees the texts of the last record parsed, which no later parse call will clear.
  ~ScenaResTest() override { clear_scenario(def); }

  ScenarioDef def;
  ScriptLink link;
};

TEST_F(ScenaResTest, ScenaResTheBuiltFirstCampaign) {
  write_campaign("CAMPAIGN1.RES", "CAMPAIGN1.RES.scripts");
  link.load_campaign(1, "RESOURCE\\CAMPAIGN1.RES");
  // Campaigns and scenarios both count from 1. Scenario 0, scenario 6 and campaign 3 are out of
  // range and give null, and a campaign not loaded counts 0.
  ASSERT_EQ(link.scenario_count(1), 5);
  EXPECT_EQ(link.scenario(1, 0), nullptr);
  EXPECT_EQ(link.scenario(1, 6), nullptr);
  EXPECT_EQ(link.scenario(3, 1), nullptr);
  EXPECT_EQ(link.scenario_count(2), 0);

  const ScenarioDef& s = *link.scenario(1, 1);
  EXPECT_EQ(s.id, 1);
  EXPECT_STREQ(s.title, "A Pot by the Harbour");
  EXPECT_EQ((std::vector<i32>{s.start_year, s.start_month, s.start_day, s.start_hour, s.start_minute}),
            (std::vector<i32>{2004, 3, 1, 8, 0}));
  EXPECT_EQ(s.duration, 12);
  EXPECT_STREQ(s.script_name, "HARBOUR1.TXT");
  EXPECT_EQ(s.special_chance, 10);
  // The line ends are stored as a single newline, and each line keeps one, the last included.
  EXPECT_STREQ(s.description, "Open The Copper Pot by the harbour and\nmake it the talk of Harbourton.\n");
  ASSERT_EQ(s.city_count, 1);
  EXPECT_EQ(s.city_ids[0], u16(city_res.search("Harbourton")));
  // An unknown name also gives 0, so the comparison above could pass with neither side found. The
  // same check follows the goal and restaurant lookups below.
  EXPECT_NE(s.city_ids[0], 0);
  EXPECT_STREQ(s.city_files[0], "Harbourton.MAP");

  // The arena's contest is the third stage's.
  ASSERT_EQ(s.places.count, 1);
  EXPECT_STREQ(s.places.names[0], "Millbrook Stage");
  // A place with no value has a null pointer here, not an empty text, so code that uses it must
  // test for null.
  EXPECT_EQ(s.places.values[0], nullptr);
  const ScenarioDef& contest = *link.scenario(1, 3);
  ASSERT_EQ(contest.places.count, 1);
  EXPECT_STREQ(contest.places.names[0], "Harbourton Arena");
  // The value is kept whole, commas included; splitting it is left to whoever uses it.
  EXPECT_STREQ(contest.places.values[0], "ARENA1.TXT, Harbourton Cooking Contest 1");
  ASSERT_EQ(s.restaurants.count, 1);
  EXPECT_STREQ(s.restaurants.values[0], "POT1.LAY");
  ASSERT_EQ(s.recipes.count, 2);
  EXPECT_STREQ(s.recipes.names[0], "STEAK1");
  EXPECT_STREQ(s.recipes.values[0], "BEEF, 2, TOMATO, 1");
  EXPECT_STREQ(s.recipes.names[1], "MIXEDCAS");
  ASSERT_EQ(s.views.count, 2);
  EXPECT_STREQ(s.views.names[1], "Restaurant");
  EXPECT_STREQ(s.views.values[1], "The Copper Pot");

  ASSERT_EQ(s.win_goals.count, 1);  // the contest's goal waits for the stage that teaches it
  EXPECT_EQ(s.win_goals.condition[0], end_cond_res.find("Game Score"));
  EXPECT_NE(s.win_goals.condition[0], 0);
  // The comparison is 1 for a plus, -1 for a minus and 0 when the line has no operator, as in the
  // contest's goal of the third scenario.
  EXPECT_EQ(s.win_goals.comparison[0], 1);
  EXPECT_FLOAT_EQ(s.win_goals.first[0], 2);
  EXPECT_FLOAT_EQ(s.win_goals.second[0], 0);
  EXPECT_EQ(s.win_goals.restaurant[0], 0);
  EXPECT_FLOAT_EQ(s.win_goals.factor[0], 0.5f);
  EXPECT_EQ(s.lose_goals.count, 0);
  const ScenarioDef& second = *link.scenario(1, 2);
  // A marker in the year stands in place of a start date, so it must be tested before the year is
  // used as one.
  EXPECT_EQ(second.start_year, ScenarioDef::kKeepDate);
  EXPECT_EQ(second.duration, 18);
  ASSERT_EQ(second.lose_goals.count, 1);
  EXPECT_EQ(second.lose_goals.comparison[0], -1);
  EXPECT_EQ(second.win_goals.count, 2);
  EXPECT_EQ(second.places.count, 0);
  // The contest is the third stage's.
  const ScenarioDef& third = *link.scenario(1, 3);
  ASSERT_EQ(third.win_goals.count, 2);
  EXPECT_EQ(third.win_goals.condition[0], end_cond_res.find("Harbourton Cooking Contest 1"));
  EXPECT_EQ(third.win_goals.comparison[0], 0);
  EXPECT_FLOAT_EQ(third.win_goals.second[0], 3);
  EXPECT_EQ(third.win_goals.restaurant[0], u16(restaurant_name_res.search("The Copper Pot")));
  EXPECT_NE(third.win_goals.restaurant[0], 0);
  ASSERT_EQ(third.places.count, 1);
  EXPECT_STREQ(third.places.names[0], "Harbourton Arena");

  // Read once; unloading frees it.
  link.load_campaign(1, "RESOURCE\\MISSING.RES");
  // The campaign is already loaded, so the call for a file that does not exist changes nothing. A
  // new file is read after an unload.
  EXPECT_EQ(link.scenario_count(1), 5);
  link.unload_campaign(1);
  EXPECT_EQ(link.scenario_count(1), 0);
  EXPECT_EQ(link.scenario(1, 1), nullptr);
  // Campaign 1 is held in table 0: the interface counts from 1, the array from 0.
  EXPECT_FALSE(scena_res[0].loaded());
}

TEST_F(ScenaResTest, ScenaResRecordsInOrderAndAMissingOneZeroFilled) {
  // Seven empty sections. Their order matters, since the other tests reach a section by its place:
  // the first holds cities, the second places and the sixth win goals.
  const std::string body =
      section({}) + section({}) + section({}) + section({}) + section({}) + section({}) + section({});
  // The records are stored out of order and SCENARIO2 is left out, so a record's place must come
  // from the number in its name and not from its position in the archive.
  kvtest::write_file("RESOURCE/CAMPAIGN2.RES",
                     kvtools::make_script_archive({{"SCENARIO3", definition("Title: Third\r\n", "", body)},
                                                   {"SCENARIO1", definition("Title: First\r\n", "", body)},
                                                   {"OTHER", definition("Title: Other\r\n", "", body)}}));
  ScenaRes& table = scena_res[1];
  table.load_once("RESOURCE\\CAMPAIGN2.RES");
  ASSERT_EQ(table.count(), 3);
  EXPECT_STREQ(table.scenario(1)->title, "First");
  // The missing record still gets its id. Its description is null, unlike that of a record parsed
  // from an empty text, which is "".
  EXPECT_EQ(table.scenario(2)->id, 2);
  EXPECT_STREQ(table.scenario(2)->title, "");
  EXPECT_EQ(table.scenario(2)->description, nullptr);
  EXPECT_STREQ(table.scenario(3)->title, "Third");
  EXPECT_EQ(table.scenario(3)->id, 3);
}

TEST_F(ScenaResTest, ScenaResConditionLinesFindTheirOperatorPlusFirst) {
  struct Case {
    const char* line;
    const char* name;  // the goal looked up
    i8 comparison;
    float first, second;
    const char* restaurant;
    float factor;
  };
  // A line is a name, an operator with the first value, then the second value, the restaurant and
  // the factor, split by commas. "Game Score, 3, , 2" has no operator, so the first value is 0 and
  // 3 is the second. Fields left out, or not a number where one is needed, give 0.
  const Case cases[] = {
      {"Game Score + 1000, 0, , 0.5", "Game Score", 1, 1000, 0, nullptr, 0.5f},
      {"Monthly Profit - 0, 2, The Copper Pot, 0", "Monthly Profit", -1, 0, 2, "The Copper Pot", 0},
      // "-" is searched before "=": the name ends at the minus.
      {"Monthly Profit = -5, 1", "Monthly Profit =", -1, 5, 1, nullptr, 0},
      {"  Game Score   +  7  ", "Game Score", 1, 7, 0, nullptr, 0},
      {"Game Score, 3, , 2", "Game Score", 0, 0, 3, nullptr, 2},
      {"Unknown Goal + 1, 2, Nowhere, x", "Unknown Goal", 1, 1, 2, "Nowhere", 0},
  };
  for (const Case& c : cases) {
    // The line goes into the sixth section, which is read as the win goals.
    const std::string text = definition(
        kHead, "",
        section({}) + section({}) + section({}) + section({}) + section({}) + section({c.line}) + section({}));
    const ScenarioGoals& g = parse(text).win_goals;
    ASSERT_EQ(g.count, 1) << c.line;
    // A goal whose name is not found is still counted, with condition 0, so the count does not
    // show how many goals are known.
    EXPECT_EQ(g.condition[0], end_cond_res.find(c.name)) << c.line;
    EXPECT_EQ(g.comparison[0], c.comparison) << c.line;
    EXPECT_FLOAT_EQ(g.first[0], c.first) << c.line;
    EXPECT_FLOAT_EQ(g.second[0], c.second) << c.line;
    EXPECT_EQ(g.restaurant[0], c.restaurant ? u16(restaurant_name_res.search(c.restaurant)) : 0) << c.line;
    EXPECT_FLOAT_EQ(g.factor[0], c.factor) << c.line;
  }
  EXPECT_NE(end_cond_res.find("Monthly Profit"), 0);
  // Confirms what the third case rests on: with the "=" left in its name the goal is not found,
  // and -5 has become a minus with the value 5.
  EXPECT_EQ(end_cond_res.find("Monthly Profit ="), 0);
}

TEST_F(ScenaResTest, ScenaResTextsAtTheirEdges) {
  // Runs of blanks shortened; LF-only lines keep their last character.
  const ScenarioDef& a = parse(
      "Title:  Spaced Title  \nStart: 2001, 2\nDuration: x\nScript\nChance: 12\n-\n-\n"
      "Open    the   Pot\n  and  more \n<end>\nCities\nname\nHarbourton=H.MAP\nNowhere\n<end>\n");
  EXPECT_STREQ(a.title, "Spaced Title");
  // Parts missing from the start date are 0, month 2 being the last one given here.
  EXPECT_EQ((std::vector<i32>{a.start_year, a.start_month, a.start_day, a.start_hour, a.start_minute}),
            (std::vector<i32>{2001, 2, 0, 0, 0}));
  EXPECT_EQ(a.duration, 0);
  // Without a colon the line has no value, and the name stays empty.
  EXPECT_STREQ(a.script_name, "");
  EXPECT_EQ(a.special_chance, 12);
  // A run of blanks becomes one blank even at the start of a line, and a blank before the line end
  // is kept.
  EXPECT_STREQ(a.description, "Open the Pot\n and more \n");
  // The record ends inside the place section: what follows stays empty.
  ASSERT_EQ(a.city_count, 2);
  EXPECT_STREQ(a.city_files[0], "H.MAP");
  // A city that is not known and has no file still takes an entry, so the ids and files stay in
  // step: id 0 and a null file.
  EXPECT_EQ(a.city_ids[1], 0);
  EXPECT_EQ(a.city_files[1], nullptr);
  EXPECT_EQ(a.places.count, 0);
  EXPECT_EQ(a.win_goals.count, 0);

  // Over-long texts are cut to their fields, long lines at 1,000.
  const std::string long_title(100, 'T'), long_script(400, 'S'), long_value(1500, 'v');
  const ScenarioDef& b =
      parse(definition("Title: " + long_title + "\r\nStart: 2005\r\nDuration: 1\r\nScript: " + long_script +
                           "\r\nChance: 1\r\n",
                       "one line\r\n", "") +
            "Cities");
  // The title is cut at 64 characters and the script name at 260, while the lines after them are
  // still read correctly.
  EXPECT_EQ(std::string(b.title), std::string(64, 'T'));
  EXPECT_EQ(std::string(b.script_name), std::string(260, 'S'));
  EXPECT_STREQ(b.description, "one line\n");
  const ScenarioDef& c = parse(definition(kHead, "", section({}) + section({"Arena = " + long_value})));
  ASSERT_EQ(c.places.count, 1);
  // The cut applies to the whole line: "Arena = " takes 8 of the 1,000 characters, which leaves
  // 992 of the 1,500 for the value.
  EXPECT_EQ(std::string(c.places.values[0]), std::string(1000 - 8, 'v'));
  EXPECT_STREQ(c.script_name, "S.TXT");

  // A zero byte ends its line's text: a value of zeros is no value.
  const ScenarioDef& z = parse(
      definition(kHead, "", section({}) + section({std::string("Arena =\0\0h", 10), std::string("Stage = S\0T", 11)})));
  // The lengths 10 and 11 are given because a plain literal would end at its first zero. In
  // "Arena" nothing is left after the "=", so the value is null; in "Stage" the S is kept and the
  // T dropped.
  ASSERT_EQ(z.places.count, 2);
  EXPECT_EQ(z.places.values[0], nullptr);
  EXPECT_STREQ(z.places.values[1], "S");

  // A description never ended runs to the record's last byte.
  const ScenarioDef& d = parse(kHead + "-\r\n-\r\nonly a description");
  // The last line gets a newline although the text ends without one.
  EXPECT_STREQ(d.description, "only a description\n");
  EXPECT_EQ(d.city_count, 0);
  // An empty text is accepted and leaves an empty title and description, both of which can be read
  // as texts.
  const ScenarioDef& empty = parse("");
  EXPECT_STREQ(empty.title, "");
  EXPECT_STREQ(empty.description, "");
}

}  // namespace
