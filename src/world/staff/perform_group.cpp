/*
 * Runs the hired groups that play on restaurant stages. A group gets its firm and window from
 * init() and its stage from set_stage(); without a stage, process() does nothing. Each process()
 * call turns the clock and the performers list into two flags, books the cost, creates or removes
 * performers where the flags disagree, and sets the light. Music stays outside that step: separate
 * methods start, check and stop it through a channel number. The array owns the groups under their
 * record numbers and replaces them on loading only once the whole section has been accepted.
 */
#include "world/staff/perform_group.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "api/view_api.h"
#include "audio/sound_man.h"
#include "audio/sound_res.h"
#include "audio/sound_source.h"
#include "game/game_clock.h"
#include "game/tables/model_res.h"
#include "game/tables/perform_group_res.h"
#include "mesh/actor.h"
#include "platform/debug_output.h"
#include "game/tables/game_play_res.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item_array.h"
#include "world/firm/item_stage.h"
#include "world/staff/unit_performer.h"
#include "world/traffic/traffic_types.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

PerformGroupArray perform_group_array;

namespace {

const PerformGroupInfo* perform_group_info(i32 id) {
  return perform_group_res.has_id(id) ? &perform_group_res[id] : nullptr;
}

// The stage item keeps only the actor's number, so the model is looked up afresh on each call.
// Callers must expect null when there is no stage or no actor number.
Actor* perform_group_stage_actor(const ItemStage* stage) {
  return stage && stage->actor ? view_api().city_actor(u32(stage->actor)) : nullptr;
}

}  // namespace

PerformGroup::PerformGroup() = default;

PerformGroup::~PerformGroup() { remove_all_units(); }

// Does not set recno, which the array fills in after adding the group. An id without a record
// keeps the default fee and environment of 0. Both flags start clear.
void PerformGroup::init(i16 id, u16 occupier) {
  group_id = id;
  firm_occupier = occupier;
  if (const PerformGroupInfo* g = perform_group_info(id)) {
    fee = g->fee;
    environment = g->environment;
  }
  flags &= u8(~(kInWindow | kPerformersPresent));
  // Both constants are multiplied by 60 to give minutes: 19 and 2 would ask for 1140 to 1260,
  // which set_schedule() then fits to the opening hours.
  const float start = float(gameplay_real(game_play_res.value("PERFGP", "PSTART"))) * 60;
  const float length = float(gameplay_real(game_play_res.value("PERFGP", "PDURAT"))) * 60;
  set_schedule(start, length + start);
}

void PerformGroup::set_schedule(float start, float end) {
  // The constants hold minutes of the day already.
  const float e = firm_const.eopen, l = firm_const.lclose;
  if (start != -1.0f) start_minute = start;
  if (end != -1.0f) end_minute = end;
  // When just one end is passed, the new start can lie after the kept end. The window then shrinks
  // to its start, and the hour minimum at the end widens it again.
  if (start_minute > end_minute) end_minute = start_minute;
  // A window starting before opening moves later as a whole. With opening at 600, 540 to 660
  // becomes 600 to 720; it loses length only where closing cuts it.
  if (start_minute < e) {
    end_minute += e - start_minute;
    start_minute = e;
    if (end_minute > l) end_minute = l;
  }
  // A window ending after closing moves earlier by the excess. With closing at 1320, 1260 to 1380
  // becomes 1200 to 1320. It cannot move past opening, so there it gets shorter instead.
  if (end_minute > l) {
    start_minute -= end_minute - l;
    end_minute = l;
    if (start_minute < e) start_minute = e;
  }
  // Must stay last, because it overrides the closing time: 1300 to 1320 becomes 1300 to 1360.
  if (start_minute + 60 > end_minute) end_minute = start_minute + 60;
}

// Both ends count as inside, so a window of 1200 to 1320 still holds at exactly 1320.
bool PerformGroup::is_performing_time() const {
  const float now = game_clock.minute_of_day();
  return start_minute <= now && now <= end_minute;
}

Firm* PerformGroup::get_firm() const {
  if (occupier_array.is_deleted(firm_occupier)) return nullptr;
  Occupier* o = occupier_array[firm_occupier];
  return o ? o->as_firm() : nullptr;
}

ItemStage* PerformGroup::get_stage() const {
  if (!stage_item) return nullptr;
  Item* item = item_array[stage_item];
  return item ? item->as_stage() : nullptr;
}

StageGroup PerformGroup::stage_group() const {
  StageGroup g;
  g.recno = recno;
  g.start_minute = start_minute;
  g.end_minute = end_minute;
  if (const PerformGroupInfo* info = perform_group_info(group_id)) {
    g.type = info->stage_type;
    g.props = props_;
  }
  return g;
}

// On a refusal nothing changes and an earlier stage stays linked. props_ has to be rebuilt before
// stage_group() is taken, since the stage receives the props through it. The previous stage is not
// told here; clear_stage() does that.
void PerformGroup::set_stage(i32 item_recno) {
  Item* item = item_array[item_recno];
  ItemStage* stage = item ? item->as_stage() : nullptr;
  const Floor* floor = stage ? floor_array[stage->floor_recno] : nullptr;
  const Firm* firm = get_firm();
  if (!floor || !firm || floor->get_firm() != firm) return;
  stage_item = i16(item_recno);
  // The stage puts out the props of the group's record.
  props_.clear();
  if (const PerformGroupInfo* info = perform_group_info(group_id))
    for (i32 i = 1; i <= info->item_count(); ++i) {
      const PerformGroupItem& p = *info->get_item(i);
      props_.push_back({i16(i), u16(p.item), p.x_offset, p.y_offset, p.height_offset, i8(p.direction), p.shown_outside,
                        p.shown_during});
    }
  stage->set_perform_group(stage_group());
}

// The stage is cleared only while it still names this group, so one taken over by another group
// keeps its new one. stage_item is zeroed last because get_stage() looks the stage up through it.
void PerformGroup::clear_stage() {
  if (!stage_item) return;
  remove_all_units();
  if (ItemStage* stage = get_stage(); stage && stage->get_perform_group() == recno) stage->clear_perform_group();
  stage_item = 0;
}

void PerformGroup::refresh_flags() {
  flags = u8((flags & ~(kInWindow | kPerformersPresent)) | (is_performing_time() ? kInWindow : 0) |
             (performers.size() ? kPerformersPresent : 0));
}

void PerformGroup::reset_props() const {
  if (ItemStage* stage = get_stage()) {
    stage->remove_props(false);
    stage->place_props(stage_group(), false);
  }
}

// The flags are refreshed first because charge() and the light read them, and again once the
// performers have changed. Presence comes from the size of the list, so if no performer could be
// made the bit stays clear and the next step tries again.
void PerformGroup::process() {
  if (!get_stage()) return;
  refresh_flags();
  charge();
  const bool window = flags & kInWindow, present = flags & kPerformersPresent;
  if (window && !present) {
    reset_props();
    create_units();
    refresh_flags();
  } else if (!window && present) {
    reset_props();
    remove_units();
    refresh_flags();
  }
  update_light();
}

// Charges at most once in 60 minutes of the same day: after a charge at minute 1200 the next is
// due at 1260. On a new day the first step inside the window charges at once. Day 0 together with
// minute 0 stands for never charged.
void PerformGroup::charge() {
  if (!(flags & kInWindow)) return;
  const u32 today = game_clock.day;
  const bool charged_before = last_charge_day != 0 || last_charge_minute != 0;
  if (charged_before && last_charge_day == today && game_clock.minutes_since(last_charge_minute) < 60) return;
  last_charge_day = today;
  last_charge_minute = game_clock.minute_of_day();
  // Each charge adds 30 times the fee, so a fee of 2 raises the sum by 60.
  accrued_cost += fee * 30;
  // The restaurant skips the gain for a rival's restaurant itself.
  if (Firm* firm = get_firm()) firm->add_performance(group_id);
}

// Runs on every process() step that has a stage, so it must bear being repeated with the same
// value. A see-through stage model is left alone, as the alpha override of 255 would work against
// it.
void PerformGroup::set_light(bool on) const {
  Actor* actor = perform_group_stage_actor(get_stage());
  if (!actor || actor->see_through) return;
  actor->enable_brightness_override(on ? 1 : 0);
  actor->enable_alpha_override(on ? 1 : 0, -1);
  if (on) {
    actor->set_brightness_override(255);
    actor->set_alpha_override(255);
    actor->set_texture_transform(actor->get_texture_transform(), -1);
  } else {
    actor->reset_texture_transform();
  }
}

// The list holds raw two-byte unit numbers, and memcpy reads them without relying on the alignment
// of the element pointer.
u16 PerformGroup::get_unit(i32 i) const {
  u16 v = 0;
  if (const void* p = i >= 1 ? performers.element_ptr(i) : nullptr) std::memcpy(&v, p, 2);
  return v;
}

void PerformGroup::create_units() {
  const PerformGroupInfo* g = perform_group_info(group_id);
  if (!g || !get_stage()) return;
  for (i32 i = g->unit_count(); i >= 1; --i) add_unit(i);
}

// The look comes from the entry's models, performer_spot() turns its offsets into a place, and the
// floor creates the unit there with this group's recno, which must therefore be set already. A
// unit that cannot be found in unit_array afterwards never joins the list.
u16 PerformGroup::add_unit(i32 entry) {
  const PerformGroupInfo* g = perform_group_info(group_id);
  ItemStage* stage = get_stage();
  const PerformGroupUnit* e = g ? g->get_unit(entry) : nullptr;
  Floor* floor = stage ? floor_array[stage->floor_recno] : nullptr;
  if (!e || !floor) return 0;
  UnitLook look;
  // A unique model takes precedence: the entry's body and head models are then not read at all.
  if (e->unique_model) {
    look.unique_model = u16(e->unique_model);
    if (const ModelUniqueInfo* m = model_res.get_unique(e->unique_model)) look.model_class = u16(m->model_class);
  } else {
    look.model = u16(e->body_model);
    look.model_set = u16(e->head_model);
    const ModelBodyInfo* body = model_res.get_body(e->body_model);
    const ModelHeadInfo* head = model_res.get_head(e->head_model);
    if (body) look.model_class = u16(body->model_class);
    // Reported once per entry; the body's class is used whatever the head's.
    static std::set<i16> warned;
    if (body && head && head->model_class != body->model_class && warned.insert(e->id).second) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "The PerformGroupUnit's model Body %s and Head model %s belong to different model class",
                    body->name, head->name);
      plat::log_line(text);
    }
  }
  const StageSpot at = stage->performer_spot({e->x_offset, e->y_offset, e->height_offset, i8(e->direction)});
  u8 image[UnitLook::kSize];
  look.to_image(image);
  const u16 unit = floor->create_unit(kPerformerType, at.x, at.y, image, 0, 0, recno);
  Unit* u = unit ? unit_array[unit] : nullptr;
  if (!u) return 0;
  if (UnitPerformer* performer = u->as_performer()) performer->p.unit_entry = i16(e->id);
  performers.add(&unit);
  // create_unit() is given no height, so the entry's offset is added to the position it produced.
  u->f.pos_z += float(e->height_offset);
  // Steps of 32 split the byte into eight directions: 2 becomes 64, and 8 would wrap to 0. The
  // direction is the one the stage returned, not the entry's own.
  u->set_facing(u8(at.direction * 32));
  return unit;
}

// del_unit() takes a position in the floor's list, not a unit number, hence the search. If the
// unit or its floor is already gone, the number still leaves the performers list, so
// remove_units() can empty it.
void PerformGroup::remove_unit(i32 i) {
  const u16 unit = get_unit(i);
  if (i < 1 || i > performers.size()) return;
  if (Unit* u = unit ? unit_array[unit] : nullptr)
    if (Floor* floor = floor_array[u->f.floor])
      for (i32 k = floor->unit_count(); k >= 1; --k)
        if (floor->get_unit(k) == unit) {
          floor->del_unit(k);
          break;
        }
  performers.remove(i);
}

void PerformGroup::remove_units() {
  // Counting down keeps the numbers still to be visited valid while entries are taken out.
  for (i32 i = performers.size(); i >= 1; --i) remove_unit(i);
}

// May run twice in a row: PerformGroupArray::del() calls it and the destructor does so again,
// finding an empty list and no channel.
void PerformGroup::remove_all_units() {
  remove_units();
  performers.clear(1);
  stop_sound();
}

// Leaves x, y and z untouched on false; start_sound() relies on that to fall back to its zeros.
bool PerformGroup::get_stage_position(float& x, float& y, float& z) const {
  Actor* actor = perform_group_stage_actor(get_stage());
  if (!actor) return false;
  Matrix4 m;
  actor->get_world_matrix(m);
  x = m._41, y = m._42, z = m._43;
  return true;
}

bool PerformGroup::wants_sound() const {
  const PerformGroupInfo* g = perform_group_info(group_id);
  return g && g->sound_id && (flags & kInWindow) && perform_group_stage_actor(get_stage());
}

// Another sound can take over a channel number, so it counts only while it plays and its owner is
// this stage's actor. Otherwise the number is dropped, which keeps stop_sound(), going by number
// alone, from stopping a foreign sound.
bool PerformGroup::is_sound_playing() {
  if (sound_channel > 0) {
    const SoundChannel* c = sound_man.channel(i16(sound_channel));
    const Actor* stage = perform_group_stage_actor(get_stage());
    if (c && c->source && c->source->get_state() == SoundSource::kPlaying && stage && c->owner == stage) return true;
  }
  sound_channel = 0;
  return false;
}

// Marks the channel with the stage actor as owner; without that mark is_sound_playing() would
// report the music as stopped. A result of 0 or below is stored as 0, meaning no channel.
void PerformGroup::start_sound() {
  const PerformGroupInfo* g = perform_group_info(group_id);
  const SoundInfo* sound = g && g->sound_id ? sound_res[g->sound_id] : nullptr;
  if (!sound) return;
  float x = 0, y = 0, z = 0;
  get_stage_position(x, y, z);
  const i16 channel = sound_man.play_sound(sound->code, x, y, z);
  sound_channel = u32(channel > 0 ? channel : 0);
  if (channel > 0)
    if (SoundChannel* c = sound_man.channel(channel)) c->owner = perform_group_stage_actor(get_stage());
}

void PerformGroup::stop_sound() {
  if (sound_channel == 0) return;
  if (SoundChannel* c = sound_man.channel(i16(sound_channel))) c->stop();
  sound_channel = 0;
}

// ---- saved form ----

void PerformGroup::write(ByteWriter& w) const {
  PerformGroupFields::each(*this, [&](const auto& v) { w.put(v); });
  performers.save(w);
}

// After a false result the group may already hold loaded unit numbers. The caller must clear the
// list before the group is destroyed, or the destructor would delete units of this run that carry
// the same numbers.
bool PerformGroup::read(ByteReader& r) {
  if (!r.has(kSize)) return false;
  PerformGroupFields::each(*this, [&](auto& v) { r.take_into(v); });
  // Run-time link: the channel belonged to the sound manager of the run
  // that saved it.
  sound_channel = 0;
  const bool finite = std::isfinite(fee) && std::isfinite(environment) && std::isfinite(start_minute) &&
                      std::isfinite(end_minute) && std::isfinite(last_charge_minute) && std::isfinite(accrued_cost);
  if (!finite || !perform_group_res.has_id(group_id) || (flags & ~(kInWindow | kPerformersPresent))) return false;
  // The element size must be 2 because get_unit() copies exactly two bytes of each entry.
  return performers.load(r) && performers.element_size() == 2 && performers.size() <= kMaxPerformers;
}

// ---- the array ----

i32 PerformGroupArray::add(i16 group_id, u16 firm_occupier) {
  if (occupier_array.is_deleted(firm_occupier)) return 0;
  Occupier* o = occupier_array[firm_occupier];
  if (!o || !o->as_firm()) return 0;
  auto* group = new PerformGroup;
  group->init(group_id, firm_occupier);
  const i32 recno = groups_.add(group);
  // The slot number is known only after the array has taken the group, so recno cannot be set in
  // init().
  group->recno = u16(recno);
  return recno;
}

void PerformGroupArray::del(i32 recno) {
  PerformGroup* group = groups_.get(recno);
  if (!group) return;
  group->remove_all_units();
  delete group;
  groups_.remove(recno);
}

void PerformGroupArray::deinit() {
  for (i32 recno = groups_.size(); recno >= 1; --recno) del(recno);
  groups_.slots().clear(1);
}

void PerformGroupArray::write(ByteWriter& w) const {
  groups_.write_slots(w, [&](const PerformGroup& g) { g.write(w); });
  groups_.write_free_queue(w);
}

bool PerformGroupArray::read(ByteReader& r) {
  // Read into a scratch array first, so a refused section leaves this one.
  std::vector<std::unique_ptr<PerformGroup>> made;
  ObjectArray<PerformGroup> scratch{kGrowthStep};
  const bool ok = scratch.read_slots(r, [&](i32 slot) -> PerformGroup* {
    auto group = std::make_unique<PerformGroup>();
    if (!group->read(r) || group->recno != slot) {
      // Its list names units of the saved game, not of this run.
      group->performers.clear(1);
      return nullptr;
    }
    made.push_back(std::move(group));
    return made.back().get();
  });
  if (!ok) {
    // Their performers belong to the saved units, not to this run.
    for (auto& g : made) g->performers.clear(1);
    return false;
  }
  // The old groups, with their performers and music, go only now that every slot of the new
  // section has been accepted.
  deinit();
  // Rebuilding the slots in order puts each group back on its saved number: with 1 and 3 filled,
  // slot 2 gets a zeroed entry so that 3 still lands on 3.
  for (i32 recno = 1; recno <= scratch.size(); ++recno) {
    PerformGroup* group = scratch.get(recno);
    if (group) {
      groups_.add(group);
    } else {
      groups_.slots().add_zeroed(1);
    }
  }
  // The free slots are handed over only after all slots exist, and in the order of the scratch
  // array's own queue.
  for (i32 i = 0; i < scratch.slots().empty_count(); ++i)
    groups_.slots().remove(i32(scratch.slots().empty_slot(i)->slot));
  // groups_ holds these objects from here on; without the release, made would delete them on
  // return.
  for (auto& g : made) (void)g.release();
  return true;
}
