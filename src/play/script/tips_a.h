#pragma once
// TipsA (global `tips_a`): the tips offered to the player. At a fixed
// interval of real time it records the first tip of the tips table not yet
// offered that suits the game being played, with the time; the tips panel
// shows the recorded tips and marks them read. Saved with the game.
#include <vector>

#include "core/object_array.h"
#include "platform/bytes.h"
#include "platform/types.h"

struct Tip;

struct TipEntry {
  static constexpr u32 kSize = 9;

  u16 number = 0;  // the entry's own slot
  u16 tip_id = 0;  // 1-based record of the tips table
  u8 read = 0;
  u32 time = 0;  // real-time ms when offered

  void write(ByteWriter& w) const;
  void read_from(ByteReader& r);
};

class TipsA {
 public:
  // Tip kinds: offered only in campaign games, only outside them.
  static constexpr i16 kCampaignOnly = 2, kOutsideCampaigns = 3;
  static constexpr i32 kGrowth = 100;

  TipsA() = default;
  ~TipsA();
  TipsA(const TipsA&) = delete;
  TipsA& operator=(const TipsA&) = delete;

  // The interval from the gameplay constants; the last check 0.
  void init();
  void clear();
  // Once a frame: at most one tip an interval, none before the game has
  // started or while a tutorial runs.
  void process();
  // The rule itself, at `now`, for a game in `stage` (0 outside a campaign).
  void offer(u32 now, bool game_started, bool tutorial_running, i32 stage);
  // The first tip of the table (count records from tip id 1) that is not
  // offered yet, enabled, and suits a game in `stage`; 0 when none.
  i32 next_tip(const Tip* table, i32 count, i32 stage) const;
  // The slot of the live entry of that tip, from the last; 0 when none.
  i32 find(i32 tip_id) const;
  // Whether a live entry holds that tip (find != 0), without the walk.
  bool offered(i32 tip_id) const {
    return tip_id >= 0 && size_t(tip_id) < offered_.size() && offered_[size_t(tip_id)] > 0;
  }
  i32 add(i32 tip_id);
  i32 add_at(i32 tip_id, u32 now);
  // The unread entry offered last (the highest slot among equal times); 0.
  i32 latest_unread() const;
  void remove(i32 slot);
  bool is_deleted(i32 slot) const { return list_.is_deleted(slot); }
  TipEntry* operator[](i32 slot) const { return list_.get(slot); }
  i32 size() const { return list_.size(); }

  // The slot count, per slot an empty flag and a live entry's 9 bytes,
  // then the queue of free slots.
  void write(ByteWriter& w) const;
  // Into an empty list; refuses (false, the list emptied) a short section,
  // an entry whose number is not its slot or a tip the table lacks.
  bool read(ByteReader& r);

  i32 interval = 0;
  u32 last_check = 0;

 private:
  void count_tip(u16 tip_id, i32 delta);

  ObjectArray<TipEntry> list_{kGrowth};
  // Live entries per tip id: the offer's walk of the table asks it for
  // every tip, so it must not walk the list each time.
  std::vector<u16> offered_;
};

extern TipsA tips_a;
