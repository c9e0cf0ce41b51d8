/*
 * Keeps one slot per campaign and leaves the scenario data to the script API, which a slot reaches
 * by its number. Lookups give null until init has run.
 */
#include "game/tables/campaign_res.h"

#include <cstdio>

#include "api/script_api.h"
#include "game/game.h"

CampaignRes campaign_res;

i32 Campaign::scenario_count() const { return script_api().scenario_count(number); }

const ScenarioDef* Campaign::scenario(i32 i) const {
  if (i < 1 || i > scenario_count()) return nullptr;
  return script_api().scenario(number, i);
}

void CampaignRes::init() {
  if (loaded_) return;
  for (i32 n = kCount; n >= 1; --n) {
    Campaign& c = campaigns_[n - 1];
    c.number = n;
    // Slot n - 1 belongs to campaign n, so campaign 1 reads RESOURCE\CAMPAIGN1.RES.
    std::snprintf(c.file, sizeof c.file, "RESOURCE\\CAMPAIGN%d.RES", int(n));
    script_api().load_campaign(n, c.file);
  }
  loaded_ = 1;
}

void CampaignRes::deinit() {
  if (!loaded_) return;
  for (i32 n = kCount; n >= 1; --n) {
    script_api().unload_campaign(n);
    campaigns_[n - 1] = Campaign{};
  }
  loaded_ = 0;
}

const Campaign* CampaignRes::operator[](i32 n) const {
  return loaded_ && n >= 1 && n <= kCount ? &campaigns_[n - 1] : nullptr;
}

const Campaign* CampaignRes::get_current() const { return (*this)[game.campaign]; }

// The result is null when game.campaign names no slot or game.stage lies outside 1 ..
// scenario_count; get_scenario passes a null campaign through.
const ScenarioDef* CampaignRes::get_current_scenario() const { return get_scenario(get_current(), game.stage); }

const ScenarioDef* CampaignRes::get_scenario(const Campaign* campaign, i32 i) const {
  return campaign ? campaign->scenario(i) : nullptr;
}
