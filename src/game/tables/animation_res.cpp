/*
 * Loads the animation list once and brings in the sets behind it on demand. A request by id or by
 * clip name reaches a record, whose load_clip first makes sure of the main set and then adds
 * aliases as sub-definitions. Orders take a separate path: order_anim_name only turns a number
 * into a clip name, which a caller can then pass to find_anim. Record ids are 1-based places in
 * records_, and clip numbers index use_times, so both numberings must stay as they are while
 * records are loaded.
 */
#include "game/tables/animation_res.h"

#include <algorithm>
#include <cstring>

#include "app/sys.h"
#include "core/err.h"
#include "game/tables/anim_order_names.h"
#include "game/tables/table_reader.h"
#include "game/seams/game_firm_seam.h"
#include "game/tables/model_head_body_res.h"
#include "game/seams/game_unit_seam.h"
#include "core/view_focus.h"
#include "mesh/anim_def.h"
#include "platform/ascii_text.h"

AnimationRes animation_res;

namespace {

constexpr int kKindColumn = 0;
constexpr int kKindWidth = 8;
constexpr int kNameColumn = 8;
constexpr int kNameWidth = 20;
constexpr int kHeadBodyColumn = 28;
constexpr int kKeepColumn = 29;
constexpr int kAliasColumn = 50;
constexpr int kAliasWidth = 20;
constexpr i8 kCityViewMode = 3;

i16 kind_of(const char* word) {
  if (equal_nocase(word, "GENERAL")) return AnimationInfo::kGeneral;
  if (equal_nocase(word, "ITEM")) return AnimationInfo::kItem;
  if (equal_nocase(word, "UNIT")) return AnimationInfo::kUnit;
  return 0;
}

// A set answers to its own name without regard to case, or to a clip that its find_clip reports as
// nonzero.
bool set_answers_to(const AnimDef& set, const char* clip_name) {
  return equal_nocase(set.name, clip_name) || set.find_clip(clip_name) != 0;
}

}  // namespace

// ---- records ------------------------------------------------------------------

AnimationInfo::AnimationInfo() = default;
// The destructor and the moves are defined here because unique_ptr needs the complete AnimDef,
// which the header only forward-declares.
AnimationInfo::~AnimationInfo() { release(); }
AnimationInfo::AnimationInfo(AnimationInfo&& other) noexcept = default;
AnimationInfo& AnimationInfo::operator=(AnimationInfo&& other) noexcept = default;

bool AnimationInfo::main_loaded() const { return def && def->state == AnimDef::kLoaded; }

void AnimationInfo::load_main() {
  // The definition object is created once; a later load reuses it, so pointers handed out earlier
  // stay valid until release.
  if (!def) {
    def = std::make_unique<AnimDef>();
    def->owner_word = u16(kind);
    def->owner_id = u16(id);
  }
  def->load(AnimationRes::kFolder, name, false);
}

// Needs def to exist, which load_clip ensures by calling load_main first.
void AnimationInfo::add_alias(i32 slot) {
  const char* text = alias(slot);
  if (!*text) return;
  // An alias loads once, however it is asked for.
  for (i16 k = 1; k <= def->subdef_count; ++k)
    if (equal_nocase(def->get_sub_definition(k)->name, text)) return;
  def->add_sub_definition(AnimationRes::kFolder, text, false);
}

void AnimationInfo::load_clip(i32 slot) {
  if (slot == 0 || !main_loaded()) load_main();
  if (slot == 0) {
    // All 25 slots are tried, not just alias_count of them, since a blank column leaves an empty
    // slot that add_alias passes over.
    for (i32 i = 1; i <= kAliasCount; ++i) add_alias(i);
  } else {
    add_alias(slot);
  }
  // Entry 0 belongs to the main set, so 3 aliases need 4 entries.
  if (use_times.empty()) use_times.resize(alias_count + 1);
}

i32 AnimationInfo::find_clip(const char* clip_name) const {
  if (!main_loaded() || !clip_name) return -1;
  if (set_answers_to(*def, clip_name)) return 0;
  for (i16 k = 1; k <= def->subdef_count; ++k)
    if (set_answers_to(*def->get_sub_definition(k), clip_name)) return k;
  return -1;
}

void AnimationInfo::release() {
  release_clip();
  def.reset();
  use_times.release();
}

// ---- the table ----------------------------------------------------------------

void AnimationRes::init() {
  if (loaded_) return;
  TableReader reader(kTable, kColumns);
  records_.resize(reader.count());
  const bool skip_head_body = !ModelHeadBodyRes::file_exists();
  i32 kept = 0;
  for (i32 n = 1; n <= reader.count(); ++n) {
    const TableRow row = reader.row(n);
    // Rows flagged for head and body models are dropped when that table's file is absent. The ids
    // close up over the gap: if row 2 is dropped, row 3 becomes id 2, so an id is not always a row
    // number.
    if (skip_head_body && row.flag(kHeadBodyColumn)) continue;
    AnimationInfo& r = records_[kept++];
    r.kind = kind_of(row.key(kKindColumn, kKindWidth));
    r.id = i16(kept);
    row.text(r.name, kNameColumn, kNameWidth);
    r.keep = row.flag(kKeepColumn);
    for (i32 i = 1; i <= AnimationInfo::kAliasCount; ++i) {
      // Alias 3 starts at column 50 + 20 * 2 = 90, and alias 25 ends exactly at the row's 550
      // columns.
      const TableKey text = row.key(kAliasColumn + kAliasWidth * (i - 1), kAliasWidth);
      if (text.empty()) continue;
      ++r.alias_count;
      // At most 19 characters are copied; the last byte keeps its initial zero and ends the text.
      std::strncpy(r.aliases[i], text, AnimationInfo::kAliasSize - 1);
    }
  }
  records_.resize(kept);
  idle_cursor_ = 0;
  loaded_ = 1;
}

void AnimationRes::deinit() {
  records_.release();
  idle_cursor_ = 0;
  loaded_ = 0;
}

AnimDef* AnimationRes::operator()(i32 id) {
  if (id < 1 || id > count()) err.fatal("AnimationRes::operator()");
  AnimationInfo& r = records_[id - 1];
  if (!r.def) {
    r.load_clip(0);
    return r.def.get();
  }
  // Equal counts mean that the aliases are all in, which spares the name searches below on
  // repeated requests.
  if (r.def->subdef_count == r.alias_count) return r.def.get();
  // A result of 0 means only that the main set answers to the alias, so that alias still has to be
  // loaded; 1 or more means a sub-definition already covers it.
  for (i32 slot = r.alias_count; slot >= 1; --slot)
    if (r.find_clip(r.alias(slot)) < 1) r.load_clip(slot);
  return r.def.get();
}

i16 AnimationRes::search(const char* name) const {
  if (!name) return 0;
  // Records are tried in id order, name before aliases, so an alias of an earlier record wins over
  // the main name of a later one.
  for (const AnimationInfo& r : records_) {
    if (equal_nocase(r.name, name)) return r.id;
    for (i32 slot = 1; slot <= r.alias_count; ++slot)
      if (equal_nocase(r.aliases[slot], name)) return r.id;
  }
  return 0;
}

// Each record in id order: a loaded definition answers from its clips; an
// unloaded one is skipped unless `load`, when its main name loads it (the
// outputs stay as they were). Then an alias of that name loads the alias
// and answers the clip it added.
AnimDef* AnimationRes::find_anim(const char* clip_name, i32& record_id, i32& clip_index, bool load) {
  if (!clip_name) return nullptr;
  for (AnimationInfo& r : records_) {
    if (r.main_loaded()) {
      const i32 clip = r.find_clip(clip_name);
      if (clip >= 0) {
        record_id = r.id;
        clip_index = clip;
        return r.def.get();
      }
      if (!load) continue;
    } else {
      if (!load) continue;
      // This match is case-sensitive, unlike the alias test below.
      if (std::strcmp(r.name, clip_name) == 0) {
        r.load_clip(0);
        return r.def.get();
      }
    }
    for (i32 slot = 1; slot <= r.alias_count; ++slot) {
      if (!equal_nocase(r.aliases[slot], clip_name)) continue;
      r.load_clip(slot);
      // When several sub-definitions answer, the highest number wins here, whereas find_clip
      // returns the lowest.
      for (i16 k = r.def->subdef_count; k >= 1; --k)
        if (set_answers_to(*r.def->get_sub_definition(k), clip_name)) {
          record_id = r.id;
          clip_index = k;
          return r.def.get();
        }
    }
  }
  return nullptr;
}

const char* AnimationRes::person_order_name(i32 order) {
  return order >= 0 && order < kPersonOrders ? anim_order_names::kPerson[order] : "idle";
}

// An order beyond its kind's table plays "idle".
const char* AnimationRes::order_anim_name(i32 order, i32 unit_kind, const void* unit, const AnimDef*) const {
  using namespace anim_order_names;
  switch (unit_kind) {
    case -1:
    case 0:
      return order >= 0 && order < kBasicCount ? kBasic[order] : "idle";
    case 1:
    case 21: {
      const ItemAnimFields item = game_firm_seam().item_anim_fields(unit_kind, unit);
      // The order is rewritten before the tests below, so order 0 of these items ends up at
      // kItem[5].
      if (item.first == 6 && (item.second == 59 || item.second == 60) && order == 0) order = 5;
      // Has to come before the range test, because 41 is also a valid index of kItem.
      if (order == kItemClipOrder) {
        const char* own = game_firm_seam().placed_item_clip(unit);
        return own ? own : "idle";
      }
      if (order >= 0 && order < kItemOrders) return kItem[order];
      // Larger orders keep their number in the person table: order 60 gives kPerson[60]. A
      // negative one gives "idle".
      return person_order_name(order);
    }
    case 10:
      // With no unit, or no clip chosen for it, these two orders fall back to their entries in the
      // person table.
      if ((order == 502 || order == 503) && unit) {
        if (const char* chosen = game_unit_seam().chosen_clip_name(unit)) return chosen;
      }
      return person_order_name(order);
    case 12:
    case 13:
      return order >= 0 && order < kPairCount ? kMenu[order] : "idle";
    case 22:
    case 23:
      return person_order_name(order);
    case 38:
      return order >= 0 && order < kPairCount ? kWalker[order] : "idle";
    default:
      return "idle";
  }
}

void AnimationRes::touch_clip(i32 record_id, i32 clip_index) {
  if (record_id < 1 || record_id > count()) return;
  AnimationInfo& r = records_[record_id - 1];
  // use_times is empty until the record's first load, so the size test also ignores records not
  // loaded yet.
  if (clip_index >= 0 && clip_index < r.use_times.size()) r.use_times[clip_index] = sys.last_ms;
}

void AnimationRes::idle_step() {
  if (sys.view_mode != kCityViewMode || count() == 0) return;
  if (view_focus().restaurant_shown()) return;
  // Unused clips would be found here; none are released before deinit.
  const i32 visits = std::min(kIdleVisits, count());
  // The cursor is 1-based and wraps to 1: with 30 records and the cursor at 20, 25 visits end at
  // 15. The cap on visits keeps a short table from being passed over twice in a frame.
  for (i32 n = 0; n < visits; ++n) idle_cursor_ = idle_cursor_ >= count() ? 1 : idle_cursor_ + 1;
}
