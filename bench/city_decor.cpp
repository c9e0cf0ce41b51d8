// The decor and map item paths, each against the plain alternative (ratios
// printed at the end):
// - MapItemRes::find of 20,000 scene object names over 500 types (its
//   index of folded names) against a hash lookup of the same
//   upper-case names;
// - building a 200-part facade (two columns, one row each, merging strips)
//   into a plane against loading a static model of the same triangles.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_main.h"
#include "core/file.h"
#include "core/misc.h"
#include "lib/map_item_text_writer.h"
#include "lib/model_writer.h"
#include "lib/res_writer.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "world/city/building_mesh.h"
#include "world/city/map_item_res.h"

namespace fs = std::filesystem;

namespace {

// The facade and lookup sizes are repeated in the printed ratio labels as plain text, so a change
// here has to be made there too.
constexpr int kTypes = 500;
constexpr int kObjects = 20000;
constexpr int kParts = 200;

// Filled once by write_types and then only read, so both lookup benchmarks go through the same
// names in the same order.
std::vector<std::string> object_names;
// The temporary folder that write_types makes the working directory. Every relative path used
// afterwards resolves inside it, and main removes it at the end.
fs::path work_dir;

std::string type_name(int i) { return "OBJECT\\DECOR\\TYPE" + std::to_string(i); }

// Has to run before the benchmarks: it moves into a fresh folder, writes the type archive there,
// loads it through map_item_res.init and only then draws the object names to look up.
void write_types() {
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a string
  // literal; dir points into it.
  static char dir_template[] = "/tmp/kv-decor-bench-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  // Without the change of folder the relative writes below would land wherever the program was
  // started.
  if (!dir || chdir(dir) != 0) std::abort();
  work_dir = dir;
  std::vector<kvtools::ResRecord> records;
  for (int i = 0; i < kTypes; ++i) {
    kvtools::MapItemText t;
    t.kind_name = "Normal Terrain Object";
    t.type_name = type_name(i);
    t.model_path = "ITEM\\" + type_name(i) + ".SMO";
    const std::string text = kvtools::make_map_item_text(t);
    // The record name (T7) differs from the type name inside the text (OBJECT\DECOR\TYPE7); the
    // lookups use the latter.
    records.push_back({"T" + std::to_string(i), {text.begin(), text.end()}});
  }
  const kvtools::Bytes archive = kvtools::make_res_lx(records);
  // The archive must be written and closed before init is called, so that its contents are
  // complete on disk by then.
  fs::create_directories("ITEM/OBJECT");
  FILE* f = std::fopen("ITEM/OBJECT/BENCH_pro.res", "wb");
  std::fwrite(archive.data(), 1, archive.size(), f);
  std::fclose(f);
  map_item_res.init();
  // Scene objects name the types in lower case, a few unknown.
  for (int i = 0; i < kObjects; ++i) {
    // Indices 49, 99 and so on up to 19,999 get the unknown name: 400 of the 20,000 lookups, or 2
    // percent, are for a type that was not written.
    std::string n = i % 50 == 49 ? "object\\decor\\missing" : type_name(misc.random(kTypes));
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    object_names.push_back(n);
  }
}

// One iteration is all 20,000 lookups, so the reported time is for the whole list. The sum keeps
// the results in use.
void find_index(benchmark::State& state) {
  for (auto _ : state) {
    i64 sum = 0;
    for (const std::string& n : object_names) sum += map_item_res.find(n.c_str());
    benchmark::DoNotOptimize(sum);
  }
}

void find_hashed(benchmark::State& state) {
  std::unordered_map<std::string, i32> index;
  // Records count from 1. emplace keeps the first entry for a key, so walking down from the last
  // record lets the highest index win when names repeat. The table is built outside the timed
  // loop.
  for (i32 i = map_item_res.count(); i >= 1; --i) index.emplace(map_item_res[i]->name, i);
  for (auto _ : state) {
    i64 sum = 0;
    for (const std::string& n : object_names) {
      // The copy and the upper-casing are timed on purpose of a like comparison: the object names
      // are lower case and the hash only matches exact keys.
      std::string key = n;
      for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
      const auto it = index.find(key);
      // A miss adds 0, which no record uses as its index.
      sum += it == index.end() ? 0 : it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
}

// A facade of 200 parts: stacks of bottom, middle and top strips in a row.
BuildingMesh& facade() {
  static BuildingMesh mesh;
  // The parts are added on the first call only; later calls return the same mesh. After clear()
  // empties it, another call would fill it again.
  if (mesh.part_count() == 0)
    for (int i = 0; i < kParts; ++i) {
      // Integer division puts three parts in each column. 200 parts give 67 columns, and the last
      // one (parts 198 and 199, x = 16896) has no top strip.
      const float x = float(i / 3) * 256;
      const u8 kind = u8(i % 3 + 1);
      // The strips meet without gaps: bottom 0 to 85, middle 85 to 341, top 341 to 426. Part 4,
      // for example, is kind 2 at x = 256, from 85 to 341.
      const float z0 = kind == 1 ? 0 : kind == 2 ? 85 : 341, z1 = kind == 1 ? 85 : kind == 2 ? 341 : 426;
      // Corner order is upper then lower at the left edge, then upper then lower at the right
      // edge.
      const Vector3 corners[4] = {{x, 0, z1}, {x, 0, z0}, {x + 256, 0, z1}, {x + 256, 0, z0}};
      mesh.add_part(corners, kind, 1, 2, kind == 2 ? 3 : 1, "BDM01", 2, 0);
    }
  return mesh;
}

// The triangles the facade builds, as a static model.
const kvtools::Bytes& facade_model() {
  // The lambda runs once, on first use. It builds the facade into a plane and copies the resulting
  // vertices and triangles, so the model follows whatever build_plane produces.
  static const kvtools::Bytes bytes = [] {
    Plane p(1, 0);
    facade().build_plane(p, 1);
    kvtools::ModelDescription d;
    kvtools::ModelMaterial mat;
    const auto* v = p.vertex_records<PlaneVertex1>();
    for (i32 i = 0; i < p.vertex_count; ++i) {
      kvtools::ModelVertex mv;
      // The byte count comes from the destination, so the source position and normal must have the
      // same layout as the model's arrays.
      std::memcpy(mv.position, &v[i].position, sizeof mv.position);
      std::memcpy(mv.normal, &v[i].normal, sizeof mv.normal);
      mv.uv[0] = v[i].u, mv.uv[1] = v[i].v;
      mat.geometry.vertices.push_back(mv);
    }
    for (i32 t = 0; t < p.triangle_count; ++t)
      mat.geometry.triangles.push_back({p.triangles[t * 3], p.triangles[t * 3 + 1], p.triangles[t * 3 + 2]});
    d.materials.push_back(mat);
    d.bounds[3] = 10000;
    return kvtools::write_model(d);
  }();
  return bytes;
}

// The mesh is fetched before the loop, so adding its parts is not timed. Each iteration builds
// into a new Plane, whose construction and destruction are part of the time, as they are in
// load_facade_model.
void build_facade(benchmark::State& state) {
  BuildingMesh& mesh = facade();
  for (auto _ : state) {
    Plane p(1, 0);
    mesh.build_plane(p, 1);
    benchmark::DoNotOptimize(p.vertex_count);
  }
}

void load_facade_model(benchmark::State& state) {
  const kvtools::Bytes& bytes = facade_model();
  for (auto _ : state) {
    Plane p(1, 0);
    FileMem f;
    // The model is read from memory, so no disk access enters the comparison.
    f.open_mem(bytes.data(), u32(bytes.size()));
    // Any result but 1 marks the benchmark as failed instead of letting a refused load pass as a
    // fast one.
    if (p.load_static(f, 0) != 1) state.SkipWithError("refused");
    benchmark::DoNotOptimize(p.vertex_count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext(
      "measures",
      "map item type lookups by name (the game's index of folded names) against a hash, and the "
      "facade build against loading a model of the same triangles (ratios at the end)");
  write_types();
  benchmark::RegisterBenchmark("find/index", find_index)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("find/hashed", find_hashed)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("facade/build", build_facade)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("facade/model", load_facade_model)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  // The reporter's results are looked up by name, so the strings below must match the registered
  // ones exactly.
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ngame time / plain time (above 1: the plain alternative is faster)\n");
  reporter.print_ratio("find of 20,000 names over 500 types (ms)", "find/index", "find/hashed");
  reporter.print_ratio("200-part facade built vs model loaded (us)", "facade/build", "facade/model");
  // Both times must be above zero, which also keeps the division defined when one of the two
  // benchmarks has no result.
  if (const double x = reporter.cpu_times["find/index"], y = reporter.cpu_times["find/hashed"]; x > 0 && y > 0)
    kvbench::report_aim("find / hash lookup of the same names, CPU", x / y, 35.6, true);
  map_item_res.deinit();
  facade().clear();
  fs::remove_all(work_dir);
  benchmark::Shutdown();
  return kvbench::exit_status();
}
