// The saved decor and curve pieces: one decor record, then curves to the end
// of the input, each read as a saved game reads it and written again.
#include <filesystem>
#include <memory>

#include "core/file.h"
#include "fuzz_target.h"
#include "world/city/curve.h"
#include "world/city/decor.h"

namespace {

// The model is a single zero byte. Both the run and the seeds call this before they touch any
// decor, and create_directories accepts a folder that is already there, so repeating it is
// harmless.
void decor_pieces_model() {
  std::filesystem::create_directories("MODEL/EXTERIOR/DECOR/PARK");
  const u8 one = 0;
  kvfuzz::write_input("MODEL/EXTERIOR/DECOR/PARK/BENCH.SMO", &one, 1);
}

void decor_pieces_run(const u8* data, size_t size) {
  decor_pieces_model();
  const std::string name = kvfuzz::write_input("pieces.sav", data, size);
  File file;
  if (!file.open(name.c_str(), 0, 0)) return;
  auto decor = std::make_unique<Decor>();
  const bool read = decor->read(file);
  std::vector<std::unique_ptr<Curve>> curves;
  if (read) {
    for (;;) {
      // A null curve is the only way out of this loop, so read_curve has to return null at the end
      // of the input as well as for a record it cannot read.
      std::unique_ptr<Curve> c(CurveArray::read_curve(file));
      if (!c) break;
      curves.push_back(std::move(c));
    }
    kvfuzz::reached();
  }
  File again;
  again.create("again.sav", 0, 0);
  if (read) decor->write(again);
  for (auto& c : curves) {
    Vector3 p;
    c->point_at(p, 0.5f);
    c->reverse();
    c->write(again);
  }
  // The decor goes before the table of decor infos is emptied, because it may still point at an
  // entry there.
  decor.reset();
  decor_info_array.deinit();
}

void decor_pieces_seeds(kvfuzz::Seeds& out) {
  decor_pieces_model();
  DecorInfo* bench = decor_info_array.resolve("BENCH", "", true);
  Decor d;
  d.number = 4;
  d.info = bench;
  d.set_position(1, 2, 3);
  d.set_substitution("WOOD", "METAL");
  CurveStraight s;
  s.kind = Curve::kStraight;
  s.end = Vector3(10, 0, 0);
  CurveBezier b;
  b.kind = Curve::kBezier;
  b.control1 = Vector3(0, 5, 0);
  b.end = Vector3(9, 9, 9);
  b.update();
  {
    // The block ends the life of f before read_file opens seed.sav, so the bytes read back are the
    // finished file.
    File f;
    f.create("seed.sav", 1, 0);
    d.write(f);
    s.write(f);
    b.write(f);
  }
  kvfuzz::Bytes bytes = kvfuzz::read_file("seed.sav");
  out.push_back({"decor_curves.sav", bytes});
  out.push_back({"cut.sav", kvfuzz::Bytes(bytes.begin(), bytes.begin() + 40), true});
  // d lives until the function returns, past the deinit below, so its pointer into the table is
  // cleared first.
  d.info = nullptr;
  decor_info_array.deinit();
}

const int decor_pieces_registered = kvfuzz::add_target({"decor_pieces", decor_pieces_run, decor_pieces_seeds, nullptr});

}  // namespace
