// Save images of arrays with reusable slots (the image, the empty-slot list
// and the object images), then adds and removes on the loaded array.
#include "core/dyn_array_b.h"
#include "core/file.h"
#include "fuzz_target.h"

namespace {

void dyn_array_b_exercise(DynArrayB& a) {
  u8 element[64] = {9};
  for (int k = 0; k < 6; ++k) a.remove(k + 1);
  for (int k = 0; k < 4; ++k) a.add(element);
  a.remove(a.size());
  a.live_index(2);
}

void dyn_array_b_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("input.sav", data, size);
  {
    File f;
    f.open(name.c_str(), 0, 0);
    DynArrayB a(4, 2);
    if (a.load(f) && a.element_size() <= 64) {
      dyn_array_b_exercise(a);
      kvfuzz::reached();
    }
  }
  // Object images: the objects land in a store of the loader's.
  File f;
  f.open(name.c_str(), 0, 0);
  struct Obj {
    u8 bytes[12];
  };
  static Obj store[256];
  size_t used = 0;
  DynArrayB objects(sizeof(void*), 4);
  const int loaded = objects.load_objects(f, sizeof(Obj), [&]() -> void* {
    if (used == 256) return nullptr;
    Obj* o = &store[used++];
    objects.add(&o);
    return o;
  });
  if (loaded) kvfuzz::reached();
}

void dyn_array_b_seeds(kvfuzz::Seeds& out) {
  DynArrayB a(4, 3);
  for (i32 v = 1; v <= 5; ++v) a.add(&v);
  a.remove(2);
  a.remove(4);
  {
    File f;
    f.create("seed.sav", 0, 0);
    a.save(f);
  }
  out.push_back({"slots.sav", kvfuzz::read_file("seed.sav")});
  struct Obj {
    u8 bytes[12];
  };
  static Obj objs[3] = {{{1}}, {{2}}, {{3}}};
  DynArrayB o(sizeof(void*), 4);
  for (Obj& obj : objs) {
    Obj* p = &obj;
    o.add(&p);
  }
  o.remove(2);
  {
    File f;
    f.create("seed.sav", 0, 0);
    o.save_objects(f, sizeof(Obj));
  }
  out.push_back({"objects.sav", kvfuzz::read_file("seed.sav")});
}

const int dyn_array_b_registered = kvfuzz::add_target({"dyn_array_b", dyn_array_b_run, dyn_array_b_seeds, nullptr});

}  // namespace
