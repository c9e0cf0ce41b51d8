// The custom-animation interpreter: a unit steps through a group of the
// custom-animation table, playing its clips, carrying and releasing props,
// jumping to labels by weighted choice and animating stage items, and the
// handlers of ORDER_CUSTOM that drive it.
#include <cstdio>
#include <cstring>

#include "core/misc.h"
#include "game/tables/cust_anim_res.h"
#include "game/tables/item_res.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/unit/unit.h"

#define KV_UNIT_ANIM_COUNTER_LAYOUT(F, Z) F(0, command) F(2, remaining)
KV_RECORD_DEFINE(UnitAnimCounter, UnitAnimCounter::kSize, KV_UNIT_ANIM_COUNTER_LAYOUT)

namespace {

constexpr i32 kRounds = 100;

// The command with its first parameter becomes current (none and none
// after the last command).
void enter_command(Unit& u, u16 command) {
  const CustAnimCommand* c = cust_anim_res.get_command(command);
  const CustAnimArg* a = c ? c->get_arg(1) : nullptr;
  u.f.anim_command = c ? i16(c->index) : 0;
  u.f.custom_anim = a ? i16(a->index) : 0;
}

void next_command(Unit& u) {
  const CustAnimCommand* c = cust_anim_res.get_command(u16(u.f.anim_command));
  enter_command(u, c ? c->next : 0);
}

// The stage item of the named item's type, searched from the stage's last
// item down; null when the unit plays on no stage or none is there.
Item* stage_item(const Unit& u, const char* name) {
  const auto* performer = dynamic_cast<const StagePerformer*>(&u);
  const i32 id = performer ? item_res.search_item(name) : 0;
  if (!id) return nullptr;
  const i16 type = item_res[id].type;
  std::vector<u32> items;
  performer->stage_items(items);
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (Item* item = item_array[i32(*it)]; item && item->item_type == type) return item;
  return nullptr;
}

void drop_item_anim_of(Unit& u, u32 item) {
  for (i32 n = UnitItemAnim::kCount; n >= 1; --n)
    if (u.get_item_anim(n).item == item) u.remove_item_anim(n);
}

// Set_Item, Unset_Item, Goto, Item_Sequence and Item_Stop on the current
// parameter and those after it; the parameter pointer ends past them.
void run_parameters(Unit& u, const CustAnimArg& first, bool& jumped) {
  switch (first.kind) {
    case cust_anim::kSetItem:
      for (const CustAnimArg* a = &first; a; a = cust_anim_res.get_arg(a->next))
        if (const CustAnimSetItem* d = a->set_item_data()) u.carry_item_by_name(d->name, d->letter, d->number);
      u.f.custom_anim = 0;
      break;
    case cust_anim::kUnsetItem:
      for (const CustAnimArg* a = &first; a; a = cust_anim_res.get_arg(a->next))
        if (const CustAnimUnsetItem* d = a->unset_item_data()) u.release_hand(d->letter, d->number, false);
      u.f.custom_anim = 0;
      break;
    case cust_anim::kGoto: {
      i32 total = 0;
      for (const CustAnimArg* a = &first; a; a = cust_anim_res.get_arg(a->next))
        if (const CustAnimGotoArg* d = a->goto_data()) total += d->number;
      const i32 r = misc.random(total) + 1;
      const CustAnimGotoArg* chosen = nullptr;
      for (const CustAnimArg* a = &first; a && !chosen; a = cust_anim_res.get_arg(a->next))
        if (const CustAnimGotoArg* d = a->goto_data()) {
          total -= d->number;
          if (total < r) chosen = d;
        }
      u.f.custom_anim = 0;
      const CustAnimGroup* group = cust_anim_res.get_group(u16(u.f.anim_group));
      if (!chosen || !group) break;
      for (i32 i = group->command_count(); i >= 1; --i) {
        const CustAnimCommand* c = group->get_command(i);
        if (c->label_name() && std::strcmp(c->label_name(), chosen->name) == 0) {
          u.f.anim_command = i16(c->index);
          jumped = true;
          break;
        }
      }
      break;
    }
    case cust_anim::kItemSequence:
      for (const CustAnimArg* a = &first; a; a = cust_anim_res.get_arg(a->next)) {
        const CustAnimItemSequence* d = a->item_sequence_data();
        Item* item = d ? stage_item(u, d->item) : nullptr;
        if (!item) continue;
        drop_item_anim_of(u, u32(item->item_recno));
        std::snprintf(item->tag, sizeof item->tag, "%s", d->sequence);
        u.add_item_anim(u32(item->item_recno), kItemAnimOwnClip);
      }
      u.f.custom_anim = 0;
      break;
    case cust_anim::kItemStop:
      for (const CustAnimArg* a = &first; a; a = cust_anim_res.get_arg(a->next)) {
        const CustAnimName* d = a->item_stop_data();
        Item* item = d ? stage_item(u, d->name) : nullptr;
        if (!item) continue;
        item->tag[0] = 0;
        drop_item_anim_of(u, u32(item->item_recno));
      }
      u.f.custom_anim = 0;
      break;
    default:
      break;
  }
}

bool at_clip_or_end(const Unit& u) {
  const CustAnimArg* a = cust_anim_res.get_arg(u16(u.f.custom_anim));
  if (a && (a->kind == cust_anim::kSequence || a->kind == cust_anim::kStop)) return true;
  return u.f.anim_command == 0 && u.f.custom_anim == 0;
}

// Up to 100 rounds toward the next clip or the end.
void advance_once(Unit& u, bool& jumped) {
  for (i32 round = 0; round < kRounds; ++round) {
    if (jumped) {
      jumped = false;
    } else if (const CustAnimArg* a = cust_anim_res.get_arg(u16(u.f.custom_anim)); a && a->next) {
      u.f.custom_anim = i16(a->next);
    } else {
      next_command(u);
    }
    // A label is passed before the Goto test, so that a Goto right after
    // the label a jump lands on counts its repeats.
    if (const CustAnimCommand* c = cust_anim_res.get_command(u16(u.f.anim_command)); c && c->kind == cust_anim::kLabel)
      next_command(u);
    if (const CustAnimCommand* c = cust_anim_res.get_command(u16(u.f.anim_command)); c && c->kind == cust_anim::kGoto) {
      if (UnitAnimCounter* counter = u.find_anim_counter(u16(c->index))) {
        if (counter->remaining == 0)
          next_command(u);
        else if (counter->remaining > 0)
          --counter->remaining;
      }
    }
    const CustAnimArg* a = cust_anim_res.get_arg(u16(u.f.custom_anim));
    if (u.f.anim_command && a) run_parameters(u, *a, jumped);
    if (at_clip_or_end(u)) return;
  }
}

void end_script(Unit& u, i32 action) {
  u.clear_anim_counters();
  u.clear_item_anims();
  u.set_action(action);
}

}  // namespace

void Unit::add_anim_counter(u16 command, i16 count) {
  anim_counters.push_back({command, count});
  f.anim_counter_count = u16(anim_counters.size());
}

UnitAnimCounter* Unit::get_anim_counter(i32 n) {
  return n >= 1 && n <= i32(anim_counters.size()) ? &anim_counters[size_t(n - 1)] : nullptr;
}

UnitAnimCounter* Unit::find_anim_counter(u16 command) {
  for (auto it = anim_counters.rbegin(); it != anim_counters.rend(); ++it)
    if (it->command == command) return &*it;
  return nullptr;
}

void Unit::clear_anim_counters() {
  anim_counters.clear();
  anim_counters.shrink_to_fit();
  f.anim_counter_count = 0;
}

i32 Unit::start_custom_anim(i32 group) {
  const CustAnimGroup* g = cust_anim_res.get_group(group);
  f.anim_group = g ? i16(group) : 0;
  for (i32 i = g ? g->command_count() : 0; i >= 1; --i)
    if (const CustAnimCommand* c = g->get_command(i); c->goto_number())
      add_anim_counter(c->index, i16(*c->goto_number()));
  enter_command(*this, g && g->command_count() ? g->get_command(1)->index : 0);
  return go_to(UnitDestination{kOrderCustom});
}

void Unit::finish_custom_anim() {
  for (i32 i = 0; i < kFinishSteps; ++i)
    if (custom_anim_step() == 1) return;
}

const char* Unit::get_custom_anim_clip() const {
  const CustAnimArg* a = cust_anim_res.get_arg(u16(f.custom_anim));
  if (!a) return nullptr;
  if (const CustAnimName* d = a->sequence_data()) return d->name;
  if (const CustAnimName* d = a->stop_data()) return d->name;
  return nullptr;
}

i32 Unit::custom_anim_end_test() {
  const CustAnimArg* a = cust_anim_res.get_arg(u16(f.custom_anim));
  if (a && a->kind == cust_anim::kStop) {
    end_script(*this, kActionCustomStop);
    return 1;
  }
  if (a && a->kind == cust_anim::kSequence) {
    set_action(kActionCustomClip);
    return 0;
  }
  if (f.anim_command == 0 && f.custom_anim == 0) {
    end_script(*this, kActionIdle);
    return 1;
  }
  return 0;
}

i32 Unit::custom_anim_step(bool start) {
  if (!f.anim_group) return 1;
  if (start && at_clip_or_end(*this)) return custom_anim_end_test();
  // At the start the current command has not run yet: it runs before any move.
  bool jumped = start;
  for (i32 i = 0; i < kRounds; ++i) {
    advance_once(*this, jumped);
    if (at_clip_or_end(*this)) return custom_anim_end_test();
  }
  // A script that loops without a clip would hold the unit for good.
  const CustAnimGroup* g = cust_anim_res.get_group(u16(f.anim_group));
  std::fprintf(stderr, "Custom animation %s loops without a clip; stopped\n", g ? g->name : "?");
  end_script(*this, kActionIdle);
  f.anim_command = f.custom_anim = 0;
  return 1;
}

namespace unit_orders {

// Its result is not read: a script ended at once leaves action 0 or 503.
void begin_custom(Unit& u, ItemPlace*) {
  if (u.f.anim_group)
    u.custom_anim_step(true);
  else
    u.custom_anim_end_test();
}

i32 process_custom(Unit& u) {
  if (u.f.action.action != kActionCustomClip) return 0;
  return u.custom_anim_step(false);
}

}  // namespace unit_orders
