#pragma once
// What the game object, its clock and the sound ask of the restaurants.
// Operations of storeys, items and ratings answer as an empty
// world until their work lands; each is marked where it stands.
#include "audio/seams/sound_firm_seam.h"
#include "game/seams/game_firm_seam.h"

class FirmGameLink final : public GameFirmSeam {
 public:
  // The food lifts' maxOrder and the big screen's pictures; their
  // releases do nothing.
  void load(ResStep step) override;
  void release(ResStep step) override;
  void init_ingame(IngameStep step) override;
  void deinit_ingame(IngameStep step) override;
  BmpRes* bitmap_set(BmpStep) override { return nullptr; }  // restaurants draw from no bitmap set

  void load_constants() override;
  void firm_next_day(i32 days) override;
  void franchise_next_day(i32 days) override;
  void group_next_day(i32 days) override;
  void firm_next_month() override;
  void franchise_next_month() override;
  void group_next_month() override;
  void firm_next_year() override;
  void franchise_next_year() override;
  void group_next_year() override;
  PlayerHours player_hours() override;
  // Kind 1: `owner` is a placed Item; kind 21: an ItemPreview whose payload
  // is an ITEM record. The record's class and type; zeros otherwise.
  ItemAnimFields item_anim_fields(i32 unit_kind, const void* owner) override;
  // The placed item's tag; null when it keeps none.
  const char* placed_item_clip(const void* owner) override;

  FirmMessages* firm_messages(i32 occupier) override;
  i32 add_message(i32 occupier, i32 type, const char* text) override;
  void remove_message(i32 occupier, i32 i) override;
  const char* firm_name(i32 occupier) override;

  // 0 for a type other than 1 or 3.
  i32 add_group(i32 type, const char* name, const char* second_name, ColorRGBA colour) override;
  void set_player_economy(float index) override;
  // The title world's byte is the overall rating.
  void set_title_byte(i32 firm, u8 value) override;
  UpgradeSelectors firm_selectors(i32 firm) override;
  i32 find_firm_file(const char* file_part) override;
  void load_layout_file(i32 firm, i32 file) override;
  void reset_satisfied_count(i32 firm) override;
  i32 firm_array_size() override;
  i32 firm_at(i32 position) override;
  bool firm_is_player(i32 firm) override;
  i32 find_firm_by_name_id(i32 name_id) override;
  i32 group_firm_count(i32 group) override;
  i32 group_firm(i32 group, i32 i) override;
  // Entry `day` of the restaurant's monthly series; 0 outside 0..119.
  float firm_daily(i32 firm, DailyKind kind, i32 day) override;
  float group_daily(i32 group, DailyKind kind, i32 day) override;
  i8 firm_rating_of_day(i32 firm, i32 day) override;
  // Zeros for an occupier that is no restaurant.
  FirmRatings firm_ratings(i32 firm) override;
  // Stars of this month (flag 0) or the last (1).
  float firm_star_rating(i32 firm, i32 day_flag) override;
  // Revenue of month i (0 or back to -119), a category (0..12) of this
  // month or of the last; 0 outside those.
  float firm_series(i32 firm, FinanceSeries series, i32 i) override;
  // The company's revenue of month i, a category of this month or of the last.
  float group_series(i32 group, FinanceSeries series, i32 i) override;
  i32 firm_staff_count(i32 firm) override;
  i32 firm_seat_count(i32 occupier) override;
  i32 firm_opinion_count(i32 firm) override;
  u16 firm_satisfied_count(i32 firm) override;
  // The restaurant's chefs without a unique model ranked 1 to 30.
  i32 firm_star_chef_count(i32 firm) override;
  i32 firm_cuisine_class(i32 firm) override;
  bool firm_is_rival(i32 firm) override;
  i32 firm_city(i32 firm) override;
  i32 firm_uniform(i32 firm, i32 unit_type) override;
};

// The model name of the item whose emitter an actor shows; null for any
// other owner.
class SoundFirmLink final : public SoundFirmSeam {
 public:
  const char* item_model_file(const ActorOwner* owner) override;
};
