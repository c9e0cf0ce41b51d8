// The visitors' section of a saved game, read into the emptied array of
// the traffic sections' city: what loads is written, read again and
// written once more (the same bytes), then its parties are walked and
// broken up as the game does when visitors go home.
#include <cstdlib>

#include "fuzz_target.h"
#include "world/traffic/visitor.h"

namespace {

void visitor_section_use() {
  for (i32 n = visitor_array.size(); n >= 1; --n)
    if (Visitor* v = visitor_array[n]; v && v->f.follower) {
      // A follower shares its leader's block (a leader's own block may
      // name another first member: that is the block's business).
      const Visitor* leader = v->party ? v->get_party_leader() : nullptr;
      if (v->party && (!leader || leader->party != v->party)) std::abort();
    }
  for (i32 n = visitor_array.size(); n >= 1; --n) visitor_array.del(u32(n));
  visitor_array.add(1);
}

void visitor_section_run(const u8* data, size_t size) {
  kvfuzz::road_row_city();
  struct Clear {
    ~Clear() { visitor_array.deinit(); }
  } clear;
  ByteReader r(data, size);
  if (!visitor_array.read(r)) {
    if (visitor_array.size() != 0) std::abort();
    return;
  }
  kvfuzz::reached();
  ByteWriter first, second;
  if (!visitor_array.write(first)) std::abort();
  ByteReader again(first.bytes());
  if (!visitor_array.read(again) || !visitor_array.write(second) || first.bytes() != second.bytes()) std::abort();
  visitor_section_use();
}

// A lone visitor, a party of three and a freed slot.
void visitor_section_seeds(kvfuzz::Seeds& out) {
  kvfuzz::road_row_city();
  visitor_array.create_party(1, 0, 0);
  visitor_array.del(visitor_array.create_party(1, 0, 0));
  visitor_array.create_party(1, 3, 0);
  ByteWriter w;
  if (!visitor_array.write(w)) std::abort();
  kvfuzz::Bytes bytes = w.take();
  out.push_back({"party.bin", bytes});
  out.push_back({"party_cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 2), true});
  // A follower its party's block does not list is refused.
  Visitor& leader = *visitor_array[visitor_array.size() - 2];
  if (!leader.party || leader.party->member_count < 3) std::abort();
  leader.party->members[2].visitor = 999;
  ByteWriter unlisted;
  if (!visitor_array.write(unlisted)) std::abort();
  out.push_back({"unlisted_follower.bin", unlisted.take(), true});
  visitor_array.deinit();
  ByteWriter empty;
  if (!visitor_array.write(empty)) std::abort();
  out.push_back({"empty.bin", empty.take()});
}

const int visitor_section_registered =
    kvfuzz::add_target({"visitor_section", visitor_section_run, visitor_section_seeds, nullptr});

}  // namespace
