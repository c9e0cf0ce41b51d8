// Cooking contest definitions (entries of RESOURCE\CCSCRIPT.RES): the text
// parsed on the demo recipe and contest tables, then every list it made
// walked.
#include <string>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "lib/content_build.h"
#include "play/minigame/cook_cont_def.h"

namespace {

void contest_definition_setup() {
  // The tables are global and stay loaded between inputs, so only the first run does this work.
  if (recipe_res.loaded()) return;
  kvfuzz::open_demo_set();
  ingred_res.init();
  recipe_res.init();
  cook_cont_name_res.init();
  // Comes after the three init calls, which load from the open set; the runs that follow use the
  // tables with the set closed.
  game_set.deinit();
  const std::string constants = "{GAME}\n[DIFFREDU]0.9\n";
  game_play_res.parse(constants.c_str(), u32(constants.size()), "contest");
}

void contest_definition_run(const u8* data, size_t size) {
  contest_definition_setup();
  CookContDef d;
  d.parse(reinterpret_cast<const char*>(data), u32(size));
  kvfuzz::reached();
  // Adds up fields from the parsed lists so that their entries are read as well as built.
  long sum = d.contest_id + d.grade + d.max_team_size + long(d.award_name.size() + d.win_script.size());
  for (const CookContRound& r : d.rounds) sum += r.recipe + r.ingred_count() + r.min_ingreds;
  for (const CookContPrize& p : d.prizes) sum += p.recipe_count() + p.ingred_count() + p.popularity_count();
  for (const CookContTeam& t : d.teams)
    for (const CookContCompetitor& c : t.competitors) sum += c.skill_min + c.skill_max + c.admit_count();
  for (const CookContPlayer& p : d.players) sum += p.staff_id + p.win_dir;
  // The sum itself means nothing: storing it in a volatile keeps the compiler from dropping the
  // reads above.
  static volatile long contest_definition_sink;
  contest_definition_sink = sum;
}

void contest_definition_seeds(kvfuzz::Seeds& out) {
  auto text = [](const std::string& s) { return kvfuzz::Bytes(s.begin(), s.end()); };
  const std::string demo = kvtools::read_text_file(
      kvfuzz::source_path("content/RESOURCE/CCSCRIPT.RES.scripts/HARBOURTON COOKING CONTEST 1"));
  out.push_back({"demo.txt", text(demo)});
  // The first brace is never closed, the round numbers jump from 3 to 6, one direction reads
  // nowhere, and the text ends in a comment with no newline.
  out.push_back({"edges.txt", text("{prizes\n[Round3]\n[Round6]\n<min_ingred_to_use>2\n[Place9]\n<recipe_popularity>5,3"
                                   "\n[Team]\n<competitor>x,QUILLET,90,60,5\n<comp_pos>3,4,ne,5,6,n\n"
                                   "<round_admit>1,STEAK1,2,FISH1,3,A,4,B,5,C,6,D\n<player_pos>1,2,north,3,4,nowhere\n"
                                   "<win>NEXT01.TXT\n<lose>,Retry.txt\n<cash>500 // prize")});
  // A 2,000-character name and a 300-character script name, the second running up to the end of
  // the input with no line break.
  out.push_back({"long.txt", text("<award_name>" + std::string(2000, 'a') + "\r\n<win>" + std::string(300, 'b'))});
  out.push_back({"empty.txt", {}});
}

const int contest_definition_registered =
    kvfuzz::add_target({"contest_definition", contest_definition_run, contest_definition_seeds, nullptr});

}  // namespace
