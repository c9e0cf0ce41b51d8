#include "play/script/tips_a.h"

#include "app/seams/game_seam.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/tables/tips_res.h"
#include "view/cam_man.h"
#include "view/city_view.h"

TipsA tips_a;

void TipEntry::write(ByteWriter& w) const {
  w.put_u16(number);
  w.put_u16(tip_id);
  w.put_u8(read);
  w.put_u32(time);
}

void TipEntry::read_from(ByteReader& r) {
  number = r.take_u16();
  tip_id = r.take_u16();
  read = r.take_u8();
  time = r.take_u32();
}

TipsA::~TipsA() { clear(); }

void TipsA::init() {
  interval = 0;
  read_gameplay_value("TIPS", "TIPRANGE", "%d", &interval);
  last_check = 0;
}

void TipsA::clear() {
  for (i32 i = list_.size(); i >= 1; --i) delete list_.get(i);
  list_.slots().clear(1);
  offered_.clear();
}

void TipsA::count_tip(u16 tip_id, i32 delta) {
  if (offered_.size() <= tip_id) offered_.resize(size_t(tip_id) + 1, 0);
  offered_[tip_id] = u16(offered_[tip_id] + delta);
}

// A game has started once the title's screens are gone and the city view's
// camera has first come to rest on it.
void TipsA::process() {
  if (!sys.game_started && game.ingame_ready && sys.view_mode == 3 && !CityView::blocking_screen_up() &&
      !(city_view.cam_man && city_view.cam_man->is_moving()))
    sys.game_started = 1;
  offer(Misc::get_time(), sys.game_started, script_seam().tutorial_running(), game.campaign ? game.stage : 0);
}

void TipsA::offer(u32 now, bool game_started, bool tutorial_running, i32 stage) {
  if (!game_started || tutorial_running) return;
  // Elapsed time modulo 2^32: the interval holds across the timer's wrap.
  if (!(now - last_check > u32(interval))) return;
  last_check = now;
  if (const i32 id = tips_res.count() ? next_tip(&tips_res[1], tips_res.count(), stage) : 0) add_at(id, now);
}

i32 TipsA::next_tip(const Tip* table, i32 count, i32 stage) const {
  for (i32 id = 1; id <= count; ++id) {
    const Tip& t = table[id - 1];
    if (offered(id) || !t.text[0]) continue;
    if (t.type_id == kCampaignOnly && stage == 0) continue;
    if (t.type_id == kOutsideCampaigns && stage != 0) continue;
    if (stage != 0 && t.number > stage) continue;
    return id;
  }
  return 0;
}

i32 TipsA::find(i32 tip_id) const {
  for (i32 i = list_.size(); i >= 1; --i)
    if (const TipEntry* e = list_.get(i); e && e->tip_id == tip_id) return i;
  return 0;
}

i32 TipsA::add(i32 tip_id) { return add_at(tip_id, Misc::get_time()); }

i32 TipsA::add_at(i32 tip_id, u32 now) {
  auto* e = new TipEntry;
  e->tip_id = u16(tip_id);
  e->time = now;
  const i32 slot = list_.add(e);
  e->number = u16(slot);
  count_tip(e->tip_id, 1);
  return slot;
}

i32 TipsA::latest_unread() const {
  i32 best = 0;
  u32 best_time = 0;
  for (i32 i = 1; i <= list_.size(); ++i) {
    const TipEntry* e = list_.get(i);
    if (!e || e->read) continue;
    if (!best || e->time >= best_time) best = i, best_time = e->time;
  }
  return best;
}

void TipsA::remove(i32 slot) {
  TipEntry* e = list_.get(slot);
  if (!e) return;
  list_.remove(slot);
  count_tip(e->tip_id, -1);
  delete e;
}

void TipsA::write(ByteWriter& w) const {
  list_.write_slots(w, [&](const TipEntry& e) { e.write(w); });
  list_.write_free_queue(w);
}

bool TipsA::read(ByteReader& r) {
  if (list_.size() != 0) return false;
  const bool ok = list_.read_slots(r, [&](i32 slot) -> TipEntry* {
    auto* e = new TipEntry;
    e->read_from(r);
    // The tip must be one of the table's (when a table is there to say).
    const bool bad_tip = e->tip_id == 0 || (tips_res.loaded() && e->tip_id > tips_res.count());
    if (!r.ok() || e->number != slot || bad_tip) {
      delete e;
      return nullptr;
    }
    return e;
  });
  if (!ok) {
    clear();
    return false;
  }
  for (i32 i = 1; i <= list_.size(); ++i)
    if (const TipEntry* e = list_.get(i)) count_tip(e->tip_id, 1);
  // A loaded game waits its interval for the next tip, as the saved one
  // would have: a last check of 0 would offer one on the first frame.
  last_check = Misc::get_time();
  return true;
}
