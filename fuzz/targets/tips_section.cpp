// The saved game's offered tips (section 40): a section that loads is
// written back and read again to the same bytes; a refused one leaves the
// list empty.
#include <cstdlib>

#include "fuzz_target.h"
#include "play/script/tips_a.h"

namespace {

std::vector<u8> tips_section_image() {
  ByteWriter w;
  tips_a.write(w);
  return w.take();
}

void tips_section_run(const u8* data, size_t size) {
  tips_a.clear();
  ByteReader r(data, size);
  if (!tips_a.read(r)) {
    if (tips_a.size() != 0) std::abort();
    return;
  }
  kvfuzz::reached();
  tips_a.latest_unread();
  for (i32 slot = 1; slot <= tips_a.size(); ++slot)
    if (const TipEntry* e = tips_a[slot]; e && tips_a.find(e->tip_id) == 0) std::abort();
  const std::vector<u8> image = tips_section_image();
  tips_a.clear();
  ByteReader again(image.data(), image.size());
  if (!tips_a.read(again) || again.remaining() != 0 || tips_section_image() != image) std::abort();
  // A freed slot is taken before the list grows.
  const i32 slots = tips_a.size();
  const i32 added = tips_a.add_at(1, 0);
  if (added < 1 || added > slots + 1) std::abort();
  tips_a.clear();
}

void tips_section_seeds(kvfuzz::Seeds& out) {
  auto add_seed = [&](const char* name) { out.push_back({name, tips_section_image()}); };
  tips_a.clear();
  add_seed("empty.bin");
  tips_a.add_at(3, 1000);
  tips_a.add_at(1, 2000);
  tips_a.add_at(7, 2000);
  tips_a[2]->read = 1;
  add_seed("three_offered.bin");
  tips_a.remove(1);
  add_seed("one_freed.bin");
  tips_a.clear();
}

const int tips_section_registered = kvfuzz::add_target({"tips_section", tips_section_run, tips_section_seeds, nullptr});

}  // namespace
