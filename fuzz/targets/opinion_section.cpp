// The saved game's recorded opinions. The demo catalogue is loaded first, as
// a saved game is read with it; what loads is read as the panels and the
// reports do, deleted in part and written again.
#include <cstdlib>
#include <cstring>

#include "fuzz_target.h"
#include "game/tables/opinion_res.h"
#include "platform/bytes.h"
#include "targets/fuzz_opinion.h"
#include "world/staff/opinion_array.h"

namespace {

void opinion_section_catalogue() {
  static const kvfuzz::Bytes demo = kvfuzz::compiled_opinions(kvfuzz::opinion_sources().front());
  opinion_res.read_image(demo.data(), demo.size(), "OPINION.RES");
}

void opinion_section_run(const u8* data, size_t size) {
  struct Clear {
    ~Clear() {
      opinion_array.deinit();
      opinion_res.deinit();
    }
  } clear;
  opinion_section_catalogue();
  opinion_array.deinit();
  ByteReader r(data, size);
  if (!opinion_array.read(r)) {
    if (opinion_array.size() != 0) std::abort();  // nothing half-read is kept
    return;
  }
  kvfuzz::reached();
  size_t sum = 0;
  for (i32 recno = 1; recno <= opinion_array.size(); ++recno)
    if (const Opinion* o = opinion_array[recno]) sum += std::strlen(o->get_text()) + size_t(o->seriousness());
  (void)sum;
  for (i32 recno = opinion_array.size(); recno >= 1; recno -= 2) opinion_array.del(recno);
  ByteWriter w;
  opinion_array.write(w);
  if (w.size() > size) std::abort();
}

// Opinions of the demo catalogue: one with its own text, one deleted, one
// plain; and the empty section.
void opinion_section_seeds(kvfuzz::Seeds& out) {
  opinion_section_catalogue();
  opinion_array.deinit();
  const i32 texted = opinion_array.add(9, 0, 0);
  opinion_array[texted]->sub_opinion = 2;
  opinion_array[texted]->set_text(opinion_array[texted]->get_sub_opinion()->text, {"Onion Soup"});
  const i32 gone = opinion_array.add(1, 0, 0);
  opinion_array[gone]->sub_opinion = 1;
  const i32 plain = opinion_array.add(33, 0, 0);
  opinion_array[plain]->sub_opinion = 1;
  opinion_array.del(gone);
  ByteWriter w;
  opinion_array.write(w);
  out.push_back({"three_slots.bin", w.take()});
  kvfuzz::Bytes cut = out.back().bytes;
  cut.resize(cut.size() - 5);
  out.push_back({"cut.bin", cut, true});
  opinion_array.deinit();
  ByteWriter empty;
  opinion_array.write(empty);
  out.push_back({"empty.bin", empty.take()});
  opinion_res.deinit();
}

const int opinion_section_registered =
    kvfuzz::add_target({"opinion_section", opinion_section_run, opinion_section_seeds, nullptr});

}  // namespace
