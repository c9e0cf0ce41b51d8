#pragma once
// The scenario record of a campaign stage: what the world set-up applies
// when a campaign game starts. The event-script subsystem reads the
// scenario texts into these records and owns their texts and lists; the
// game core only reads them.
#include "platform/types.h"

// One list of named entries: names, and the values after "=" (a value is
// null when the entry has none).
struct ScenarioEntries {
  char** names = nullptr;
  char** values = nullptr;
  u16 count = 0;
};

// A goal list: parallel lists of `count` entries.
struct ScenarioGoals {
  u8* condition = nullptr;   // 1-based end-condition id, 0 when unknown
  i8* comparison = nullptr;  // 1 "+", -1 "-", 0 "=" or none
  float* first = nullptr;    // the target (or its base)
  float* second = nullptr;
  u16* restaurant = nullptr;  // restaurant name id, 0 for none
  float* factor = nullptr;    // > 0: the target grows by this share of the progress
  u16 count = 0;
};

struct ScenarioDef {
  static constexpr int kTitleSize = 65;
  static constexpr int kScriptSize = 261;
  static constexpr i32 kKeepDate = -1;  // start year: keep the clock's own start

  u16 id = 0;  // 1-based number in its campaign
  char title[kTitleSize] = {};
  i32 start_year = 0;
  i32 start_month = 0;
  i32 start_day = 0;
  i32 start_hour = 0;
  i32 start_minute = 0;
  i32 duration = 0;  // months
  char* description = nullptr;
  char script_name[kScriptSize] = {};
  u16 special_chance = 0;  // percent; 0 takes the gameplay constant
  u16* city_ids = nullptr;
  char** city_files = nullptr;
  u16 city_count = 0;
  ScenarioEntries places;       // value: "script name, contest file"
  ScenarioEntries restaurants;  // value: the layout file
  ScenarioEntries recipes;      // value: ingredient codes and quality steps
  ScenarioEntries views;        // name: "City", "Place" or "Restaurant"; value: the target
  ScenarioGoals win_goals;      // end-condition list 0
  ScenarioGoals lose_goals;     // end-condition list 1
};
