// The environment rating: comfort, decoration, music, view and live shows
// from the storeys' items, the building's upgrades and site, and the hired
// performance groups.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/game.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/item_res.h"
#include "game/tables/perform_group_res.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_ratings.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/room.h"
#include "world/staff/perform_group.h"
#include "world/food/supplier_link_array.h"

namespace {

// Selects the items that calc_music averages, by item class and not by their music figure.
constexpr i16 kMusicItemClass = 5;

// Null for a missing item or an id outside the table; the callers skip such items.
const ItemInfo* info_of(const Item* item) {
  return item && item_res.has_id(item->item_id) ? &item_res[item->item_id] : nullptr;
}

// Clamped before the cast so that the result fits an i8; the fraction is dropped, so 87.9 gives
// 87.
i8 to_rating(double v) { return i8(std::trunc(std::clamp(v, 0.0, 100.0))); }

}  // namespace

// Recomputes the part ratings, then takes their weighted mean. An AI group's restaurant keeps its
// stored figure, as in the part methods.
i8 Firm::calc_environment_rating() {
  if (get_ai_group()) return environment_rating;
  const FirmConst& c = firm_const;
  const bool shows = game.campaign_allows_feature();
  // Without shows their weight leaves the sum, and the other parts share the whole. With weights
  // 30, 20, 10, 20 and 20 for shows, comfort counts 30/100 with them and 30/80 without.
  const float w = c.comfort + c.decorate + c.musicent + c.view + (shows ? c.perform : 0);
  const double comfort = calc_comfort(), decoration = calc_decoration(), music = calc_music(), view = calc_view();
  // Type 0 just returns the stored rating. Any other type would call back into this method.
  const double performance = shows ? add_performance(0) : 0;
  // Weights summing to 0 weigh nothing.
  const double sum = w == 0 ? 0.0
                            : comfort * c.comfort / w + decoration * c.decorate / w + music * c.musicent / w +
                                  view * c.view / w + performance * (shows ? c.perform : 0) / w;
  environment_rating = to_rating(std::trunc(sum));
  environment_rating_history[kThisMonth] = u8(environment_rating);
  // Both calls take the restaurant itself, so the new rating and its history entry are stored
  // before them.
  share_rating_means(*this);
  rate_with_partners(*this);
  return environment_rating;
}

// Blends the mean comfort of the items with the free floor area per seat.
i8 Firm::calc_comfort() {
  if (get_ai_group()) return comfort_rating;
  const FirmConst& c = firm_const;
  double sum = 0;
  i32 count = 0, seats = 0, free_area = 0;
  for (i32 s = 1; s <= get_floor_count(); ++s) {
    const Floor* floor = get_floor(s);
    if (!floor) continue;
    for (i32 i = 1; i <= floor->item_count(); ++i) {
      Item* item = floor->get_item2(i);
      const ItemInfo* info = info_of(item);
      // Items without a comfort figure stay out of the mean, and a chair among them is not counted
      // as a seat either.
      if (!info || info->comfort == 0) continue;
      sum += info->comfort;
      ++count;
      if (item->as_chair() || item->as_dining_chair()) ++seats;
    }
    // Free area is the storey's usable area less that of its rooms.
    free_area += floor->usable_count;
    for (i32 r = 1; r <= floor->room_count(); ++r)
      if (const Room* room = room_array[floor->get_room(r)]) free_area -= room->get_area();
  }
  const double mean = count ? sum / count : 0.0;
  double space = 0;
  // Without seats the space part stays 0.
  if (seats > 0) {
    const double per_seat = double(free_area) / seats;
    // With BESTFS 4 and 3 per seat, the shortfall is 25 percent and space is 75. Area beyond
    // BESTFS earns nothing extra.
    const double shortfall = c.bestfs != 0 ? std::max(0.0, (c.bestfs - per_seat) * 100 / c.bestfs) : 0.0;
    space = std::clamp(100 - shortfall, 0.0, 100.0);
  }
  double comfort = space * c.spaces + mean * c.items;
  // Taken off before the clamp, so the penalty cannot push the rating below 0.
  if (share_tables) comfort -= c.sharepen;
  comfort_rating = to_rating(comfort);
  return comfort_rating;
}

// Adds points for the number of decorations, the variety of unthemed and themed types, and the
// mean decoration figure.
i8 Firm::calc_decoration() {
  if (get_ai_group()) return decoration_rating;
  const FirmConst& c = firm_const;
  double sum = 0;
  i32 count = 0;
  std::vector<i16> unthemed, themed;
  // Keeps each item id once, so ten equal plants count as one type.
  auto note = [](std::vector<i16>& list, i16 id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  };
  for (i32 s = 1; s <= get_floor_count(); ++s) {
    const Floor* floor = get_floor(s);
    for (i32 i = 1; floor && i <= floor->item_count(); ++i) {
      const Item* item = floor->get_item2(i);
      const ItemInfo* info = info_of(item);
      if (!info || info->decoration == 0) continue;
      sum += info->decoration;
      ++count;
      // An item themed for other kinds of restaurant adds no variety, but it still counts in the
      // sum and the number above.
      if (info->is_unthemed())
        note(unthemed, item->item_id);
      else if (info->has_theme(firm_kind))
        note(themed, item->item_id);
    }
  }
  const double unthemed_types = item_res.untyped_count();
  // The bound keeps a kind without a theme slot from being looked up; its themed part is then 0.
  const double themed_types = firm_kind < ItemRes::kThemeSlots ? item_res.theme_item_count(firm_kind) : 0;
  // Five different types out of 20 with DECRATCA 40 earn 10 points.
  const double u = unthemed_types ? double(unthemed.size()) * c.decratca / unthemed_types : 0.0;
  const double t = themed_types ? double(themed.size()) * c.decratcb / themed_types : 0.0;
  // Sheer number is capped by DECRATCE: 30 items at 0.5 would give 15, but a cap of 10 holds it
  // there.
  const double n = std::min(double(count) * c.decratcc, double(c.decratce));
  const double m = (count ? sum / count : 0.0) * c.decratcd;
  decoration_rating = to_rating(n + u + t + m);
  return decoration_rating;
}

// The mean music figure of the music items. Unlike comfort and decoration, an item with a figure
// of 0 is counted and lowers the mean.
i8 Firm::calc_music() {
  if (get_ai_group()) return entertainment_rating;
  double sum = 0;
  i32 count = 0;
  for (i32 s = 1; s <= get_floor_count(); ++s) {
    const Floor* floor = get_floor(s);
    for (i32 i = 1; floor && i <= floor->item_count2(); ++i) {
      const Item* item = floor->get_item(i);
      const ItemInfo* info = info_of(item);
      if (!info || item->item_class != kMusicItemClass) continue;
      sum += info->music;
      ++count;
    }
  }
  entertainment_rating = to_rating(count ? sum / count : 0.0);
  return entertainment_rating;
}

// Combines the site's own view with the ratings of the upgrades found through the supplier links.
i8 Firm::calc_view() {
  if (get_ai_group()) return view_rating;
  const FirmConst& c = firm_const;
  double points = 0;
  for (i32 i = 1; i <= link_count(); ++i) {
    const i32 item = supplier_link_array.item_of(get_supplier_link(i));
    if (firm_upgrade_item_res.has_id(item)) points += firm_upgrade_item_res[item].rating;
  }
  // A third of the total for the kind already earns the full percentage: with a total of 90, 15
  // points are 50 percent. A total of 0 uses the points as they are.
  const double most = firm_upgrade_item_res.kind_total(firm_kind) / 3.0;
  const double percent = std::clamp(most != 0 ? points * 100 / most : points, 0.0, 100.0);
  view_rating = to_rating(std::trunc(double(view) * c.viewattr + percent * c.upgradei));
  return view_rating;
}

// Raises the show rating after a performance by the given group type; type 0 is a plain read of
// it.
i8 Firm::add_performance(i16 group_type) {
  if (get_ai_group() || group_type == 0) return performance_rating;
  const double quality = perform_group_res.has_id(group_type) ? perform_group_res[group_type].environment : 0;
  const double raised = performance_rating + firm_const.perfinc * quality;
  // Clamped just to what an i8 holds; cap_performance then brings it into 0..100. With a rating of
  // 40, PERFINC 0.1 and quality 80, this gives 48.
  performance_rating = i8(std::clamp(std::trunc(raised), -128.0, 127.0));
  cap_performance();
  calc_environment_rating();
  return performance_rating;
}

// Limits the show rating to what the hired groups can support together; with no group the limit is
// 0 and the rating drops to 0.
double Firm::cap_performance() {
  double combined = 0;
  for (i32 i = 1; i <= perform_group_count(); ++i) {
    const PerformGroup* group = perform_group_array[get_perform_group(i)];
    const i32 type = group ? group->group_id : 0;
    const double q = perform_group_res.has_id(type) ? perform_group_res[type].environment : 0;
    // Each group fills part of what is still missing to 100, so two groups of 50 give 75 and not
    // 100.
    combined += (100 - combined) / 100 * q;
  }
  combined = std::clamp(combined, 0.0, 100.0);
  performance_rating = to_rating(std::min(double(performance_rating), combined));
  return combined;
}
