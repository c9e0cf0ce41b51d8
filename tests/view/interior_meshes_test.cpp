// The floor and wall meshes of small storeys the tests draw cell by cell,
// shown by the city view over Harbourton: the floor grid by cell code, room
// floors with the open room's inset and border, wall runs with the outside
// faces' alternation and a window's opening, wall modes, reflections.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "game/tables/item_res.h"
#include "game/tables/texture_table.h"
#include "gfx/dynamic_texture.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/scene_sector.h"
#include "view/view_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"

namespace {

using viewtest::CityViewSuite;

class InteriorMeshesTest : public CityViewSuite {
 protected:
  InteriorMeshesTest() : CityViewSuite("interior_meshes") {}
  void SetUp() override {
    CityViewSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    city_view.set_city(record);
    saved_quality_ = game_config.water_quality;
    game_config.water_quality = 0;
    city_view.wall_mode = 0;
  }
  void TearDown() override {
    if (entered() && recno_) {
      city_view.refresh(1 | 8);
      Floor* f = floor_array[recno_];
      for (i32 i = f->room_count(); i >= 1; --i) f->del_room(i);
      for (i32 i = f->item_count(); i >= 1; --i) f->remove_item(i, false, true);
      floor_array.del(recno_);
      city_view.storey = 0;
      game_config.water_quality = saved_quality_;
    }
    CityViewSuite::TearDown();
  }
  // A storey drawn by rows of hexadecimal cell codes, shown by the view,
  // with the first floor and wall textures.
  Floor& make_storey(const std::vector<std::string>& rows, i16 number = 1) {
    auto* f = new Floor;
    f->init_for_place(i16(rows[0].size()), i16(rows.size()), nullptr, Floor::ImageKind::flc);
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x) {
        const u8 code = u8(std::stoi(std::string(1, rows[y][x]), nullptr, 16));
        f->grid.at(i32(x), i32(y))[0] = code;
      }
    f->floor_no = number;
    f->floor_texture = f->wall_texture = 1;
    recno_ = floor_array.add(f);
    city_view.storey = i16(recno_);
    return *f;
  }
  Floor& plain(i32 w, i32 h) { return make_storey(std::vector<std::string>(size_t(h), std::string(size_t(w), '1'))); }
  u16 room(Floor& f, i16 kind, i16 x1, i16 y1, i16 x2, i16 y2) {
    const u16 r = f.add_room(kind, x1, y1, x2, y2);
    room_array[r]->floor_texture = 3;
    room_array[r]->wall_texture = 2;
    return r;
  }
  void build() {
    city_view.refresh(1);
    city_view.build_interior_sectors();
    city_view.build_interior_meshes();
  }
  static Plane* plane_of(SceneSector* s) { return s ? s->main_plane : nullptr; }
  Plane* storey_plane() { return plane_of(static_cast<SceneSector*>(floor_array[recno_]->light_sectors[0])); }
  Plane* room_plane(u16 r) {
    auto it = city_view.room_sectors.find(r);
    return it == city_view.room_sectors.end() ? nullptr : plane_of(it->second);
  }
  static i32 triangles_of(const Plane& p, i32 material) {
    return i32(std::count(p.triangle_materials, p.triangle_materials + p.triangle_count, u16(material)));
  }
  static const PlaneVertex1& vertex(Plane& p, i32 triangle, i32 corner) {
    return p.vertex_records<PlaneVertex1>()[p.triangles[triangle * 3 + corner]];
  }
  // The columns (by their centres) the material's triangles cover, and the
  // heights of those over the columns below `below_column`.
  static void covered(Plane& p, i32 material, std::set<i32>& columns, std::set<i32>& heights, i32 below_column = 1000) {
    for (i32 t = 0; t < p.triangle_count; ++t) {
      if (p.triangle_materials[t] != material) continue;
      float cx = 0;
      for (i32 c = 0; c < 3; ++c) cx += vertex(p, t, c).position.x / 3;
      columns.insert(i32(cx / 16));
      if (i32(cx / 16) < below_column)
        for (i32 c = 0; c < 3; ++c) heights.insert(i32(vertex(p, t, c).position.z));
    }
  }

  u16 recno_ = 0;

 private:
  u8 saved_quality_ = 0;
};

TEST_F(InteriorMeshesTest, TheFloorGridByCellCode) {
  Floor& f = make_storey(
      {"1111111111", "1111111111", "1108b11111", "1111111111", "1111111111", "1111111111", "1111111111", "1111111111"});
  build();
  Plane* p = storey_plane();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->vertex_count, 99);
  // Codes 0 and 8 have no floor; code 11 has it on the ground storey only.
  auto has_cell = [&](i32 col, i32 row) {
    for (i32 t = 0; t < p->triangle_count; ++t)
      if (p->triangles[t * 3] == col + row * 11 && p->triangles[t * 3 + 2] == col + row * 11 + 11) return true;
    return false;
  };
  struct Case {
    i32 col;
    bool on_ground, above;
  };
  const Case cells[] = {{2, false, false}, {3, false, false}, {4, true, false}, {5, true, true}};
  for (const Case& c : cells) EXPECT_EQ(has_cell(c.col, 2), c.on_ground) << c.col;
  EXPECT_EQ(p->triangle_count, 2 * 78);
  f.floor_no = 2;
  build();
  p = storey_plane();
  for (const Case& c : cells) EXPECT_EQ(has_cell(c.col, 2), c.above) << c.col;
  EXPECT_EQ(p->triangle_count, 2 * 77);
}

TEST_F(InteriorMeshesTest, RoomFloorsTheOpenRoomsInsetAndBorderAndRoomsPastTheEdge) {
  Floor& f = plain(12, 8);
  const u16 narrow = room(f, 1, 1, 1, 3, 6);  // three wide: one column inside
  const u16 open = room(f, Room::kNoWalls, 5, 1, 9, 6);
  const u16 past = room(f, 2, 9, 5, 15, 9);  // beyond the grid's edge
  room_array[narrow]->floor_texture = 99;    // no such record: the storey's
  build();
  Plane* s = storey_plane();
  Plane* r = room_plane(narrow);
  ASSERT_TRUE(s && r && room_plane(past));
  EXPECT_EQ(room_plane(open), nullptr);  // no walls, no sector of its own
  ASSERT_EQ(r->material_count, 1);
  EXPECT_EQ(r->triangle_count, 2 * 1 * 4);
  EXPECT_EQ(r->vertex_count, 2 * 5);
  EXPECT_EQ(r->materials[0].textures[0], s->materials[0].textures[0]);
  for (i32 v = 0; v < r->vertex_count; ++v) {
    const float x = r->vertex_records<PlaneVertex1>()[v].position.x;
    EXPECT_TRUE(x == 32 || x == 48) << x;
  }
  // The open room's floor and border lie in the storey's mesh: the grid's
  // material, the floor inset by 0.2 cell, the border of four strips.
  ASSERT_EQ(s->material_count, 3);
  EXPECT_EQ(triangles_of(*s, 1), 2 * 3 * 4);
  float lo = 1e9f, hi = -1e9f;
  for (i32 t = 0; t < s->triangle_count; ++t)
    if (s->triangle_materials[t] == 1)
      for (i32 c = 0; c < 3; ++c)
        lo = std::min(lo, vertex(*s, t, c).position.x), hi = std::max(hi, vertex(*s, t, c).position.x);
  EXPECT_FLOAT_EQ(lo, 6 * 16 + 3.2f);
  EXPECT_FLOAT_EQ(hi, 9 * 16 - 3.2f);
  EXPECT_EQ(triangles_of(*s, 2), 2 * (2 * 3 + 2 * 4));
  EXPECT_EQ(s->materials[2].pass, 2u);
  EXPECT_EQ(s->materials[2].diffuse, ColorRGBA(128, 128, 128, 255));
  // Cells inside rooms are not the storey's floor.
  EXPECT_EQ(triangles_of(*s, 0), 2 * (96 - 4 - 12 - 4));
  // The room past the edge keeps to the grid.
  Plane& far = *room_plane(past);
  for (i32 v = 0; v < far.vertex_count; ++v) {
    EXPECT_LE(far.vertex_records<PlaneVertex1>()[v].position.x, 12 * 16);
    EXPECT_LE(far.vertex_records<PlaneVertex1>()[v].position.y, 8 * 16);
  }
}

TEST_F(InteriorMeshesTest, WallRunsOutsideFacesAndAWindowsOpeningByWallMode) {
  Floor& f = make_storey(
      {"1111111111", "1111111111", "1111111111", "1111111111", "1111111111", "1111111111", "1111111111", "4444444444"});
  build();
  ASSERT_EQ(storey_plane()->material_count, 1);  // no walls in wall mode 0

  city_view.wall_mode = 2;
  build();
  Plane* p = storey_plane();
  ASSERT_EQ(p->material_count, 4);  // floor, wall, its outside face, tops
  const char* plain_name = wall_texture_res[1].name;
  EXPECT_STRCASEEQ(p->materials[1].textures[0]->name, plain_name);
  EXPECT_STRCASEEQ(p->materials[2].textures[0]->name, TextureTable::small_name(plain_name));
  // Facing the storey from the bottom row: the outside face on columns
  // 0-1, 4-5 and 8-9 (runs reaching the edge included), the wall between.
  std::set<i32> outside, inside, heights;
  covered(*p, 2, outside, heights);
  covered(*p, 1, inside, heights);
  EXPECT_EQ(outside, (std::set<i32>{0, 1, 4, 5, 8, 9}));
  EXPECT_EQ(inside, (std::set<i32>{2, 3, 6, 7}));
  EXPECT_EQ(triangles_of(*p, 1) + triangles_of(*p, 2), 5 * 10);
  EXPECT_EQ(triangles_of(*p, 3), 2);  // one row of tops, one rectangle

  // A window over code-7 cells: the wall above and below its opening.
  const i32 window = item_res.search_item("WINDOW1");
  ASSERT_GT(window, 0);
  ASSERT_EQ(item_res[window].mount_height, 60);
  ASSERT_EQ(item_res[window].top_height, 80);
  f.grid.at(2, 7)[0] = f.grid.at(3, 7)[0] = 7;
  ASSERT_GT(f.create_item(i16(window), 0, 2, 7, false, true), 0);
  build();
  p = storey_plane();
  std::set<i32> columns, window_heights;
  covered(*p, 1, columns, window_heights, 4);
  EXPECT_EQ(window_heights, (std::set<i32>{0, 60, 140, 160}));
  EXPECT_EQ(triangles_of(*p, 1), 4 + 10);  // the window's two pieces, columns 6-7
}

TEST_F(InteriorMeshesTest, FloorReflectionsByLevelAndTextureRecord) {
  i16& price = floor_texture_res[3].price;
  const i16 saved_price = price;
  price = 0;
  struct Case {
    u8 level;
    i16 texture;
    float strength;
    u32 side;
  };
  const Case cases[] = {{0, 1, 0, 0}, {1, 1, 0.4f, 256}, {3, 2, 0.6f, 1024}, {2, 3, 0, 0}, {2, 99, 0.1f, 512}};
  Floor& f = plain(6, 6);
  for (const Case& c : cases) {
    game_config.water_quality = c.level;
    f.floor_texture = c.texture;
    build();
    Plane& p = *storey_plane();
    const PlaneMaterial& m = p.materials[0];
    EXPECT_FLOAT_EQ(m.reflection_level, c.strength) << int(c.level) << "/" << c.texture;
    if (c.side == 0) {
      EXPECT_EQ(m.textures[1], nullptr);
      EXPECT_EQ(f.storey_texture, nullptr);
      EXPECT_EQ(p.in_sector, 0);
      continue;
    }
    ASSERT_NE(f.storey_texture, nullptr);
    EXPECT_EQ(m.textures[1], f.storey_texture);
    EXPECT_EQ(static_cast<DynamicTexture*>(f.storey_texture)->width, c.side);
    EXPECT_EQ(m.reflection_color.a, u8(c.strength * 255));
    EXPECT_EQ(m.shade_mode, 54u);
    EXPECT_EQ(p.material_tags[0], 1);
    EXPECT_EQ(p.in_sector, 1);  // listed for the view's reflection pass
  }
  price = saved_price;
}

}  // namespace
