// RESOURCE\UPITEM.BIN: the cached exterior upgrade items, read against the
// demo FIRM codes (the totals and the items' restaurant kinds are checked
// against them).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/firm_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "lib/content_build.h"

namespace {

// Reads a cache image against the firm codes, follows the links between its items, then writes it
// back and reads the result again. The codes stay in the global firm_res, so later runs find them
// loaded and skip opening the demo set.
void ensure_firm_codes() {
  if (firm_res.codes_loaded()) return;
  kvfuzz::open_demo_set({"FIRM", "FUPGRADE"});
  firm_res.init_code();
  game_set.deinit();
}

void upgrade_item_cache_run(const u8* data, size_t size) {
  ensure_firm_codes();
  ByteReader in(data, size);
  FirmUpgradeItemRes items;
  if (!items.read_cache(in)) {
    if (items.record_count() != 0 || items.loaded()) std::abort();  // a refused cache leaves it empty
    return;
  }
  for (i32 id = 1; id <= items.record_count(); ++id) {
    const FirmUpgradeItem& r = items[id];
    // A result equal to the field size means there is no zero in it, and the search below takes
    // the name as a C string.
    if (strnlen(r.model_name, sizeof r.model_name) == sizeof r.model_name) std::abort();
    items.search_by_model_name(r.model_name);
    items.search_by_code(r.code);
    // Zero means no replaced item; any other value is used directly as an index into items.
    if (r.replaced) items.search_by_model_name(items[r.replaced].model_name);
    for (const u16 related : r.related)
      if (related) items.search_by_code(items[related].code);
    items.kind_total(r.firm_kind);
  }
  items.process_models();
  ByteWriter out;
  items.write_cache(out);
  FirmUpgradeItemRes again;
  ByteReader back(out.bytes().data(), out.bytes().size());
  if (!again.read_cache(back) || again.record_count() != items.record_count()) std::abort();
  kvfuzz::reached();
}

// The set stays open here until load_table is done; ensure_firm_codes would not do, as it closes
// the set itself.
void upgrade_item_cache_seeds(kvfuzz::Seeds& out) {
  kvfuzz::open_demo_set({"FIRM", "FUPGRADE"});
  firm_res.init_code();
  FirmUpgradeItemRes items;
  items.load_table();
  game_set.deinit();
  ByteWriter demo;
  items.write_cache(demo);
  out.push_back({"demo.bin", demo.take()});
  // This relies on out being empty on entry, so that out[0] is the demo image just added.
  kvfuzz::Bytes cut = out[0].bytes;
  cut.resize(cut.size() - 3);
  out.push_back({"cut.bin", cut, true});
}

const int upgrade_item_cache_registered =
    kvfuzz::add_target({"upgrade_item_cache", upgrade_item_cache_run, upgrade_item_cache_seeds, nullptr});

}  // namespace
