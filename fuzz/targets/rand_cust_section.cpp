// Saved section 39, the special random customers: the script totals, the
// stage shares and both offer lists, then each record's head, ingredient
// list and stock entries. What loads is used as the game uses it and
// written and read again.
#include <cstdlib>
#include <string>

#include "core/misc.h"
#include "fuzz_rand_cust.h"
#include "game/game.h"
#include "game/tables/perform_group_res.h"
#include "platform/bytes.h"
#include "support/data_tables.h"
#include "world/staff/rand_cust.h"

namespace kvfuzz {

void rand_cust_tables() {
  if (perform_group_res.loaded()) return;
  open_demo_set();
  kvtest::write_demo_models(source_path(""));
  kvtest::load_data_tables(false);
  perform_group_res.init();
}

void use_rand_cust() {
  misc.set_seed(3);
  for (i32 i = 0; i <= rand_cust.records.size() + 1; ++i)
    if (const RandCustInfo* r = rand_cust.get_customer(i)) {
      RandCust::action_name(r->action);
      rand_cust.script_count(r->action);
    }
  for (i16 stage : {2, 3, 9}) {
    game.stage = stage;
    rand_cust.setup_stage();
  }
  game.stage = 0;
  rand_cust.load(false);
  for (u16 r = rand_cust.pick(); r; r = rand_cust.pick())
    if (rand_cust.get_customer(r)->state != RandCustInfo::kHandedOut) std::abort();
  for (i32 i = 0; i <= rand_cust.records.size(); ++i) rand_cust.release(u16(i));
  ByteWriter w;
  rand_cust.write(w);
  RandCust again;
  ByteReader r(w.bytes().data(), w.bytes().size());
  if (!again.read(r) || r.remaining() != 0 || again.records.size() != rand_cust.records.size() ||
      again.offers.size() != rand_cust.offers.size())
    std::abort();
}

}  // namespace kvfuzz

namespace {

void rand_cust_section_run(const u8* data, size_t size) {
  kvfuzz::rand_cust_tables();
  rand_cust.clear();
  ByteReader r(data, size);
  if (rand_cust.read(r)) {
    kvfuzz::reached();
    kvfuzz::use_rand_cust();
  }
  rand_cust.clear();
  game.stage = 0;
}

// A catalogue read from a definition in free play or a campaign, with some
// offers on hand and one handed out, as section 39.
kvfuzz::Bytes rand_cust_section_bytes(const std::string& text, i16 stage) {
  rand_cust.clear();
  game.stage = stage;
  rand_cust.parse(reinterpret_cast<const u8*>(text.data()), u32(text.size()));
  for (u16 e = 1; e <= rand_cust.records.size(); e = u16(e + 2)) rand_cust.offers.add(&e);
  const u16 back = 1;
  if (rand_cust.records.size() > 0) rand_cust.fallback.add(&back);
  rand_cust.pick();
  ByteWriter w;
  rand_cust.write(w);
  rand_cust.clear();
  game.stage = 0;
  return w.take();
}

void rand_cust_section_seeds(kvfuzz::Seeds& out) {
  kvfuzz::rand_cust_tables();
  kvfuzz::Seeds files;
  kvfuzz::add_folder_seeds(files, "content/RESOURCE/RANDCUST.RES.scripts", true);
  for (const kvfuzz::Seed& f : files) {
    const std::string text(f.bytes.begin(), f.bytes.end());
    const bool campaign = f.name != "RANDCUST0.TXT";
    kvfuzz::Bytes bytes = rand_cust_section_bytes(text, campaign ? 1 : 0);
    out.push_back({f.name + ".bin", bytes});
    if (!campaign) out.push_back({"cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 3), true});
  }
  out.push_back({"empty.bin", rand_cust_section_bytes("", 0)});
}

const int rand_cust_section_registered =
    kvfuzz::add_target({"rand_cust_section", rand_cust_section_run, rand_cust_section_seeds, nullptr});

}  // namespace
