// The contest image at the end of a place's saved record: read into a new
// contest; what reads is written back, and that image must read again and
// write the same bytes. The results are ranked as each round's ranking and
// the score panel rank them.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "play/minigame/cook_cont.h"
#include "platform/bytes.h"

namespace {

void contest_image_run(const u8* data, size_t size) {
  CookCont c;
  ByteReader r(data, size);
  if (!c.read(r)) return;
  kvfuzz::reached();
  {
    CookContResults ranked = c.results;
    ranked.sort(false);
    ranked.sort(true);
    i64 sum = ranked.player_place();
    for (const CookContResult& e : ranked.entries) sum += e.total();
    volatile i64 keep = sum;
    (void)keep;
  }
  ByteWriter first;
  c.write(first);
  CookCont again;
  ByteReader r2(first.data(), first.size());
  if (!again.read(r2) || r2.remaining() != 0) std::abort();
  ByteWriter second;
  again.write(second);
  if (second.size() != first.size() || std::memcmp(second.data(), first.data(), first.size()) != 0) std::abort();
}

void contest_image_seeds(kvfuzz::Seeds& out) {
  CookCont open;
  open.start(3);
  ByteWriter w;
  open.write(w);
  out.push_back({"open.img", w.take()});
  CookCont mid;
  mid.start(7);
  std::strcpy(mid.def_name, "HARBOURTON COOKING CONTEST 1");
  mid.round = 2;
  mid.step = 15;
  mid.phase = kContestCooking;
  mid.round_recipes[0] = 4;
  mid.bonus = 20;
  mid.results.entries.resize(2);
  mid.results.entries[0].team = -1;
  mid.results.entries[0].scores = {80, 90};
  mid.results.entries[1].team = 0;
  mid.add_chef(11);
  mid.add_ingred(99);
  ByteWriter m;
  mid.write(m);
  const std::vector<u8> mid_round = m.take();
  out.push_back({"mid_round.img", mid_round});
  std::vector<u8> cut(mid_round.begin(), mid_round.begin() + 300);
  out.push_back({"cut.img", cut, true});
}

const int contest_image_registered =
    kvfuzz::add_target({"contest_image", contest_image_run, contest_image_seeds, nullptr});

}  // namespace
