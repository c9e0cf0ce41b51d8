// The furniture tools on a 48 x 48-cell storey with eight rooms and 300
// items of the demo's furniture (a row of table sets among them, platters on
// their tables), shown by the city view over Harbourton: one frame of the
// item placement mode and of the item set placement mode with the pointer
// over free floor (the preview, the storey's checks and the cell marks), in
// CPU time and as a share of a frame at 30 frames a second (aim: under 2 ms
// each); and the riders of a set collected by one walk of the storey's item
// list against a walk of it for each member of the set.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/mouse.h"
#include "app/sys.h"
#include "bench_main.h"
#include "headless_screen.h"
#include "core/screen_mode.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "platform/math/mtk.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "support/demo_city_view.h"
#include "view/city_view.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"
#include "app/interface_texts.h"
#include "mesh/plane.h"

namespace {

constexpr i32 kToolSide = 48, kToolRooms = 8, kToolItems = 300, kSets = 10;
constexpr double kFrameBudgetMs = 1000.0 / 30;
i32 tools_city = 0;
u16 tools_storey = 0;
i32 riders_set = 0;  // the set the rider collections walk, by position

Firm* open_tools_city() {
  tools_city = kvbench::open_demo_city_view(false);
  if (tools_city <= 0) return nullptr;
  for (u16 o : city_array[tools_city]->firms)
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; f && f->get_floor(1)) return f;
  return nullptr;
}

// The restaurant's 48 x 48 storey: walls round it, eight rooms in two rows,
// table sets with a platter on each table in the middle band, and pieces of
// the demo's furniture on alternate cells of the first rows.
Floor& build_tools_storey(Firm& firm) {
  auto* f = new Floor;
  f->init_for_place(kToolSide, kToolSide, nullptr, Floor::ImageKind::flc);
  f->owner_recno = u16(firm.record_no);
  f->floor_kind = Floor::kFloorStorey;
  Matrix4 m;
  firm.storey_matrix(m, 0);
  std::memcpy(f->world_matrix, &m, sizeof m);
  f->floor_texture = f->wall_texture = 1;
  tools_storey = floor_array.add(f);
  f->floor_recno = tools_storey;
  for (i32 r = 0; r < kToolRooms; ++r) {
    const i16 x1 = i16(2 + (r % 4) * 11), y1 = i16(r < 4 ? 2 : 34);
    f->add_room(i16(r % 4 == 3 ? Room::kNoWalls : 2 + r % 2), x1, y1, i16(x1 + 9), i16(y1 + 10));
  }
  const i16 table4 = item_set_res.search("TABLE4"), platter = item_res.search_item("PLATTER1");
  for (i32 s = 0; s < kSets; ++s) {
    const i16 x = i16(9 + (s % 5) * 7), y = i16(s < 5 ? 16 : 27);
    const i32 made = f->create_item_set(table4, 0, x, y, false, true);
    if (const ItemSet* set = item_set_array[made])
      for (i32 k = 1; k <= set->item_count; ++k)
        if (Item* it = item_array[set->get_item_recno(k)]; it && it->as_set_head())
          f->create_item(platter, 0, it->x1, it->y1, false, true);
  }
  riders_set = f->extra_list_count();
  std::vector<i16> ids;
  for (i32 id = 1; id <= item_res.count(); ++id) {
    ItemInfo& info = item_res[id];
    const u8 placement = item_res.get_item_type(info.type).placement;
    // Chairs packed on alternate cells would leave no way to sit on them,
    // which the storey holds against every piece placed anywhere.
    if (info.get_model() && placement == 'G' && info.width <= 2 && info.depth <= 2 && info.item_class != 3 &&
        info.item_class != 6 && info.item_class != 9 && info.item_class != 11 && info.item_class != 17)
      ids.push_back(i16(id));
  }
  for (i32 y = 1; y < kToolSide - 1 && f->item_count() < kToolItems; ++y)
    for (i32 x = 1 + y % 2; x < kToolSide - 1 && f->item_count() < kToolItems; x += 2)
      if (!ids.empty() && (y < 14 || y > 44) && !f->get_item2_at(x, y, Floor::kFilterAll))
        f->create_item(ids[size_t(f->item_count()) % ids.size()], 0, i16(x), i16(y), false, true);
  city_view.enter_firm_floor(firm.record_no, 1);
  city_view.storey = i16(tools_storey);
  city_view.build_interior_sectors();
  return *f;
}

// The camera straight above the storey, the pointer over its cell (x, y).
void point_at_cell(const Floor& f, i32 x, i32 y) {
  Matrix4 m;
  std::memcpy(&m, f.world_matrix, sizeof m);
  D3DVECTOR centre{float(kToolSide) * 8, float(kToolSide) * 8, 0};
  point_transform(centre, m);
  Camera3D c = city_view.installed_camera();
  c.x = centre.x, c.y = centre.y, c.z = centre.z;
  c.h_dir = 0, c.v_dir = 1.5f, c.dist = 1200;
  world_view3d.set_camera(&c);
  D3DVECTOR p{float(x) * 16 + 8, float(y) * 16 + 8, 0};
  point_transform(p, m);
  i32 vx = 0, vy = 0;
  world_view3d.project_point(p, &vx, &vy, nullptr);
  world_view3d.viewport_to_screen(vx, vy, &mouse.x, &mouse.y);
}

struct FreeSpot {
  i32 x = 0, y = 0;
};

// One frame of a tool's handler as the input step runs it, the marks of the
// last frame dropped first as the drawing drops them.
template <typename Handler>
void tool_frame(benchmark::State& state, Handler handler) {
  Scene* scene = city_view.get_scene();
  for (auto _ : state) {
    if (scene && scene->overlay_plane) scene->overlay_plane->clear_geometry();
    city_view.info_enabled = 1;
    benchmark::DoNotOptimize(handler());
    city_view.info_enabled = 0;
  }
}

// The first cell of the band between the rows of sets where the storey
// takes the chair, or the table set; the band's first cell when none.
FreeSpot free_spot_for(const Floor& f, bool set) {
  Floor& storey = const_cast<Floor&>(f);
  for (i32 y = 21; y <= 28; ++y)
    for (i32 x = 2; x < kToolSide - 4; ++x)
      if (set ? storey.can_place_item_set(item_set_res.search("TABLE4"), 0, i16(x), i16(y))
              : storey.can_place_item(item_res.search_item("CHAIR1"), 0, i16(x), i16(y)))
        return {x, y};
  return {2, 21};
}
FreeSpot item_spot, set_spot;

void place_item_frame(benchmark::State& state) {
  point_at_cell(*floor_array[tools_storey], item_spot.x, item_spot.y);
  city_view.item_record = item_res.search_item("CHAIR1");
  city_view.set_view_mode(ViewMode(ViewMode::kPlaceItem));
  tool_frame(state, [] { return city_view.mode_place_item(); });
  city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
}

void place_set_frame(benchmark::State& state) {
  point_at_cell(*floor_array[tools_storey], set_spot.x, set_spot.y);
  city_view.item_set_record = item_set_res.search("TABLE4");
  city_view.set_view_mode(ViewMode(ViewMode::kPlaceItemSet));
  tool_frame(state, [] { return city_view.mode_place_item_set(); });
  city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
}

void set_riders(benchmark::State& state) {
  std::vector<Item*> out;
  for (auto _ : state) benchmark::DoNotOptimize(city_view.collect_set_riders(0, riders_set, out));
}

// The plain way: the storey's whole item list walked again for each member
// of the set, taking the loose items that rest on that member.
void set_riders_per_member(benchmark::State& state) {
  const Floor& f = *floor_array[tools_storey];
  const ItemSet& set = *item_set_array[f.get_item_set(riders_set)];
  std::vector<Item*> out;
  for (auto _ : state) {
    out.clear();
    for (i32 k = 1; k <= set.item_count; ++k) {
      Item* member = item_array[set.get_item_recno(k)];
      if (!member) continue;
      ItemInfo& base = item_res[member->item_id];
      for (i32 i = f.item_count(); i >= 1; --i) {
        Item* it = f.get_item2(i);
        if (!it || it->item_set || it->as_tableware() || item_res.get_type_of_item(it->item_id).placement != 'O')
          continue;
        if (item_res[it->item_id].fits_on(it->direction, it->x1, it->y1, it->x2, it->y2, base, member->direction,
                                          member->x1, member->y1, member->x2, member->y2) != ItemInfo::kNoSupport)
          out.push_back(it);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "a 48 x 48-cell storey with 8 rooms and 300 items: one frame of the item placement and "
                              "the set placement modes (aim: under 2 ms), and a set's riders by one walk of the item "
                              "list against a walk per member of the set");
  Firm* firm = start_headless_screen(1024, 768, kDefaultScreenMode) ? open_tools_city() : nullptr;
  if (!firm) {
    std::printf("no device or no demo city: nothing measured\n");
    return 0;
  }
  if (Group* company = firm->player_group()) company->cash = 1e9f;
  txt_inter.load_inter();
  Floor& f = build_tools_storey(*firm);
  item_spot = free_spot_for(f, false);
  set_spot = free_spot_for(f, true);
  std::printf("storey: %d items, %d sets, %d rooms\n", f.item_count(), f.extra_list_count(), f.room_count());
  // What a frame of each mode ends on: its checks' last word.
  for (const auto& [m, record] : {std::pair{ViewMode::kPlaceItem, 0}, std::pair{ViewMode::kPlaceItemSet, 1}}) {
    const FreeSpot at = record ? set_spot : item_spot;
    point_at_cell(f, at.x, at.y);
    city_view.item_record = item_res.search_item("CHAIR1");
    city_view.item_set_record = item_set_res.search("TABLE4");
    city_view.set_view_mode(ViewMode(m));
    city_view.info_enabled = 1;
    record ? city_view.mode_place_item_set() : city_view.mode_place_item();
    city_view.info_enabled = 0;
    std::printf("  mode %d at (%d, %d): \"%s\"\n", m, record ? city_view.set_x : city_view.item_x,
                record ? city_view.set_y : city_view.item_y, city_view.hint_text.c_str());
    city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
  }
  std::vector<Item*> riders;
  std::printf("  riders of the last set: %d\n", city_view.collect_set_riders(0, riders_set, riders));

  benchmark::RegisterBenchmark("tools/place_item_frame", place_item_frame)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("tools/place_set_frame", place_set_frame)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("tools/set_riders", set_riders)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("tools/set_riders_per_member", set_riders_per_member)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"tools/place_item_frame", "tools/place_set_frame"}) {
    const double ms = reporter.cpu_times[name] / 1000.0;
    if (ms > 0)
      std::printf("  %-32s %8.3f ms CPU a frame, %5.2f%% of a frame at 30 a second (aim: under 2 ms)\n", name, ms,
                  100.0 * ms / kFrameBudgetMs);
  }
  reporter.print_ratio("set riders: a walk per member / one walk", "tools/set_riders_per_member", "tools/set_riders",
                       2);
  std::fflush(stdout);
  city_view.refresh(1 | 8);
  city_view.storey = 0;
  for (i32 i = f.extra_list_count(); i >= 1; --i) f.remove_item_set_at(i, false, true);
  for (i32 i = f.item_count(); i >= 1; --i) f.remove_item(i, false, true);
  for (i32 i = f.room_count(); i >= 1; --i) f.del_room(i);
  floor_array.del(tools_storey);
  kvbench::close_demo_city_view(false);
  txt_inter.deinit();
  benchmark::Shutdown();
  return 0;
}
