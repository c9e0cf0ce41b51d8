#pragma once
// The cooking contest of a place (`CookCont`): which definition it runs,
// how far the contest has come (round, stage step, phase), the player's
// choices for the round, the chefs entered and the results of every round.
// Every place owns one through `cook_cont_array`; it holds a contest only
// while its definition name is set. The image follows its place's record
// in the saved game.
#include <memory>
#include <vector>

#include "core/dyn_array.h"
#include "platform/types.h"

class ByteReader;
class ByteWriter;
class CookContDef;
class Place;
class UnitChef;

struct CookContResult {
  i8 team = 0;  // -1 the player's team, 0 upward the rival teams
  std::vector<i32> scores;
  i8 score_count() const { return i8(scores.size()); }
  i32 total() const;
};

class CookContResults {
 public:
  static constexpr i32 kMaxEntries = 5;

  // Nothing: a new start keeps the results of the run before.
  void reset() {}
  // One entry a team when there are none yet: entry 0 the player's.
  void init(const CookContDef* def);
  void release() { entries.clear(); }
  i8 count() const { return i8(entries.size()); }
  // The higher total first; equal totals by team, the player's first in an
  // ordinary contest and last in the final one. Negative when a ranks
  // first.
  static i32 compare(const CookContResult& a, const CookContResult& b, bool final_contest);
  // Stable, so equal entries keep their order.
  void sort(bool final_contest);
  // The entries ahead of the player's (0 first); the count without one.
  i32 player_place() const;

  std::vector<CookContResult> entries;
};

// Phases of a contest.
enum CookContPhase : u32 {
  kContestOpen = 0,
  kContestEntered = 2,
  kContestCooking = 3,
  kContestJudged = 4,
  kContestDone = 5,
};

class CookCont {
 public:
  static constexpr i32 kNameSize = 261;
  static constexpr i32 kRounds = 5;
  static constexpr i16 kLastStep = 25;
  static constexpr i16 kWaitStep = 99;

  CookCont();
  ~CookCont();
  CookCont(const CookCont&) = delete;
  CookCont& operator=(const CookCont&) = delete;

  // A new run on the floor record; the name, the round recipes, the bonus,
  // the results and the lists stay.
  void start(u16 floor);
  void clear();
  // Ignored for a null name or one of 261 characters or more.
  void set_file_name(const char* name);
  // Parsed on first use; null without a name.
  CookContDef* get_def();
  void load_def();
  void free_def();
  Place* get_place() const;
  i32 chef_count() const { return chefs.size(); }
  // Entry i (1-based) as a chef; null for a unit that is no chef.
  UnitChef* get_chef(i32 i) const;
  // The unit record as a chef; null for a gone unit or one that is no chef.
  static UnitChef* chef_of(u16 record);
  void add_chef(u16 unit);
  void remove_chef(i32 i);
  // The current round's ingredient choices (inventory records).
  i32 ingred_count() const { return ingreds.size(); }
  u16 get_ingred(i32 i) const;
  void add_ingred(u16 inventory);

  // ---- entry and rounds ----
  bool can_register();
  // 0 the team is full, 1 the chef meets every requirement, 2 one fails.
  i32 check_chef(u16 unit_record);
  // False when a player record of the definition names the staff member.
  bool is_chef_free(u16 staff_id);
  bool has_enough_ingredients();
  // The index of the rival team's cook of this round.
  i32 get_team_cook(i32 team);
  void enter();
  void start_cooking();
  void end_cooking();
  void next_round();
  void score_round();

  // ---- the stage run (cc_stage.cpp) ----
  // One frame of the stage's step machine.
  void process();
  // What the avatars ask, by their unit records: their cells and
  // directions, false when the definition has no such record.
  bool get_work_pos(u16 unit_record, i32& x, i32& y, i32& dir);
  bool get_return_pos(u16 unit_record, i32& x, i32& y, i32& dir);
  bool get_win_pos(u16 unit_record, i32& x, i32& y, i32& dir);
  bool get_lose_pos(u16 unit_record, i32& x, i32& y, i32& dir);
  // The last free item of that type inside the avatar's station; 0 none.
  i32 find_station_item(u16 unit_record, i32 kind);
  // The recipe id a rival cooks this round; 0 none.
  i32 get_unit_recipe(u16 unit_record);

  // ---- the end ----
  void award_prizes();
  void finish(bool completed);
  void go_next(bool completed);

  // The saved image. The reader refuses an image it cannot hold and then
  // changes nothing.
  void write(ByteWriter& w) const;
  bool read(ByteReader& r);

  char def_name[kNameSize] = {};
  CookContDef* def = nullptr;  // owned
  u16 floor_id = 0;
  i8 round = 0;
  u16 recipe = 0;  // recipe_array record cooked this round
  u16 chef = 0;    // 1-based place in chefs
  u16 unit = 0;
  i16 step = 0;
  u16 round_recipes[kRounds] = {};
  i16 bonus = 0;
  u8 dish_done = 0;
  u32 time = 0;
  float orbit_start = 0;
  u8 orbit_half = 0;
  u32 phase = kContestOpen;
  CookContResults results;
  DynArray chefs{2, 10};
  DynArray ingreds{2, 10};

 private:
  // The dishes on show leave the floor.
  void remove_dishes();
  i32 player_round_score();
  // The stage run's parts (cc_stage.cpp).
  void send_teams_to_cook();
  bool finale_pos(u16 unit_record, bool win, i32& x, i32& y, i32& dir);
  // The team of `unit`: -1 the player's, 0 upward a rival team.
  i32 unit_team() const;
  i32 team_to_show() const;
  void bring_team_on();
  bool team_has_followers() const;
  void skip_team();
  bool team_at_spots() const;
  void orbit_followed_chef();
  void show_dish(u16 recipe_id, const u16* pos, u16& item);
  void show_dishes();
};

// The contests by the numbers places hold (1-based).
class CookContArray {
 public:
  // Made and started for the floor record; its number.
  i32 add(u16 floor);
  void del(i32 n);
  // Null outside the live ones.
  CookCont* operator[](i32 n) const;
  i32 size() const { return i32(slots_.size()); }
  void deinit() { slots_.clear(); }

 private:
  std::vector<std::unique_ptr<CookCont>> slots_;
};

extern CookContArray cook_cont_array;
