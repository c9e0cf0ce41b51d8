// Carried props: items made for a unit to hold at a bone slot, two lists of
// four kept packed, fading in when taken and out when put away.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "api/view_api.h"
#include "app/sys.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "world/firm/firm.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/unit/unit.h"

namespace {

constexpr i8 kFadeAtOnce = -10;

i32 list_of_place(i32 place) { return place == UnitProp::kRightHand ? 1 : 0; }

i32 place_of_hand(char hand) {
  switch (hand) {
    case 'l':
      return UnitProp::kLeftHand;
    case 'r':
      return UnitProp::kRightHand;
    case 'h':
      return UnitProp::kHead;
    default:
      return UnitProp::kFourth;
  }
}

}  // namespace

i32 Unit::unique_model_kind() const {
  const ModelUniqueInfo* u = f.look.unique_model ? model_res.get_unique(f.look.unique_model) : nullptr;
  return u ? u->unit_kind : 0;
}

bool Unit::props_shown_at_once() const {
  const Firm* firm = get_firm();
  return firm && firm->sim_mode != 1;
}

i32 Unit::attach_prop(i32 id, i32 place, i32 fade, const float* offset, u8 kept, i32 a1, i32 a2, i32 a3) {
  if (!item_res.has_id(id)) return 0;
  const i32 type = item_res[id].type;
  if (type < 1 || type > item_res.type_count() || !(item_res.get_item_type(type).flags & ItemTypeInfo::kUnitFlag))
    return 0;
  fade = std::clamp(fade, 1, 10);
  UnitProp* list = props[list_of_place(place)];
  const i32 n = compact_props(list_of_place(place));
  if (n >= UnitProp::kPerList) return 0;
  Item tpl;
  tpl.init(i16(id), 0, 0, 0);
  tpl.floor_recno = f.floor;
  const i32 recno = item_array.create_item(tpl);
  Item* it = item_array[recno];
  if (!it) return 0;
  UnitProp& e = list[n];
  e = UnitProp{};
  e.item = u32(recno);
  e.fade = i8(fade);
  e.place = place;
  e.kept = kept;
  if (offset) std::copy(offset, offset + 3, e.offset);
  e.angles[0] = a1, e.angles[1] = a2, e.angles[2] = a3;
  it->flags |= Item::kHeld;
  it->carrier = f.record_no;
  if (fade != 10 && !props_shown_at_once()) it->alpha = 0;
  e.level = float(it->alpha);
  return recno;
}

i32 Unit::carry_item(i32 type, char hand, i32 fade, const float* offset, u8 kept, i32 a1, i32 a2, i32 a3) {
  const i32 id = item_res.pick_random_item(type, nullptr, nullptr);
  return id ? attach_prop(id, place_of_hand(hand), fade, offset, kept, a1, a2, a3) : 0;
}

i32 Unit::carry_item_by_name(const char* name, char hand, i32 fade, const float* offset, u8 kept, i32 a1, i32 a2,
                             i32 a3) {
  const i32 id = name ? item_res.search_item(name) : 0;
  return id ? attach_prop(id, place_of_hand(hand), fade, offset, kept, a1, a2, a3) : 0;
}

bool Unit::raises_props() {
  const i32 story = get_story_character();
  return story == 10 || story == 11 || unique_model_kind() == 2;
}

i32 Unit::hold_prop(i32 type, i32 fade, const float* offset, u8 kept, i32 a1, i32 a2, i32 a3) {
  drop_props(0, kFadeAtOnce, true);
  const i32 id = item_res.pick_random_item(type, nullptr, nullptr);
  if (!id) return 0;
  float raised[3] = {};
  if (raises_props()) {
    if (offset) std::copy(offset, offset + 3, raised);
    raised[2] += 16;
  }
  return attach_prop(id, UnitProp::kFourth, fade, raised, kept, a1, a2, a3);
}

bool Unit::find_carried_item(i32 type, u32& item, char& hand) {
  for (i32 list = 0; list < 2; ++list)
    for (i32 i = compact_props(list) - 1; i >= 0; --i)
      if (const Item* it = item_array[i32(props[list][i].item)]; it && it->item_type == type) {
        item = props[list][i].item;
        hand = list == 0 ? 'l' : 'r';
        return true;
      }
  item = 0, hand = 0;
  return false;
}

void Unit::release_prop(u32 item, i32 list_flag, i32 fade, bool force) {
  const i32 list = list_flag ? 0 : 1;
  fade = std::max(-std::abs(fade), -10);
  if (fade == 0) fade = -1;
  UnitProp* l = props[list];
  i32 at = -1;
  for (i32 i = UnitProp::kPerList - 1; i >= 0; --i)
    if (item && l[i].item == item) {
      at = i;
      break;
    }
  if (at < 0 || (l[at].kept && !force)) return;
  Item* it = item_array[i32(item)];
  if (fade != kFadeAtOnce && !props_shown_at_once() && it) {
    l[at].fade = i8(fade);
    it->flags |= Item::kRemoving;
    return;
  }
  if (it) {
    if (it->actor && view_api().city_actor(u32(it->actor))) view_api().release_city_actor(u32(it->actor));
    it->actor = 0;
    item_array.del_item(i32(item));
  }
  l[at].item = 0;
  compact_props(list);
}

void Unit::release_list(i32 list_flag, i32 fade, bool force) {
  const i32 list = list_flag ? 0 : 1;
  for (i32 i = UnitProp::kPerList - 1; i >= 0; --i)
    if (props[list][i].item) release_prop(props[list][i].item, list_flag, fade, force);
}

void Unit::release_carried_items(i32 fade, bool force) {
  release_list(0, fade, force);
  release_list(1, fade, force);
}

void Unit::release_hand(char hand, i32 fade, bool force) { release_list(hand == 'r' ? 0 : 1, fade, force); }

void Unit::release_item_type(i32 type, char hand, i32 fade, bool force) {
  const i32 list_flag = hand == 'r' ? 0 : 1;
  const i32 list = hand == 'r' ? 1 : 0;
  for (i32 i = UnitProp::kPerList - 1; i >= 0; --i)
    if (const Item* it = item_array[i32(props[list][i].item)]; it && it->item_type == type)
      release_prop(props[list][i].item, list_flag, fade, force);
}

void Unit::drop_props(u32 item, i32 fade, bool force) {
  for (i32 i = UnitProp::kPerList - 1; i >= 0; --i) {
    const UnitProp& e = props[0][i];
    if (e.item && e.place == UnitProp::kFourth && (item == 0 || e.item == item)) release_prop(e.item, 1, fade, force);
  }
}

i32 Unit::compact_props(i32 list) {
  UnitProp* l = props[list];
  i32 n = 0;
  for (i32 i = 0; i < UnitProp::kPerList; ++i)
    if (l[i].item && item_array[i32(l[i].item)]) l[n++] = l[i];
  for (i32 i = n; i < UnitProp::kPerList; ++i) l[i] = UnitProp{};
  return n;
}

void Unit::fade_props() {
  const float t = float(sys.elapsed_ms) * 0.255f * float(std::max<i16>(sys.speed, 1));
  for (i32 list = 0; list < 2; ++list)
    for (i32 i = props[list][0].item ? compact_props(list) - 1 : -1; i >= 0; --i) {
      UnitProp& e = props[list][i];
      Item* it = item_array[i32(e.item)];
      if (!it) continue;
      if (e.fade > 0 && e.level < 255) {
        e.level += float(e.fade) * t / 10.0f;
        if (e.level > 255) e.level = 255, e.fade = 0;
        it->alpha = u8(e.level);
      } else if (e.fade < 0) {
        e.level += float(e.fade) * t / 10.0f;
        if (e.level <= 0)
          release_prop(e.item, list == 0 ? 1 : 0, kFadeAtOnce, true);
        else
          it->alpha = u8(e.level);
      }
    }
}

// Story character 1 holds a cigar while idle, unless the player plays it.
void Unit::take_story_prop() {
  if (get_story_character() != 1 || as_player()) return;
  u32 item = 0;
  char hand = 0;
  if (!find_carried_item(kStoryPropType, item, hand)) carry_item(kStoryPropType, 'l', 10);
}

void Unit::put_away_story_prop() {
  if (get_story_character() != 1 || as_player()) return;
  release_item_type(kStoryPropType, 'l', 10, false);
}
