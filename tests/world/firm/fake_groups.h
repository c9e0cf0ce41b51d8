/*
 * Plays the part of the performance groups for restaurant tests, keeping hired records in a map by
 * number. Queries answer from that map and give 0, false or null for a number it lacks. Deleting,
 * processing, hiding and starting or stopping music append a line to the log, so a test can check
 * what was asked and in which order. Tests set up answers by writing to the public fields.
 */
#pragma once
// Performance groups as the staff will answer for them: hired records with
// a type, a stage position, music that plays until told to stop, and a
// pending fee.
#include <map>
#include <string>
#include <vector>

#include "world/firm/firm_perform_query.h"

namespace firmtest {

class FakeGroups : public FirmPerformQuery {
 public:
  struct Group {
    u16 type = 0;
    bool music = false, playing = false, has_stage = true;
    float pos[3] = {0, 0, 0};
    float fee = 0, value = 1;
  };

  u16 hire(u16 type, u16 occupier) override {
    if (occupier == refused_occupier) return 0;
    // Counting up before filing makes the first number 1, which leaves 0 free to mean a refused
    // hire.
    groups[++last] = Group{type};
    return last;
  }
  void del(u16 g) override { groups.erase(g), log.push_back("del " + std::to_string(g)); }
  bool exists(u16 g) override { return groups.count(g) != 0; }
  u16 group_type(u16 g) override { return exists(g) ? groups[g].type : 0; }
  float type_quality(u16 type) override { return quality.count(type) ? quality[type] : 0; }
  // Map entries stay in place, so the pointer holds until this group is erased.
  float* pending_fee(u16 g) override { return exists(g) ? &groups[g].fee : nullptr; }
  float performance_value(u16 g) override { return exists(g) ? groups[g].value : 0; }
  void process(u16 g) override { log.push_back("process " + std::to_string(g)); }
  void hide_performers(u16 g) override { log.push_back("hide " + std::to_string(g)); }
  bool has_music(u16 g) override { return exists(g) && groups[g].music; }
  bool music_playing(u16 g) override { return exists(g) && groups[g].playing; }
  void start_music(u16 g) override { groups[g].playing = true, log.push_back("start " + std::to_string(g)); }
  void stop_music(u16 g) override { groups[g].playing = false, log.push_back("stop " + std::to_string(g)); }
  bool stage_position(u16 g, float (&at)[3]) override {
    if (!exists(g) || !groups[g].has_stage) return false;
    for (i32 k = 0; k < 3; ++k) at[k] = groups[g].pos[k];
    return true;
  }

  std::map<u16, Group> groups;
  std::map<u16, float> quality;
  std::vector<std::string> log;
  u16 last = 0;
  u16 refused_occupier = 0xffff;
};

}  // namespace firmtest
