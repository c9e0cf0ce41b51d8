// The saved game's companies, franchises and popularity ranking. The first
// byte picks the section (0 companies, 1 franchises, 2 the ranking); the
// rest goes to its reader as the loader hands it. What loads is stepped
// through the month and read as reports do, then written again.
#include <cstdlib>

#include "fuzz_target.h"
#include "game/tables/game_play_res.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"

namespace {

// Clears all three stores whichever section was picked, so no run sees another's records.
void group_sections_clear() {
  group_array.deinit();
  franchise_array.deinit();
  pop_rank.deinit();
}

void load_group_constants() {
  const std::string constants = "{GROUP}\n[CASHAI]500000\n[CASHSAND]300000\n[DEFTC]1000\n[CLMULT]0.5\n";
  // Released first so the store holds just these keys, whatever was loaded before.
  game_play_res.release();
  game_play_res.parse(constants.c_str(), u32(constants.size()), "groups");
}

void use_groups() {
  for (i32 recno = 1; recno <= group_array.size(); ++recno) {
    Group* g = group_array[recno];
    // Deleted companies leave null slots within size().
    if (!g) continue;
    // The volatile sink keeps the compiler from dropping the calculations, whose values are not
    // checked.
    volatile float sink = g->get_credit_limit() + g->estimated_month_expenses() + g->expenses_months_sum(119) +
                          g->rolling_year_revenue() + g->past_year_profit() + g->update_market_share();
    (void)sink;
    g->borrow(100);
    g->repay(50);
    for (i32 i = 1; i <= g->supplier_contract_count(); ++i) g->get_supplier_entry(i);
    // Null for a company that is not the player's, which skips the player-only calls.
    if (PlayerGroup* p = g->as_player_group()) {
      p->is_ingredient_known(1);
      p->is_staff_available(1);
      p->learn_ingredient(1);
    }
  }
  // The array-wide steps come after the calls on each company, so they also work on the loan and
  // ingredient changes made above.
  group_array.next_day(3);
  group_array.next_month();
  group_array.next_year();
}

void use_franchises() {
  for (i32 recno = 1; recno <= franchise_array.size(); ++recno)
    if (Franchise* f = franchise_array[recno]) {
      volatile i32 sink = f->consistency_rating() + i32(f->update_market_share()) + f->get_group();
      (void)sink;
      f->refresh();
    }
  franchise_array.next_day(2);
  franchise_array.next_month();
  franchise_array.next_year();
}

void group_sections_run(const u8* data, size_t size) {
  // The destructor clears the stores on every return below, refused sections included. An abort
  // skips it.
  struct Clear {
    ~Clear() {
      group_sections_clear();
      game_play_res.release();
    }
  } clear;
  // Cleared at the start too, so a refused section's size check cannot trip over records left by
  // earlier code.
  group_sections_clear();
  load_group_constants();
  // The selector byte is required; a one-byte input still reaches a reader, with nothing left to
  // read.
  if (size < 1) return;
  ByteReader r(data + 1, size - 1);
  ByteWriter w;
  // The remainder makes every byte value pick a section: 7 % 3 = 1 reads franchises.
  switch (data[0] % 3) {
    case 0:
      if (!group_array.read(r)) {
        if (group_array.size() != 0) std::abort();  // nothing half-read is kept
        return;
      }
      kvfuzz::reached();
      use_groups();
      group_array.write(w);
      break;
    case 1:
      if (!franchise_array.read(r)) {
        // The same rule as for companies: a refused section leaves the array empty.
        if (franchise_array.size() != 0) std::abort();
        return;
      }
      kvfuzz::reached();
      use_franchises();
      franchise_array.write(w);
      break;
    default:
      if (!pop_rank.read(r)) {
        // Both lists must be empty after a refusal, not just the one that failed.
        if (pop_rank.chef_count() != 0 || pop_rank.recipe_count() != 0) std::abort();
        return;
      }
      kvfuzz::reached();
      for (i32 i = 1; i <= pop_rank.chef_count(); ++i) pop_rank.chef_popularity(*pop_rank.get_chef(i));
      // The ranking seed adds 12, so this lookup has an entry to find there; other inputs may lack
      // it.
      pop_rank.find(12);
      pop_rank.find_unit(3);
      pop_rank.write(w);
      break;
  }
}

// Puts the selector byte in front, as the run expects. It copies from the writer without emptying
// it, so one writer can serve several seeds.
kvfuzz::Bytes with_section(u8 section, const ByteWriter& w) {
  kvfuzz::Bytes bytes{section};
  bytes.insert(bytes.end(), w.bytes().begin(), w.bytes().end());
  return bytes;
}

// Both companies with lists, contracts and the player's flags; a
// franchise beside an empty slot; a ranking with both lists.
void group_sections_seeds(kvfuzz::Seeds& out) {
  // The seeds are built in the same global arrays the runs use, so they are cleared before and
  // after.
  group_sections_clear();
  load_group_constants();
  group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
  group_array.add_group(3, "Rival Co", "RC", ColorRGBA(255, 0, 0, 255));
  Group& p = *group_array[1];
  p.add_supplier(7);
  p.add_perform_group(2);
  p.add_furni_supplier(3);
  p.add_supplier_contract(1, 15, 1);
  p.add_supplier_contract(1, 16, 1);
  p.add_revenue(FIN_REVENUE, 250, false);
  // The result is used without a null check, so company 1 has to stay the player's.
  p.as_player_group()->ingredient_flags.assign(4, 1);
  p.as_player_group()->staff_flags.assign(3, 1);
  p.as_player_group()->has_staff_flags = true;
  // A freed slot between them, queued.
  group_array.add_group(3, "Gone Co", "GC", ColorRGBA(0, 0, 0, 255));
  group_array.add_group(3, "Last Co", "LC", ColorRGBA(0, 255, 0, 255));
  // Last Co is added before this deletion, so the empty slot 3 lies between filled slots 2 and 4
  // instead of being reused or ending the list.
  group_array.del_group(3);
  ByteWriter groups;
  group_array.write(groups);
  out.push_back({"two_companies.bin", with_section(0, groups)});
  kvfuzz::Bytes cut = with_section(0, groups);
  // Two bytes short, so the data runs out near the end, after most of the section has been read.
  cut.resize(cut.size() - 2);
  out.push_back({"companies_cut.bin", cut, true});

  franchise_array.add(0, 1);
  franchise_array.add(0, 1);
  franchise_array.del(1);
  // Deleting the first franchise does not renumber the second, which is still record 2.
  franchise_array[2]->add_expense(FIN_WAGES, 40, false);
  ByteWriter franchises;
  franchise_array.write(franchises);
  out.push_back({"franchise_after_a_gap.bin", with_section(1, franchises)});

  pop_rank.add_chef(3);
  pop_rank.add_chef(5);
  pop_rank.add(12);
  ByteWriter ranking;
  pop_rank.write(ranking);
  out.push_back({"ranking.bin", with_section(2, ranking)});
  ByteWriter empty_ranking;
  // Emptied before the write, so this seed holds a ranking with no entries.
  pop_rank.deinit();
  pop_rank.write(empty_ranking);
  out.push_back({"empty_ranking.bin", with_section(2, empty_ranking)});

  // Leaves nothing behind for code that runs later in the process.
  group_sections_clear();
  game_play_res.release();
}

const int group_sections_registered =
    kvfuzz::add_target({"group_sections", group_sections_run, group_sections_seeds, nullptr});

}  // namespace
