// A saved rectangle list: read, then used the way the place code does
// (area, set operations, equality and a second save).
#include "core/file.h"
#include "fuzz_target.h"
#include "game/rect_list.h"

namespace {

void rect_list_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("areas.bin", data, size);
  RectList l;
  {
    File f;
    if (!f.open(name.c_str(), 0)) return;
    if (!l.read(f)) {
      if (l.count() != 0) std::abort();  // a failed read leaves nothing
      return;
    }
  }
  if (l.count() > 4096) return;  // the set operations are quadratic
  l.area();
  RectList copy(l);
  copy.optimize();
  RectList cleaned;
  for (i32 i = 1; i <= l.count(); ++i) cleaned.add(l[i]);
  cleaned.subtract(Rect{0, 0, 7, 7});
  if (cleaned.area() <= 4096 && l.area() <= 4096) (void)(cleaned == l);
  File out;
  if (out.create("again.bin", 0)) l.write(out);
  kvfuzz::reached();
}

void rect_list_seeds(kvfuzz::Seeds& out) {
  RectList l;
  l.append(0, 0, 3, 3);
  l.append(-5, 10, 5, 12);
  l.append(32767, -32768, 32767, -32768);
  File f;
  if (f.create("seed.bin", 0)) {
    l.write(f);
    f.close();
  }
  out.push_back({"three.bin", kvfuzz::read_file("seed.bin")});
  out.push_back({"empty.bin", {0, 0, 0, 0}});
}

const int rect_list_registered = kvfuzz::add_target({"rect_list", rect_list_run, rect_list_seeds, nullptr});

}  // namespace
