// View mode 4, moving furniture without cost: a click picks up the piece
// under the pointer (or the whole set it belongs to) with the loose items
// resting on it, taking it off the storey with its value given back; the
// placing tools put it down again elsewhere, or a right click puts it back
// where it stood, buying it again. While the mode lasts removals write
// nothing off; what is still carried when it ends is lost and its value is
// written off then.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/err.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "view/city_view.h"
#include "view/furniture_tools.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/floor.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_set.h"
#include "world/firm/item_stage.h"
#include "world/firm/item_tableware.h"
#include "world/staff/perform_group.h"

namespace fu = furniture;

namespace {

constexpr i32 kMoveCursor = 2;
constexpr i16 kMovedDoorClass = 6, kMovedStageClass = 16;
constexpr const char* kWriteOffSection = "ITEM$$$$";
constexpr const char* kWriteOffKey = "writeOff";

// The removal write-off rate of the gameplay constants; a missing key or
// one that does not hold a number is fatal.
float write_off_rate() {
  const char* text = game_play_res.value(kWriteOffSection, kWriteOffKey);
  char* end = nullptr;
  const double rate = std::strtod(text, &end);
  while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) ++end;
  if (end == text || !end || *end || !std::isfinite(rate))
    err.fatal("GAMEPLAY.RES: key %s in section %s is not a number", kWriteOffKey, kWriteOffSection);
  return float(rate);
}

void book_write_off(Firm& firm, float amount) {
  firm.add_expense(FIN_WRITE_OFF, amount, false);
  if (Group* company = firm.player_group()) company->add_expense(FIN_WRITE_OFF, amount, false);
  if (Franchise* franchise = firm.franchise()) franchise->add_expense(FIN_WRITE_OFF, amount, false);
}

// Rider i at the cell it was picked up from, its preview made.
void keep_rider(CityView& v, i32 i, const Item& rider, i16 height) {
  v.riders[i] = {rider.x1, rider.y1, rider.item_id, rider.direction, height};
  v.rider_preview_actors[i] = v.make_item_preview(rider.item_id);
}

// The riders made again where they were picked up from; their previews go.
void put_riders_back(CityView& v, Floor& s) {
  for (i32 i = 0; i < std::min<i32>(v.rider_count, CityView::kMaxRiders); ++i) {
    const CityView::RiderEntry& r = v.riders[i];
    if (item_res.has_id(r.record)) s.create_item(r.record, i8(r.dir), r.x, r.y, true, false);
  }
  v.release_rider_previews();
}

void pick_up_set(CityView& v, Floor& s, const ItemSet& set) {
  const i32 at = fu::set_position(s, set.set_recno);
  std::vector<Item*> riders;
  // More than the carried state holds: nothing is picked up.
  if (v.collect_set_riders(0, at, riders) > CityView::kMaxRiders) return;
  v.carrying_set = 1;
  v.set_x = set.x1, v.set_y = set.y1;
  v.item_set_record = set.set_id;
  v.item_set_dir = i8(set.direction);
  v.carried_origin = {set.x1, set.x2, set.y1, set.y2, i16(set.set_id), i16(set.direction)};
  v.build_set_previews();
  v.rider_count = i16(riders.size());
  std::vector<i32> records;
  for (i32 i = 0; i < v.rider_count; ++i) {
    Item& r = *riders[size_t(i)];
    ItemInfo& info = item_res[r.item_id];
    const Item* base = fu::live_item(s.get_item2_under(info, r.direction, r.x1, r.y1));
    keep_rider(v, i, r, base ? item_res[base->item_id].top_height : 0);
    records.push_back(r.item_recno);
  }
  v.moved_value += s.remove_item_set_at(at, true, false);
  // A rider lying in the set's rectangle on something of its own goes
  // too, else it would be left behind and made again.
  for (i32 record : records)
    if (const Item* left = fu::live_item(record); left && !left->is_removing())
      v.moved_value += s.remove_item_by_recno(record, true, false);
  v.update_placement_cursor();
}

void pick_up_item(CityView& v, Floor& s, Item& item) {
  std::vector<Item*> riders;
  const bool on_others = item_res.get_type_of_item(item.item_id).placement == 'O';
  const auto gather = [&] {
    return on_others ? 0 : v.collect_riders(0, fu::item_position(s, item.item_recno), riders);
  };
  if (gather() > CityView::kMaxRiders) return;
  v.carrying_item = 1;
  v.item_x = item.x1, v.item_y = item.y1;
  v.item_record = item.item_id;
  v.item_dir = item.direction;
  v.carried_origin = {item.x1, 0, item.y1, 0, item.item_id, item.direction};
  if (ItemStage* stage = item.as_stage()) {
    // The group leaves the stage with its props and performers, and comes
    // back with it.
    v.pending_group = i16(stage->get_perform_group());
    if (PerformGroup* g = perform_group_array[v.pending_group])
      g->clear_stage();
    else
      stage->clear_perform_group();
    gather();
  }
  const i16 surface = item_res[item.item_id].top_height;
  v.rider_count = i16(riders.size());
  std::vector<i32> records;
  for (i32 i = 0; i < v.rider_count; ++i) {
    Item& r = *riders[size_t(i)];
    keep_rider(v, i, r, i16(surface + CityView::stage_prop_height(r)));
    records.push_back(r.item_recno);
  }
  fu::release_slot(v, v.preview_actor);
  v.preview_actor = v.make_item_preview(item.item_id);
  records.push_back(item.item_recno);
  for (i32 record : records) v.moved_value += s.remove_item_by_recno(record, true, false);
  v.update_placement_cursor();
}

void pick_up(CityView& v, Floor& s) {
  if (mouse.quick_click(1)) {
    v.set_view_mode(ViewMode(ViewMode::kSelectInterior));
    return;
  }
  Item* item = v.item_under_pointer();
  if (!item) return;
  if (ItemTableware* t = item->as_tableware())
    if (Item* place = fu::live_item(t->place)) item = place;
  if (ItemStageProp* prop = item->as_stage_prop())
    if (Item* stage = prop->get_stage()) item = stage;
  const ItemSet* set = item->item_set ? item_set_array[item->item_set] : nullptr;
  const bool allowed = set ? s.can_remove_item_set(*set) : s.can_remove_item(*item);
  if (!mouse.quick_click(0)) return;
  v.select_room(item->room_recno);
  if (!allowed) return;
  if (set)
    pick_up_set(v, s, *set);
  else
    pick_up_item(v, s, *item);
}

// The carried thing back where it stood, when its place is still free; a
// place taken meanwhile, or a storey that cannot make it, keeps it carried.
void put_back(CityView& v, Floor& s) {
  const CityView::CarriedOrigin& o = v.carried_origin;
  mouse_cursor.set_cursor(kMoveCursor);
  if (v.carrying_item) {
    if (!item_res.has_id(o.record)) return;
    const i16 cls = item_res.get_type_of_item(o.record).item_class;
    const bool free = cls == kMovedDoorClass ? s.check_door_place(o.record, i8(o.dir), o.x1, o.y1) != 0
                                             : s.can_place_item(o.record, i8(o.dir), o.x1, o.y1);
    if (!free) return;
    const i32 made = s.create_item(o.record, i8(o.dir), o.x1, o.y1, true, false);
    if (!made) return;
    if (cls == kMovedStageClass) {
      if (PerformGroup* g = perform_group_array[v.pending_group]) g->set_stage(made);
      v.pending_group = 0;
      v.release_rider_previews();
    }
    put_riders_back(v, s);
    v.moved_value = 0;
    v.carrying_item = 0;
    fu::release_slot(v, v.preview_actor);
  } else {
    const fu::Cell anchor = fu::set_anchor(o.dir, {o.x1, o.y1, o.x2, o.y2});
    if (!s.can_place_item_set(o.record, i8(o.dir), i16(anchor.x), i16(anchor.y))) return;
    if (!s.create_item_set(o.record, i8(o.dir), i16(anchor.x), i16(anchor.y), true, false)) return;
    v.moved_value = 0;
    v.carrying_set = 0;
    put_riders_back(v, s);
    v.release_set_previews();
  }
  v.select_room(0);
}

void put_down(CityView& v, Floor& s) {
  if (mouse.quick_click(1)) {
    put_back(v, s);
    return;
  }
  if (v.carrying_item) {
    if (!v.mode_place_item()) return;
    fu::release_slot(v, v.preview_actor);
    v.carrying_item = 0;
  } else {
    if (v.mode_place_item_set() != 1) return;
    v.release_set_previews();
    v.carrying_set = 0;
    v.release_rider_previews();
  }
  v.moved_value = 0;
  mouse_cursor.set_cursor(kMoveCursor);
}

}  // namespace

void CityView::release_rider_previews() {
  for (i32& slot : rider_preview_actors) fu::release_slot(*this, slot);
  rider_count = 0;
}

void CityView::begin_move_mode() {
  moved_value = 0;
  firm_const.writeoff = 0.0f;
  mouse_cursor.set_cursor(kMoveCursor);
}

void CityView::end_move_mode() {
  if (carrying_item && pending_group) {
    // The restaurant that hired the group of a stage lost on the way lets
    // it go.
    if (const PerformGroup* g = perform_group_array[pending_group])
      if (Firm* f = g->get_firm())
        for (i32 i = f->perform_group_count(); i >= 1; --i)
          if (f->get_perform_group(i) == u16(pending_group)) {
            f->del_perform_group(i);
            break;
          }
    pending_group = 0;
  }
  fu::release_slot(*this, preview_actor);
  release_set_previews();
  release_rider_previews();
  release_arrows();
  carrying_item = carrying_set = 0;
  firm_const.writeoff = write_off_rate();
  Occupier* o = occupier_array[move_firm];
  if (Firm* f = o ? o->as_firm() : nullptr; f && moved_value != 0)
    book_write_off(*f, firm_const.writeoff * moved_value);
  moved_value = 0;
}

void CityView::mode_move_item() {
  Floor* s = get_floor();
  Firm* f = s ? s->get_firm() : nullptr;
  if (!s || !f) return;
  move_firm = f->record_no;
  if (carrying_item || carrying_set)
    put_down(*this, *s);
  else
    pick_up(*this, *s);
}
