// The contest definition text: headings, keys, limits and the line reader.
#include <functional>

#include "core/date.h"
#include "game/tables/cook_cont_comp_name_res.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_name_res.h"
#include "play/minigame/cook_cont_fixture.h"

namespace {

using conttest::ContestTest;

class CookContDefTest : public ContestTest {};

// A whole definition with irregularities on purpose: the misspelt key <skills>, the unclosed
// lower-case heading {prizes, an ingredient code that names nothing, a team size over the limit,
// three popularity values for two rounds, and direction words outside the compass abbreviations.
// The keys <recipe_info>, <ingred> and <skill> stand under more than one heading, so the heading
// above a line decides which record it fills.
const char* kDemo =
    "{GENERAL}\r\n"
    "[General]\r\n"
    "<contest_name>HARBCUP\r\n"
    "<award_name>Harbourton Cooking Contest 1\r\n"
    "<contest_grade>Local\r\n"
    "<contest_date>14,6,2004\r\n"
    "{REQUIREMENTS}\r\n"
    "[CookingSkills]\r\n"
    "<skill>STEAK1,40\r\n"
    "<skills>SOUP1,80\r\n"
    "<skill>ST,STARTER,30\r\n"
    "[Others]\r\n"
    "<max_team_size>5\r\n"
    "<reg_fee>500\r\n"
    "[Round1]\r\n"
    "<recipe_class>ST\r\n"
    "<ingred>BEEF\r\n"
    "<ingred>NOSUCH\r\n"
    "<min_ingred_to_use>1\r\n"
    "[Round2]\r\n"
    "<recipe_info>FISH1\r\n"
    "{prizes\r\n"
    "[Place1]\r\n"
    "<cash>5000 // first prize\r\n"
    "<recipe_info>FISH1\r\n"
    "<ingred>SALMON\r\n"
    "<reputation>5\r\n"
    "<morale>10\r\n"
    "<recipe_popularity>5,3,9\r\n"
    "<skill>STEAK1,5\r\n"
    "[Place2]\r\n"
    "<cash>1000\r\n"
    "{COMPETITORS}\r\n"
    "[Team]\r\n"
    "<team_name>QUILLET\r\n"
    "<competitor>x,QUILLET,70,95,5\r\n"
    "<comp_pos>3,4,ne,5,6,n\r\n"
    "<round_admit>1,STEAK1,2,FISH1\r\n"
    "<comp_active_area>1,2,3,4\r\n"
    "<comp_recipe_pos>7,8\r\n"
    "{PLAYER}\r\n"
    "[PlayerPos]\r\n"
    "<player_pos>10,11,north,12,13,nowhere\r\n"
    "<player_name>Valdor,Quillet\r\n"
    "<finish_pos>1,1,s,2,2,w\r\n"
    "<player_recipe_pos>9,9\r\n"
    "<active_area>5,6,7,8\r\n"
    "{NEXTCONTEST}\r\n"
    "[NextContest]\r\n"
    "<win>NEXT01.TXT\r\n"
    "<lose>,Retry.txt";  // the last line has no line end

TEST_F(CookContDefTest, TheDemoDefinitionReadsEveryKey) {
  // Set before the parse, because rival skills are scaled while the text is read and the
  // definition holds the scaled numbers.
  game.difficulty = 2;
  CookContDef d;
  parse(d, kDemo);
  EXPECT_EQ(d.contest_id, cook_cont_name_res.search("HARBCUP"));
  EXPECT_EQ(d.award_name, "Harbourton Cooking Contest 1");
  EXPECT_EQ(d.grade, 5);
  // The text gives day, month, year, while Date::julian takes year, month, day.
  EXPECT_EQ(d.date, Date::julian(2004, 6, 14));
  ASSERT_EQ(d.skill_req_count(), 3);
  EXPECT_EQ(d.skill_reqs[0].recipe, recipe_res.search("STEAK1"));
  EXPECT_EQ(d.skill_reqs[1].recipe, recipe_res.search("SOUP1")) << "<skills> is read as a skill line";
  EXPECT_EQ(d.skill_reqs[1].level, 80);
  // With three fields the line asks for a class of dishes instead of one recipe, and the level is
  // the last field, here 30.
  EXPECT_EQ(d.skill_reqs[2].recipe_class, recipe_res.search_class("ST"));
  EXPECT_EQ(d.skill_reqs[2].level, 30);
  EXPECT_EQ(d.max_team_size, 3) << "the result panel tracks three chefs";
  EXPECT_FLOAT_EQ(d.reg_fee, 500);
  ASSERT_EQ(d.round_count(), 2);
  EXPECT_EQ(d.rounds[0].recipe_class, recipe_res.search_class("ST"));
  // An unknown code keeps its place as 0 instead of being dropped, so the list still has two
  // entries.
  EXPECT_EQ(d.rounds[0].ingreds, (std::vector<u16>{u16(ingred_res.search("BEEF")), 0}));
  EXPECT_EQ(d.rounds[0].min_ingreds, 1);
  const i16 fish = recipe_res.search("FISH1");
  EXPECT_EQ(d.rounds[1].recipe, fish);
  // A round that names a recipe takes its class and type from the recipe's catalogue row; the text
  // gives neither for this round.
  EXPECT_EQ(d.rounds[1].recipe_class, recipe_res[fish].main_class());
  EXPECT_EQ(d.rounds[1].recipe_type, recipe_res[fish].default_type());
  ASSERT_EQ(d.prize_count(), 2);
  const CookContPrize& first = d.prizes[0];
  EXPECT_FLOAT_EQ(first.cash, 5000) << "the comment is cut";
  EXPECT_EQ(first.recipes, (std::vector<u16>{u16(fish)}));
  EXPECT_EQ(first.ingreds, (std::vector<u16>{u16(ingred_res.search("SALMON"))}));
  EXPECT_EQ(first.reputation, 5);
  EXPECT_EQ(first.morale, 10);
  EXPECT_EQ(first.popularity, (std::vector<i16>{5, 3})) << "at most one value a round";
  EXPECT_EQ(first.skill_points, 5);
  // Under a prize the <skill> line gives a recipe and the points gained on it; under the
  // requirements the same key gives a level to reach.
  EXPECT_EQ(first.skill_recipe, recipe_res.search("STEAK1"));
  EXPECT_FLOAT_EQ(d.prizes[1].cash, 1000);
  ASSERT_EQ(d.team_count(), 1);
  const CookContTeam& t = d.teams[0];
  const i16 quillet = cook_cont_comp_name_res.search("QUILLET");
  EXPECT_EQ(t.team_name, quillet);
  EXPECT_EQ((std::vector<u16>(t.area, t.area + 4)), (std::vector<u16>{1, 2, 3, 4}));
  EXPECT_EQ(t.recipe_pos[0], 7);
  ASSERT_EQ(t.competitor_count(), 1);
  const CookContCompetitor& c = t.competitors[0];
  EXPECT_EQ(c.name_id, quillet);
  // The model comes from the name table's row, not from the competitor line.
  EXPECT_EQ(c.model, cook_cont_comp_name_res[quillet].model);
  // DIFFREDU 0.9 to the power 2.
  EXPECT_EQ(c.skill_min, 56);
  // 0.9 squared is 0.81: 95 * 0.81 = 76.95 and 70 * 0.81 = 56.7, both with the fraction dropped.
  EXPECT_EQ(c.skill_max, 76);
  EXPECT_EQ(c.catch_up, 5);
  EXPECT_EQ(c.start_x, 3);
  // Directions count clockwise from north in eighths: n is 0, ne 1, s 4 and w 6. The <comp_pos>
  // line holds two places of x, y and direction, the start first and then the work place.
  EXPECT_EQ(c.start_dir, 1);
  EXPECT_EQ(c.work_y, 6);
  EXPECT_EQ(c.work_dir, 0);
  // The <round_admit> line is read in pairs of round and recipe, so four fields make two entries.
  ASSERT_EQ(c.admit_count(), 2);
  EXPECT_EQ(c.admits[1].round, 2);
  EXPECT_EQ(c.admits[1].recipe, fish);
  ASSERT_EQ(d.player_count(), 1);
  const CookContPlayer& p = d.players[0];
  EXPECT_EQ(p.start_dir, 0) << "north reads as n";
  EXPECT_EQ(p.work_dir, 0) << "nowhere reads as n";
  EXPECT_EQ(p.work_x, 12);
  EXPECT_EQ(p.staff_id, staff_res.find_by_name(unit_name_res.search("Valdor"), unit_name_res.search("Quillet")));
  // Two failed lookups could compare equal above, so the id itself must not be zero.
  EXPECT_NE(p.staff_id, 0);
  // <finish_pos> gives the winner's place first, then the loser's.
  EXPECT_EQ(p.win_dir, 4);
  EXPECT_EQ(p.lose_dir, 6);
  EXPECT_EQ(d.recipe_pos[1], 9);
  EXPECT_EQ(d.active_area[3], 8);
  // <win> and <lose> each hold the next contest, then a script, split by a comma. Without a comma
  // the script stays empty; with nothing before the comma the next contest does.
  EXPECT_EQ(d.win_next, "NEXT01.TXT");
  EXPECT_EQ(d.win_script, "");
  EXPECT_EQ(d.lose_next, "");
  EXPECT_EQ(d.lose_script, "Retry.txt") << "the last line has no line end";
}

TEST_F(CookContDefTest, EdgeTextsOfTheFormat) {
  const std::string long_code = "ABCDEFGHI";  // nine characters name nothing
  const struct {
    const char* what;
    std::string text;
    std::function<void(const CookContDef&)> check;
  } cases[] = {
      {"a third round heading makes three rounds", "[Round3]\n<min_ingred_to_use>2\n",
       [](const CookContDef& d) {
         // The number in the heading sets the count, so [Round3] alone also creates rounds 1 and 2
         // with their defaults, and the key below it goes to the third.
         ASSERT_EQ(d.round_count(), 3);
         EXPECT_EQ(d.rounds[0].min_ingreds, 0);
         EXPECT_EQ(d.rounds[2].min_ingreds, 2);
       }},
      {"a sixth round and its keys are not kept", "[Round6]\n<min_ingred_to_use>2\n<recipe_class>ST\n",
       [](const CookContDef& d) { EXPECT_EQ(d.round_count(), 0); }},
      {"round keys before any round heading go", "<min_ingred_to_use>2\n<cash>10\n",
       [](const CookContDef& d) {
         EXPECT_EQ(d.round_count(), 0);
         EXPECT_EQ(d.prize_count(), 0);
       }},
      {"nat is no grade", "<contest_grade>nat\n", [](const CookContDef& d) { EXPECT_EQ(d.grade, 0); }},
      {"grades over their word's length", "<contest_grade>MASTERS\n",
       [](const CookContDef& d) { EXPECT_EQ(d.grade, 2); }},
      {"skill range given the wrong way round", "[Team]\n<competitor>x,QUILLET,90,60\n",
       [](const CookContDef& d) {
         // The expected 60 and 90 are unscaled, so this case depends on a difficulty of 0; at 2
         // the same line would give 48 and 72.
         EXPECT_EQ(d.teams[0].competitors[0].skill_min, 60);
         EXPECT_EQ(d.teams[0].competitors[0].skill_max, 90);
       }},
      {"a fifth team is not kept", "[Team]\n[Team]\n[Team]\n[Team]\n[Team]\n<competitor>x,QUILLET,1,2\n",
       [](const CookContDef& d) {
         ASSERT_EQ(d.team_count(), 4);
         // The competitor after the dropped heading must not slip into the fourth team.
         EXPECT_EQ(d.teams[3].competitor_count(), 0);
       }},
      {"more than five admit pairs", "[Team]\n<competitor>x,Q,1,2\n<round_admit>1,A,2,B,3,C,4,D,5,E,6,F\n",
       [](const CookContDef& d) { EXPECT_EQ(d.teams[0].competitors[0].admit_count(), 5); }},
      {"an admit pair without its recipe skips the line", "[Team]\n<competitor>x,Q,1,2\n<round_admit>1,STEAK1,2\n",
       [](const CookContDef& d) { EXPECT_EQ(d.teams[0].competitors[0].admit_count(), 0); }},
      {"a fourth player record is not kept",
       "<player_pos>1,1,n,1,1,n\n<player_pos>2,2,n,2,2,n\n<player_pos>3,3,n,3,3,n\n<player_pos>4,4,n,4,4,n\n"
       "<finish_pos>9,9,s,9,9,s\n",
       [](const CookContDef& d) {
         // Each <player_pos> line starts a record, and later player keys fill the latest one.
         ASSERT_EQ(d.player_count(), 3);
         EXPECT_EQ(d.players[2].win_x, 0) << "the dropped record's keys go with it";
       }},
      {"too few fields skip the line", "<contest_date>14,6\n<player_pos>1,2,n,3,4\n<active_area>1,2,3\n",
       [](const CookContDef& d) {
         // Each line is one field short and changes nothing, not even the fields it does have. A
         // date of 0 means none was read, unlike the -1 of a complete but impossible date.
         EXPECT_EQ(d.date, 0);
         EXPECT_EQ(d.player_count(), 0);
         EXPECT_EQ(d.active_area[0], 0);
       }},
      {"a comment line and a bare slash", "// <cash>5\n[Place1]\n<award_name>a/b\n<cash>7\n",
       [](const CookContDef& d) {
         // A comment needs two slashes. The award name belongs to the whole contest even when its
         // line stands under a prize heading.
         EXPECT_EQ(d.award_name, "a/b");
         EXPECT_FLOAT_EQ(d.prizes[0].cash, 7);
       }},
      {"an over-long code names nothing", "<contest_name>" + long_code + "\n",
       [](const CookContDef& d) { EXPECT_EQ(d.contest_id, 0); }},
      {"texts are cut to their fields",
       "<award_name>" + std::string(100, 'a') + "\n<win>" + std::string(300, 'b') + "\n",
       [](const CookContDef& d) {
         // Over-long texts are cut at 64 and 260 characters, whereas an over-long code is refused.
         EXPECT_EQ(d.award_name.size(), 64u);
         EXPECT_EQ(d.win_next.size(), 260u);
       }},
      {"a line past the buffer keeps its start", "<reg_fee>12" + std::string(2000, '0') + "\n<max_team_size>2\n",
       [](const CookContDef& d) {
         // A lower bound is enough, since the value depends on how many zeros fit the buffer; 12
         // and 29 zeros already pass it.
         EXPECT_GT(d.reg_fee, 1e30f);
         EXPECT_EQ(d.max_team_size, 2) << "the next line is read";
       }},
      {"an invalid date", "<contest_date>31,2,2004\n", [](const CookContDef& d) { EXPECT_EQ(d.date, -1); }},
      {"one popularity value for all rounds", "[Round1]\n[Round2]\n[Place1]\n<recipe_popularity>4\n",
       [](const CookContDef& d) { EXPECT_EQ(d.prizes[0].popularity, (std::vector<i16>{4})); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh definition for each case, so nothing read by one carries into the next. A failed
    // ASSERT inside a check leaves just that lambda, and the loop goes on.
    CookContDef d;
    parse(d, c.text);
    c.check(d);
  }
}

TEST_F(CookContDefTest, RivalSkillsScaledBeyondI16AreHeldToIt) {
  const std::string text = "<contest_name>CUP\n[Team]\n<competitor>x,QUILLET,70,95\n<competitor>y,QUILLET,-70,-95\n";
  // A negative difficulty raises the skills: 0.9 to the power -80 is about 4,600, so 70 becomes
  // some 320,000, far past 32767. A plain narrowing to i16 would wrap to an unrelated value, so
  // the result must stop at the limit on either side.
  for (i16 level : {i16(-80), i16(-100)}) {
    game.difficulty = level;
    CookContDef d;
    parse(d, text);
    ASSERT_EQ(d.teams[0].competitors.size(), 2u) << level;
    EXPECT_EQ(d.teams[0].competitors[0].skill_min, 32767) << level;
    EXPECT_EQ(d.teams[0].competitors[0].skill_max, 32767) << level;
    EXPECT_EQ(d.teams[0].competitors[1].skill_min, -32768) << level;
  }
  // The game object is global, so the extreme difficulty is put back for whatever runs next.
  game.difficulty = 0;
}

TEST_F(CookContDefTest, TheFinalContestsRivalsPlayAtFullStrength) {
  game.difficulty = 2;
  const std::string text = "<contest_name>FINAL\n[Team]\n<competitor>x,QUILLET,70,95\n";
  {
    CookContDef d;
    parse(d, text);
    EXPECT_FALSE(d.is_final_contest()) << "only in campaign 1";
    EXPECT_EQ(d.teams[0].competitors[0].skill_min, 56);
  }
  // Set before the second parse, which decides on the scaling. The text and difficulty stay the
  // same, so the campaign alone turns 56 back into 70.
  game.campaign = 1;
  CookContDef d;
  parse(d, text);
  EXPECT_TRUE(d.is_final_contest());
  EXPECT_FALSE(d.is_campaign2_final());
  EXPECT_EQ(d.teams[0].competitors[0].skill_min, 70);
  EXPECT_EQ(d.teams[0].competitors[0].skill_max, 95);
  game.campaign = 2;
  CookContDef second;
  parse(second, "<contest_name>KV2HF1\n");
  EXPECT_TRUE(second.is_campaign2_final());
}

TEST_F(CookContDefTest, TheLineReaderSplitsCrLfAndStopsAtTheEnd) {
  const char raw[] = "  <a>1\r\n\t<b>2  // note\n\0<c>3";
  // The explicit length keeps the NUL inside the text and leaves out the terminator; built from
  // the pointer alone, the string would end before <c>3.
  const std::string text(raw, sizeof raw - 1);
  // read_line moves both the position and the count of characters left, and the position points
  // into text, which must stay alive and unchanged through the loop.
  const char* pos = text.data();
  u32 left = u32(text.size());
  std::vector<std::string> lines;
  std::string line;
  while (CookContDef::read_line(pos, left, line)) lines.push_back(line);
  // CR LF gives an empty line, and so does a NUL.
  EXPECT_EQ(lines, (std::vector<std::string>{"<a>1", "", "<b>2", "", "<c>3"}));
}

TEST_F(CookContDefTest, LoadReadsTheArchiveEntryAndAMissingOneStaysEmpty) {
  write_archive({{"HARBOURTON COOKING CONTEST 1", kDemo}});
  CookContDef d;
  d.load("HARBOURTON COOKING CONTEST 1");
  EXPECT_EQ(d.round_count(), 2);
  // Installed after the good load, so the single box counted below comes from the missing entry.
  kvtest::BoxRecorder boxes;
  CookContDef missing;
  missing.load("NO SUCH CONTEST");
  EXPECT_EQ(missing.round_count(), 0);
  EXPECT_EQ(missing.team_count(), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("Script file not found - CCSCRIPT.RES : NO SUCH CONTEST"), std::string::npos);
}

}  // namespace
