// Inside a storey on the headless software renderer at 1024 x 768: a
// 48 x 48-cell storey with eight rooms, 300 items and 100 guests of the demo
// models, shown by the city view over Harbourton. Measured: the pre-render
// of its items and units (frames a second by CPU time), the item update
// once placed against placing every item every frame, the build of the
// storey's floor and wall meshes (aim: under 20 ms), and the triangles of
// the wall runs and merged tops against one quad per wall face and cell.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/sys.h"
#include "app/vga_buf.h"
#include "bench_main.h"
#include "headless_screen.h"
#include "core/game_set.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "gfx/model_dir.h"
#include "gfx/sys3d.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_manager.h"
#include "gfx/video_config.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "platform/math/mtk.h"
#include "scene/frame_passes.h"
#include "scene/gfx_scene_link.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "support/data_tables.h"
#include "support/demo_city_tables.h"
#include "support/demo_city_view.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"
#include "world/traffic/car_array.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

constexpr u32 kStoreyFrameMs = 16;
constexpr i32 kSide = 48, kRooms = 8, kItems = 300, kUnits = 100;
i32 storey_city = 0;
u16 storey_recno = 0;

// Harbourton shown by the city view, and the first restaurant the view
// looks into.
Firm* open_storey_city() {
  storey_city = kvbench::open_demo_city_view(true);
  if (storey_city <= 0) return nullptr;
  for (u16 o : city_array[storey_city]->firms)
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; f && f->get_floor(1)) return f;
  return nullptr;
}

// The storey: walls round it, eight rooms (two without walls) in two rows,
// items of the demo's furniture on free cells, guests in the open.
Floor& build_storey(Firm& firm) {
  auto* f = new Floor;
  f->init_for_place(kSide, kSide, nullptr, Floor::ImageKind::flc);
  f->floor_texture = f->wall_texture = 1;
  storey_recno = floor_array.add(f);
  for (i32 r = 0; r < kRooms; ++r) {
    const i16 x1 = i16(2 + (r % 4) * 11), y1 = i16(r < 4 ? 2 : 30);
    const u16 room = f->add_room(i16(r % 4 == 3 ? Room::kNoWalls : 1 + r % 3), x1, y1, i16(x1 + 9), i16(y1 + 12));
    room_array[room]->floor_texture = 3, room_array[room]->wall_texture = 2;
  }
  std::vector<i16> ids;
  for (i32 id = 1; id <= item_res.count(); ++id) {
    ItemInfo& info = item_res[id];
    const u8 placement = item_res.get_item_type(info.type).placement;
    if (info.get_model() && (placement == 'G' || placement == 'C') && info.width <= 2 && info.depth <= 2 &&
        info.item_class != 6 && info.item_class != 9 && info.item_class != 11 && info.item_class != 17)
      ids.push_back(i16(id));
  }
  i32 made = 0;
  for (i32 y = 1; y < kSide - 1 && made < kItems; ++y)
    for (i32 x = 1 + y % 2; x < kSide - 1 && made < kItems; x += 2)
      if (!ids.empty() && f->create_item(ids[size_t(made) % ids.size()], 0, i16(x), i16(y), false, true)) ++made;
  const u16 person = u16(model_res.search_class("CUST_M_ADULT"));
  for (i32 k = 0; k < kUnits; ++k) {
    const u16 r = f->create_unit(kUnitCustomer, 2 + (k % 20) * 2, 16 + (k / 20) * 2, nullptr, 0, 0, 0);
    if (Unit* u = r ? unit_array[r] : nullptr) {
      u->f.look = UnitLook{};
      u->f.look.model_class = person;
      u->choose_look();
      u->choose_anim_set();
    }
  }
  city_view.enter_firm_floor(firm.record_no, 1);
  city_view.storey = i16(storey_recno);
  city_view.build_interior_sectors();
  return *f;
}

void advance_storey_frame() {
  sys.last_ms += kStoreyFrameMs;
  sys.elapsed_ms = kStoreyFrameMs;
  sys.game_ms += kStoreyFrameMs;
  ++sys.draw_count;
}

void storey_pre_render(benchmark::State& state) {
  for (auto _ : state) {
    advance_storey_frame();
    city_view.pre_render_item();
    city_view.pre_render_unit();
  }
}

void items_placed_once(benchmark::State& state) {
  Floor& f = *floor_array[storey_recno];
  for (auto _ : state) {
    advance_storey_frame();
    for (i32 i = f.item_count(); i >= 1; --i)
      if (Item* it = f.get_item2(i)) city_view.update_item_actor(*it);
  }
}

// The plain way: every item placed again in every frame.
void items_placed_every_frame(benchmark::State& state) {
  Floor& f = *floor_array[storey_recno];
  for (auto _ : state) {
    advance_storey_frame();
    for (i32 i = f.item_count(); i >= 1; --i)
      if (Item* it = f.get_item2(i)) {
        if (Actor* a = it->actor ? view_actor_list[it->actor] : nullptr) a->placed_state = 0;
        city_view.update_item_actor(*it);
      }
  }
}

// Above the storey's middle, tilted, the ground around the building in
// view; the other runs keep the view's own camera (items out of view: their
// pre-render alone, never drawn, would pile up their shadows).
struct StoreyCamera {
  Camera3D was;
  StoreyCamera() {
    world_view3d.get_camera(&was);
    const Floor& f = *floor_array[storey_recno];
    Matrix4 m;
    std::memcpy(&m, f.world_matrix, sizeof m);
    D3DVECTOR at{float(f.width()) * 8, float(f.height()) * 8, 0};
    point_transform(at, m);
    Camera3D c;
    c.x = at.x, c.y = at.y, c.z = at.z;
    c.h_dir = 0.7f, c.v_dir = 1.4f, c.dist = 1600;
    world_view3d.set_camera(&c);
  }
  // The visible flags the frames set stay until a frame clears them: the
  // other runs start with none.
  ~StoreyCamera() {
    world_view3d.set_camera(&was);
    for (i32 slot = 1; slot <= view_actor_list.size(); ++slot)
      if (Actor* a = view_actor_list[slot]) a->visible = 0;
  }
};

// The storey's frame as the city view draws it, looking down on the
// storey with the ground around the building in view: in the plain order
// (the ground filled under the building and drawn over) and with the
// storey's meshes first. The storey stands by the map's corner, so the
// late sky is drawn in both.
void storey_frame(benchmark::State& state, u8 interior_first) {
  StoreyCamera camera;
  city_view.interior_first = interior_first;
  for (auto _ : state) {
    advance_storey_frame();
    city_view.render_ordered();
    city_view.render();
    plat::gfx_finish(sys3d.device);
  }
  city_view.interior_first = 1;
}

// The ground's fragments of one frame (the storey's meshes are filed with
// the ground's).
double storey_frame_ground(u8 interior_first) {
  StoreyCamera camera;
  city_view.interior_first = interior_first;
  plat::GfxPassMeter& meter = plat::gfx_pass_meter();
  meter.clear();
  meter.start(sys3d.device);
  advance_storey_frame();
  city_view.render_ordered();
  city_view.render();
  meter.stop();
  city_view.interior_first = 1;
  return double(meter.figures(int(FramePass::terrain)).samples);
}

void storey_meshes(benchmark::State& state) {
  for (auto _ : state) {
    city_view.refresh(1);
    city_view.build_interior_meshes();
  }
}

// The triangles of the storey's wall runs and of its merged tops, and what
// the same walls make as one quad per wall face and per wall-top cell.
struct WallCounts {
  i64 runs = 0, tops = 0, faces = 0, top_cells = 0;
};

WallCounts count_wall_triangles(const Floor& f) {
  WallCounts n;
  // The floor materials come first; the walls' two (and the storey's tops)
  // last.
  auto walls = [&](const Plane* p, bool storey) {
    if (!p) return;
    const i32 tops = storey ? p->material_count - 1 : p->material_count;
    for (i32 t = 0; t < p->triangle_count; ++t) {
      const i32 m = p->triangle_materials[t];
      if (m == tops)
        ++n.tops;
      else if (m >= p->material_count - (storey ? 3 : 2))
        ++n.runs;
    }
  };
  walls(static_cast<SceneSector*>(f.light_sectors[0])->main_plane, true);
  for (auto& [room, sector] : city_view.room_sectors) walls(sector ? sector->main_plane : nullptr, false);
  for (i32 y = 0; y < f.height(); ++y)
    for (i32 x = 0; x < f.width(); ++x) {
      for (i32 d : {0, 2, 4, 6}) n.faces += CityView::wall_face_kind(f, x, y, d) > 0 ? 2 : 0;
      const u8 code = f.cell_code(x, y);
      if ((code >= 4 && code <= 10) || code == 12) n.top_cells += 2;
    }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "a 48 x 48-cell storey with 8 rooms, 300 items and 100 guests at 1024 x 768: the "
                              "pre-render of its items and units, items placed once against every frame, the build "
                              "of its meshes, and the triangles of its wall runs and tops against a quad a face");
  Firm* firm = start_headless_screen(1024, 768, kDefaultScreenMode) ? open_storey_city() : nullptr;
  if (!firm) {
    std::printf("no device or no demo city: nothing measured\n");
    return 0;
  }
  Floor& f = build_storey(*firm);
  city_view.wall_mode = 2;
  // The game's world view draws the sky after the opaque pass.
  world_view3d.sky_last = 1;
  sys.speed = 1;
  for (int i = 0; i < 3; ++i) {
    advance_storey_frame();
    city_view.pre_render_item();
    city_view.pre_render_unit();
  }
  city_view.refresh(1);
  city_view.build_interior_meshes();
  const WallCounts walls = count_wall_triangles(f);
  std::printf("storey: %d items, %d units, %d rooms\n", f.item_count(), f.unit_count(), f.room_count());
  // The frames measure what they say: the storey first rejects ground.
  const double plain_ground = storey_frame_ground(0), first_ground = storey_frame_ground(1);
  std::printf("storey frame: ground and storey fragments %.0f plain, %.0f with the storey first\n", plain_ground,
              first_ground);
  kvbench::expect_setup("ground fragments the storey first saves", plain_ground - first_ground, 0.1 * plain_ground);

  benchmark::RegisterBenchmark("storey/pre_render_items_units", storey_pre_render)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("storey/items_placed_once", items_placed_once)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("storey/items_placed_every_frame", items_placed_every_frame)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("storey/build_meshes", storey_meshes)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("storey/frame_plain", storey_frame, u8(0))
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kvbench::min_time(2.0));
  benchmark::RegisterBenchmark("storey/frame_storey_first", storey_frame, u8(1))
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kvbench::min_time(2.0));
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double pre_ms = reporter.cpu_times["storey/pre_render_items_units"];
  if (pre_ms > 0) std::printf("\npre-render: %.3f ms CPU, %.0f frames a second\n", pre_ms, 1000.0 / pre_ms);
  reporter.print_ratio("items placed every frame / once (us)", "storey/items_placed_every_frame",
                       "storey/items_placed_once", 2);
  const double mesh_ms = reporter.times["storey/build_meshes"];
  if (mesh_ms > 0) std::printf("  mesh build: %.3f ms (aim: under 20 ms)\n", mesh_ms);
  auto ratio = [](const char* what, i64 a, i64 b) {
    if (b > 0)
      std::printf("  %-48s %10lld / %10lld = %.3f\n", what, static_cast<long long>(a), static_cast<long long>(b),
                  double(a) / double(b));
  };
  // The frame runs carry their minimum time in the name.
  auto cpu_of = [&](const std::string& prefix) {
    for (const auto& [run, ms] : reporter.cpu_times)
      if (run.rfind(prefix, 0) == 0) return ms;
    return 0.0;
  };
  const double plain_ms = cpu_of("storey/frame_plain/"), first_ms = cpu_of("storey/frame_storey_first/");
  if (plain_ms > 0 && first_ms > 0)
    std::printf("  %-48s %10.3f / %10.3f = %.3f\n", "storey frame, storey first / plain (CPU ms)", first_ms, plain_ms,
                first_ms / plain_ms);
  ratio("wall runs and tops / a quad a face and cell", walls.runs + walls.tops, walls.faces + walls.top_cells);
  ratio("wall runs (five bands) / a quad a face", walls.runs, walls.faces);
  ratio("wall runs / five bands a face", walls.runs, walls.faces * 5);
  ratio("merged tops / a quad a cell", walls.tops, walls.top_cells);
  std::fflush(stdout);
  for (i32 i = f.unit_count(); i >= 1; --i) f.del_unit(i);
  city_view.refresh(1 | 8);
  city_view.storey = 0;
  for (i32 i = f.item_count(); i >= 1; --i) f.remove_item(i, false, true);
  for (i32 i = f.room_count(); i >= 1; --i) f.del_room(i);
  floor_array.del(storey_recno);
  unit_array.clear();
  kvbench::close_demo_city_view(true);
  benchmark::Shutdown();
  return kvbench::exit_status();
}
