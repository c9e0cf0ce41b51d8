// The saved game's decor, walker emitter, mysterious item and supplier link
// sections, picked by the first byte (0 decor, 1 walker emitters, 2
// mysterious items, 3 supplier links on the test city's one plot):
// read into empty arrays of a test city as a load reads them, then written
// and read again into the same bytes. The decor's model lies in a
// sub-folder of the decor folder, where the search finds it.
#include <cstdlib>
#include <filesystem>

#include "fuzz_target.h"
#include "game/tables/mysterious_item_res.h"
#include "platform/bytes.h"
#include "support/data_tables.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/decor.h"
#include "world/city/occupier_array.h"
#include "world/food/mysterious_item_array.h"
#include "world/food/supplier_link_array.h"
#include "world/traffic/walker_emitter.h"

namespace {

void record_sections_world() {
  static const bool made = [] {
    kvfuzz::open_demo_set();
    kvtest::write_demo_models(kvfuzz::source_path(""));
    kvtest::load_data_tables(false);
    kvfuzz::write_blank_scene_map("HARBOUR", 8, 8);
    kvfuzz::parse_city_constants();
    city_array.add(8, 8, 1);
    occupier_array.add_empty_space(1, {384, 384, 0}, 0, 2, 1, 0);
    return true;
  }();
  (void)made;
  std::filesystem::create_directories("MODEL/EXTERIOR/DECOR/PARK");
  const u8 one = 0;
  kvfuzz::write_input("MODEL/EXTERIOR/DECOR/PARK/BENCH.SMO", &one, 1);
}

template <class Array>
bool read_twice(Array& array, ByteReader& r) {
  if (!array.read(r)) {
    if (array.size() != 0) std::abort();  // a refused section keeps nothing
    return false;
  }
  ByteWriter first, second;
  if (!array.write(first)) std::abort();
  array.deinit();
  ByteReader again(first.data(), first.size());
  if (!array.read(again) || !array.write(second) || first.bytes() != second.bytes()) std::abort();
  return true;
}

void game_record_sections_run(const u8* data, size_t size) {
  if (size < 1) return;
  record_sections_world();
  ByteReader r(data + 1, size - 1);
  bool whole = false;
  switch (data[0] % 4) {
    case 0:
      whole = read_twice(decor_array, r);
      decor_array.deinit();
      decor_info_array.deinit();
      break;
    case 1:
      whole = read_twice(walker_emitter_array, r);
      walker_emitter_array.deinit();
      break;
    case 2:
      whole = read_twice(mysterious_item_array, r);
      mysterious_item_array.deinit();
      break;
    default:
      whole = read_twice(supplier_link_array, r);
      supplier_link_array.deinit();
      break;
  }
  if (whole) kvfuzz::reached();
}

kvfuzz::Bytes record_section(u8 which, ByteWriter& w) {
  kvfuzz::Bytes bytes = w.take();
  bytes.insert(bytes.begin(), which);
  return bytes;
}

void record_with_cut(kvfuzz::Seeds& out, const std::string& name, const kvfuzz::Bytes& bytes) {
  out.push_back({name, bytes});
  out.push_back({"cut_" + name, kvfuzz::Bytes(bytes.begin(), bytes.end() - 3), true});
}

void game_record_sections_seeds(kvfuzz::Seeds& out) {
  record_sections_world();
  {
    // Three decor pieces, the second gone, the first with a substitution.
    DecorInfo* bench = decor_info_array.resolve("BENCH", "", true);
    for (int i = 0; i < 3; ++i) decor_array.add_decor(1, 0, bench);
    decor_array[1]->set_substitution("WOOD", "METAL");
    decor_array.del_decor(2);
    ByteWriter w;
    decor_array.write(w);
    kvfuzz::Bytes bytes = record_section(0, w);
    record_with_cut(out, "decor.bin", bytes);
    // The stored folder pointing outside the data: only the decor folder
    // is searched, and the model is found there.
    kvfuzz::Bytes outside = bytes;
    const size_t folder = 1 + 4 + 1 + 32 + 53;
    const char up[] = "..\\..\\etc\\";
    std::copy(up, up + sizeof up, outside.begin() + std::ptrdiff_t(folder));
    out.push_back({"decor_folder_outside.bin", outside});
    kvfuzz::Bytes named = bytes;
    const char path[] = "..\\BENCH";
    std::copy(path, path + sizeof path, named.begin() + std::ptrdiff_t(folder + DecorInfo::kFolderSize));
    out.push_back({"decor_name_with_folder.bin", named, true});
    decor_array.deinit();
    decor_info_array.deinit();
    city_array[1]->decors.clear();
  }
  {
    for (int i = 0; i < 3; ++i) walker_emitter_array.add(1, float(i), 2);
    walker_emitter_array[1]->add_waiting(7);
    walker_emitter_array.del(2);
    ByteWriter w;
    walker_emitter_array.write(w);
    record_with_cut(out, "emitters.bin", record_section(1, w));
    walker_emitter_array.deinit();
    city_array[1]->walker_emitters.clear();
  }
  {
    mysterious_item_array.add_all(2);
    ByteWriter w;
    mysterious_item_array.write(w);
    record_with_cut(out, "mysterious.bin", record_section(2, w));
    mysterious_item_array.deinit();
    ByteWriter empty;
    mysterious_item_array.write(empty);
    out.push_back({"mysterious_empty.bin", record_section(2, empty)});
  }
  {
    // Three links to the plot, the first gone; then one on a plot that is
    // not there.
    for (int i = 0; i < 3; ++i) supplier_link_array.create(1, 1);
    supplier_link_array.remove(1);
    ByteWriter w;
    supplier_link_array.write(w);
    kvfuzz::Bytes bytes = record_section(3, w);
    record_with_cut(out, "links.bin", bytes);
    kvfuzz::Bytes nowhere = bytes;
    nowhere[1 + 2 + 1 + 1 + 4] = 9;  // the second slot's link names occupier 9
    out.push_back({"link_nowhere.bin", nowhere, true});
    supplier_link_array.deinit();
  }
}

const int game_record_sections_registered =
    kvfuzz::add_target({"game_record_sections", game_record_sections_run, game_record_sections_seeds, nullptr});

}  // namespace
