#pragma once
// The two story campaigns (global `campaign_res`): each a scenario table
// read once from its archive "RESOURCE\CAMPAIGN<n>.RES" (records SCENARIO1,
// SCENARIO2, ...), and the current campaign and scenario of the game's
// campaign number and stage. The event-script subsystem reads the tables.
#include "platform/types.h"

struct ScenarioDef;

struct Campaign {
  static constexpr int kFileSize = 32;
  i32 number = 0;  // 1 or 2
  char file[kFileSize] = {};
  i32 scenario_count() const;
  // 1-based; null outside 1 .. scenario_count.
  const ScenarioDef* scenario(i32 i) const;
};

class CampaignRes {
 public:
  static constexpr i32 kCount = 2;

  CampaignRes() = default;
  ~CampaignRes() { deinit(); }
  CampaignRes(const CampaignRes&) = delete;
  CampaignRes& operator=(const CampaignRes&) = delete;

  // Loads campaign 2, then 1; nothing when loaded.
  void init();
  void deinit();
  bool loaded() const { return loaded_ != 0; }

  // 1-based; null outside 1 .. 2 or before init.
  const Campaign* operator[](i32 n) const;
  // The game's current campaign (none outside a campaign) and the scenario
  // of its stage (none when the stage is outside the campaign).
  const Campaign* get_current() const;
  const ScenarioDef* get_current_scenario() const;
  const ScenarioDef* get_scenario(const Campaign* campaign, i32 i) const;

 private:
  Campaign campaigns_[kCount];
  u8 loaded_ = 0;
};

extern CampaignRes campaign_res;
