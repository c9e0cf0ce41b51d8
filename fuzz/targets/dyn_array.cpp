// Save images of dynamic arrays, then the operations a loaded array meets.
#include "core/dyn_array.h"
#include "core/file.h"
#include "fuzz_target.h"

namespace {

void dyn_array_exercise(DynArray& a) {
  // The buffer is as large as the biggest element size dyn_array_run lets through, because add and
  // insert_at read a whole element from it.
  u8 element[64] = {1, 2, 3, 4};
  // Removes first: they shrink the body by the loaded growth step.
  for (int k = 0; k < 4; ++k) a.remove(1);
  a.remove(-1);
  for (int k = 0; k < 3; ++k) a.add(element);
  a.insert_at(1, element);
  a.add_zeroed(2);
  a.sort([](const void*, const void*) { return 0; });
  a.add_sorted(element);
  a.find_field("x", 0, 'C', 1);
}

void dyn_array_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("input.sav", data, size);
  // The same bytes are read once without and once with the prefix, matching the two ways the words
  // seed is saved. Each pass opens the file afresh and starts with a new array.
  for (u8 prefix = 0; prefix <= 1; ++prefix) {
    File f;
    f.open(name.c_str(), 0, prefix);
    DynArray a(4, 2);
    if (a.load(f) && a.element_size() <= 64) {
      dyn_array_exercise(a);
      kvfuzz::reached();
    }
  }
}

kvfuzz::Bytes saved(const DynArray& a, u8 prefix) {
  {
    File f;
    f.create("seed.sav", 0, prefix);
    a.save(f);
  }
  return kvfuzz::read_file("seed.sav");
}

void dyn_array_seeds(kvfuzz::Seeds& out) {
  DynArray a(6, 3);
  // Six bytes hold the five letters of "delta" and its closing zero. "beta" is padded with zeros
  // to the same size, so add can copy a full element from each row.
  const char words[][6] = {"delta", "alpha", "gamma", "beta"};
  for (const auto& w : words) a.add(w);
  a.set_sort_key(0, DynArray::kKeyText);
  out.push_back({"words.sav", saved(a, 0)});
  out.push_back({"words_prefixed.sav", saved(a, 1)});
  DynArray empty(4, 10);
  out.push_back({"empty.sav", saved(empty, 0)});
}

const int dyn_array_registered = kvfuzz::add_target({"dyn_array", dyn_array_run, dyn_array_seeds, nullptr});

}  // namespace
