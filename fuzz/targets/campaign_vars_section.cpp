// The saved game's campaign variables (section 42): a section that loads is
// written back and read again to the same bytes; a refused one leaves the
// list as it was.
#include <cstdlib>

#include "fuzz_target.h"
#include "play/script/campaign_vars.h"

namespace {

std::vector<u8> campaign_vars_section_image() {
  ByteWriter w;
  if (!campaign_vars.write(w)) std::abort();
  return w.take();
}

void campaign_vars_section_run(const u8* data, size_t size) {
  campaign_vars.clear();
  campaign_vars.add_value("Before", 1, "1");
  const std::vector<u8> before = campaign_vars_section_image();
  ByteReader r(data, size);
  if (!campaign_vars.read(r)) {
    if (campaign_vars_section_image() != before) std::abort();
    campaign_vars.clear();
    return;
  }
  kvfuzz::reached();
  for (i32 slot = 1; slot <= campaign_vars.size(); ++slot)
    if (const NamedValue* v = campaign_vars.entry(slot)) campaign_vars.find(v->name);
  const std::vector<u8> image = campaign_vars_section_image();
  ByteReader again(image.data(), image.size());
  if (!campaign_vars.read(again) || again.remaining() != 0 || campaign_vars_section_image() != image) std::abort();
  // A freed slot is taken before the list grows.
  const i32 slots = campaign_vars.size();
  const i32 added = campaign_vars.add("Added");
  if (added < 1 || added > slots + 1) std::abort();
  campaign_vars.clear();
}

void campaign_vars_section_seeds(kvfuzz::Seeds& out) {
  NamedValueArray vars;
  auto add_seed = [&](const char* name) {
    ByteWriter w;
    vars.write(w);
    out.push_back({name, w.take()});
  };
  add_seed("empty.bin");
  vars.add_value("Tut7StartTime", 1, "480");
  vars.add_value("Ratio", 2, "2.500000");
  vars.add("frozen");
  vars.add_value("Supplier", 3, "FRESHCO");
  add_seed("four_kinds.bin");
  vars.remove(2);
  vars.remove(4);
  add_seed("two_freed.bin");
  vars.add("Again");
  add_seed("one_taken_again.bin");
}

const int campaign_vars_section_registered =
    kvfuzz::add_target({"campaign_vars_section", campaign_vars_section_run, campaign_vars_section_seeds, nullptr});

}  // namespace
