#pragma once
// The people the event scripts place in the game's places (unit types 12
// and 13): the player's figure, contest partners and story characters. An
// avatar decides nothing itself: its own script runs every frame, and the
// script or a cooking contest gives it a task: walk around, sit a while,
// take part in a contest or cook a recipe at its station.
#include "core/record_layout.h"
#include "world/unit/unit.h"

class DialogTextRes;
class ScriptStatementCompile;
class UnitChef;

// The avatar's block saved after the unit's own part (312 bytes); the two
// pointer slots are written 0 and come back empty.
struct PlayerFields {
  static constexpr u32 kSize = 312;
  static constexpr i32 kScriptNameSize = 261, kNameSize = 33;
  char script_name[kScriptNameSize] = {};
  char name[kNameSize] = {};
  i16 partner = 0;          // unit record of its chef partner in a contest
  i16 contest_kitchen = 0;  // -1: the contest's single kitchen
  i16 contest_slot = 0;     // its contestant number, from 1
  i32 next_contest_state = 0;
  KV_RECORD_MEMBERS
};

class UnitPlayer : public Unit {
 public:
  static constexpr u32 kTaskWalkAround = 21, kTaskSitAwhile = 22, kTaskCookContest = 23, kTaskPrepareFood = 24;
  static constexpr i32 kStateWalkFirst = 85, kStateWalk = 86, kStateWalkLast = 87;
  static constexpr i32 kStateSitFirst = 88, kStateSitFind = 89, kStateSitWait = 90, kStateSitStandUp = 91,
                       kStateSitRelease = 92;
  static constexpr i32 kStateContestWait = 93, kStateToStation = 94, kStateCooking = 95, kStateBackToStation = 96,
                       kStatePresent = 97, kStateJudged = 98, kStateContestLast = 99;
  static constexpr i32 kStatePrepareFirst = 100, kStatePrepareWait = 101, kStatePrepareFinish = 102,
                       kStatePrepareEnd = 103;
  static constexpr i32 kOrderToStation = 58, kOrderPresent = 59, kOrderJudged = 60;
  // The script's context kind while it runs for its avatar.
  static constexpr i32 kScriptContext = 1;
  static constexpr i16 kSeatClass = 3;
  // The story character whose walk the ending scene keeps.
  static constexpr i32 kEndingWalker = 2;

  UnitPlayer();
  ~UnitPlayer() override;
  UnitPlayer(const UnitPlayer&) = delete;
  UnitPlayer& operator=(const UnitPlayer&) = delete;

  UnitPlayer* as_player() override { return this; }
  i16 task_count() override { return 4; }
  // Runs the avatar's script.
  void choose_task() override;
  void task_begin() override;
  void task_end() override;
  void task_process() override;
  void order_done(i16 success) override;
  // A unique model's own clips; in the ending scene the second story
  // character keeps its plain walk.
  void post_process() override;
  void write_parts(ByteWriter& w) const override;
  // Refuses a next contest state other than 0 or 93 to 99; cuts names
  // without a terminator and comes back without script and texts.
  bool read_parts(ByteReader& r) override;

  // Compiles the named script of the script archive and loads its
  // extracted dialogue texts when the file exists.
  void load_script(const char* name);
  void unload_script();
  void run_script();
  // Keeps the old name for a text of 33 characters or more.
  void set_name(const char* text);
  // Null when the record is empty or no chef.
  UnitChef* get_partner() const;
  // The place of its storey and that place's cooking contest; 0 when none.
  i32 get_place() const;
  i32 get_contest() const;

  // The game minutes a recipe step takes: MAXANIM x PROSPEED / 1,000 x the
  // step's share of the recipe's weights.
  static float step_minutes(const struct RecipeSteps& steps, i32 index);
  // MAXANIM is read once and kept; tests forget it.
  static void forget_constants();

  ScriptStatementCompile* script = nullptr;
  DialogTextRes* texts = nullptr;
  PlayerFields p;
};

void register_player_class();
