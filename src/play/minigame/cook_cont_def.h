#pragma once
// A cooking contest's definition: the text of an entry of the contest
// script archive (CCSCRIPT.RES) parsed into the rounds, requirements,
// prizes, rival teams, the player's stage positions and what follows a win
// or a loss. The parser is forgiving: unknown lines are skipped.
#include <string>
#include <vector>

#include "platform/types.h"

struct CookContRound {
  u16 recipe_class = 0;
  u16 recipe_type = 0;
  u16 recipe = 0;  // recipe table id; 0 when not fixed
  std::vector<u16> ingreds;
  i8 min_ingreds = 0;
  i8 ingred_count() const { return i8(ingreds.size()); }
};

// Either a recipe (class and type 0) or a class and type (recipe 0).
struct CookContSkillReq {
  i16 level = 0;
  u16 recipe_class = 0;
  u16 recipe_type = 0;
  u16 recipe = 0;
};

struct CookContPrize {
  float cash = 0;
  std::vector<u16> recipes;
  std::vector<u16> ingreds;
  i16 reputation = 0;
  i16 morale = 0;
  // One value for every round, or one value per round.
  std::vector<i16> popularity;
  i16 skill_points = 0;
  u16 skill_class = 0;
  u16 skill_type = 0;
  u16 skill_recipe = 0;
  i8 recipe_count() const { return i8(recipes.size()); }
  i8 ingred_count() const { return i8(ingreds.size()); }
  i8 popularity_count() const { return i8(popularity.size()); }
};

struct CookContPlayer {
  u16 staff_id = 0;
  u16 work_x = 0, work_y = 0;
  i8 work_dir = 0;
  u16 start_x = 0, start_y = 0;
  i8 start_dir = 0;
  u16 win_x = 0, win_y = 0;
  i8 win_dir = 0;
  u16 lose_x = 0, lose_y = 0;
  i8 lose_dir = 0;
};

struct CookContAdmit {
  i16 round = 0;  // 1-based
  u16 recipe = 0;
};

struct CookContCompetitor {
  u16 model = 0;
  u16 name_id = 0;  // CCCOMNAM record
  i16 skill_min = 0, skill_max = 0;
  i16 catch_up = 0;  // 0: none
  u16 start_x = 0, start_y = 0;
  i8 start_dir = 0;
  u16 work_x = 0, work_y = 0;
  i8 work_dir = 0;
  i8 final_pick = 0;  // the admit pair used in the final contest
  std::vector<CookContAdmit> admits;
  i8 admit_count() const { return i8(admits.size()); }
};

struct CookContTeam {
  std::vector<CookContCompetitor> competitors;
  u16 team_name = 0;  // CCCOMNAM record
  u16 area[4] = {};   // x1, y1, x2, y2
  u16 recipe_pos[2] = {};
  u16 recipe_item = 0;  // at run time: the team's dish on show
  i8 competitor_count() const { return i8(competitors.size()); }
};

class CookContDef {
 public:
  // What the contest's other parts and its saved image can hold.
  static constexpr i32 kMaxRounds = 5;
  static constexpr i32 kMaxTeams = 4;
  static constexpr i32 kMaxAdmits = 5;
  static constexpr i32 kMaxPlayers = 3;
  static constexpr i32 kMaxTeamSize = 3;
  static constexpr i32 kMaxPrizes = 9;
  static constexpr i32 kTextSize = 261;
  static constexpr i32 kAwardSize = 65;
  static constexpr i32 kCodeSize = 8;
  static constexpr i32 kLineSize = 1236;

  CookContDef() = default;
  ~CookContDef() { release(); }
  CookContDef(const CookContDef&) = delete;
  CookContDef& operator=(const CookContDef&) = delete;

  // The archive entry of that name parsed; a missing entry is reported by
  // the archive and leaves the definition empty.
  void load(const char* name);
  // Adds what the text says; run once on a fresh definition.
  void parse(const char* text, u32 size);
  // The next line from `pos` (at most `left` bytes): leading blanks
  // skipped, cut at NUL, CR or LF (consumed) and at "//", trailing blanks
  // removed. A line past the buffer is cut and its rest skipped. False at
  // the end of the text.
  static bool read_line(const char*& pos, u32& left, std::string& line);
  void release();

  bool is_final_contest() const;
  bool is_campaign2_final() const;

  i8 round_count() const { return i8(rounds.size()); }
  u8 skill_req_count() const { return u8(skill_reqs.size()); }
  i8 prize_count() const { return i8(prizes.size()); }
  i16 player_count() const { return i16(players.size()); }
  i8 team_count() const { return i8(teams.size()); }

  u16 contest_id = 0;  // CCNAME record
  std::string award_name;
  u8 grade = 0;  // 1 International, 2 Master, 3 National, 4 Regional, 5 Local
  i32 date = 0;  // calendar day number; -1 for an invalid date
  u8 no_cheat = 0;
  std::vector<CookContRound> rounds;
  std::vector<CookContSkillReq> skill_reqs;
  i8 max_team_size = 0;
  float reg_fee = 0;
  std::vector<CookContPrize> prizes;
  std::vector<CookContPlayer> players;
  u16 active_area[4] = {};
  u16 recipe_pos[2] = {};
  u16 recipe_item = 0;  // at run time: the player's dish on show
  std::vector<CookContTeam> teams;
  std::string win_next, win_script, lose_next, lose_script;

  // The competitor multiplier's base (GAME DIFFREDU), kept while the
  // constants stay loaded.
  static double difficulty_reduction();

 private:
  struct Parser;
};
