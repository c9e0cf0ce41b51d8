#pragma once
// Storeys from text plans for the placement, room and move checks: the
// status messages they show, restaurants of several plain storeys and ITEM
// records patched for one test.
#include <filesystem>
#include <string>
#include <vector>

#include "app/interface_texts.h"
#include "core/view_focus.h"
#include "lib/storey_plan.h"
#include "lib/txr_writer.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/floor_array.h"

namespace firmtest {

class StoreyTest : public DiningTest {
 protected:
  using Cell = StoreyGrid::CellCode;
  static constexpr float kModelHeight = 4;

  struct Shown {
    std::string text;
    i32 kind;
  };

  void SetUp() override {
    DiningTest::SetUp();
    const auto source = std::filesystem::path(kvtest::source_dir()) / "content/RESOURCE/T_INTER.TXR";
    std::filesystem::create_directories("RESOURCE");
    kvtest::write_file("RESOURCE/T_INTER.TXR", kvtools::txr_from_source(kvtools::read_text_file(source)));
    txt_inter.load_inter();
    views.on_show_status_message = [this](const char* text, i32 kind) { shown.push_back({text ? text : "", kind}); };
    // Every model stands 4 units high without being loaded.
    for (i32 id = 1; id <= item_res.count(); ++id) {
      ItemInfo& info = item_res[id];
      if (info.bounds_computed) continue;
      info.bounds_computed = 1, info.lowest = 0, info.highest = kModelHeight;
      measured_.push_back(i16(id));
    }
  }
  void TearDown() override {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) copy_info(item_res[it->id], it->info);
    saved_.clear();
    for (i16 id : measured_) item_res[id].bounds_computed = 0;
    measured_.clear();
    txt_inter.deinit();
    reset_view_focus();
    DiningTest::TearDown();
  }

  // A place storey from a plan (see lib/storey_plan.h).
  static Floor& plan_floor(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& r : rows) text += r + "\n";
    const kvtools::StoreyPlan plan = kvtools::parse_storey_plan(text, "test", false);
    auto* f = new Floor;
    f->init_for_place(i16(plan.width), i16(plan.height), plan.frames[0].data(), Floor::ImageKind::flc);
    floor_array.add(f);
    return *f;
  }
  // w x h cells: walls round open floor.
  static Floor& open_floor(i32 w = 24, i32 h = 20) {
    std::vector<std::string> rows;
    for (i32 y = 0; y < h; ++y) {
      std::string row;
      for (i32 x = 0; x < w; ++x) row += x == 0 || y == 0 || x == w - 1 || y == h - 1 ? '#' : '.';
      rows.push_back(row);
    }
    return plan_floor(rows);
  }

  // A player restaurant whose storeys are open w x h rectangles, no door.
  Firm& plain_firm(i32 storeys, i16 w = 30, i16 h = 24) {
    Floor& ground = firm_floor();
    Firm& firm = *ground.get_firm();
    for (i32 i = firm.get_floor_count(); i >= 1; --i) floor_array.del(firm.get_floor_recno(i));
    firm.storey_list.clear(0);
    firm.door_item = 0;
    for (i32 n = 1; n <= storeys; ++n) {
      Floor* f = &ground;
      if (n > 1) {
        f = new Floor;
        floor_array.add(f);
      }
      f->init_for_place(w, h, nullptr, Floor::ImageKind::flc);
      f->owner_recno = firm.record_no;
      f->floor_kind = Floor::kFloorStorey;
      f->floor_no = i16(n);
      f->set_cells(0, 0, i16(w - 1), i16(h - 1), Cell::OPEN);
      firm.storey_list.add(&f->floor_recno);
    }
    return firm;
  }

  static void show_storey(const Floor& f) {
    ViewFocus focus;
    focus.view_mode = ViewFocus::kCityView;
    focus.storey = f.floor_recno;
    set_view_focus(focus);
  }

  // The ITEM record of that name, put back after the test.
  ItemInfo& patch(const char* name) {
    const i16 id = id_of(name);
    ItemInfo& info = item_res[id];
    Saved s{id, {}};
    copy_info(s.info, info);
    saved_.push_back(std::move(s));
    return info;
  }

  // A one-cell wall opening record (class 6), made once.
  static i16 opening_record() {
    if (const i16 id = item_res.search_item("TEST_OPENING")) return id;
    return i16(item_res.add_item_record(6, item_res.search_item_type("WALLDOOR"), "TEST_OPENING", 1, 1, ""));
  }

  // The last message shown and its kind.
  std::string last_text() const { return shown.empty() ? "" : shown.back().text; }
  i32 last_kind() const { return shown.empty() ? 0 : shown.back().kind; }

  std::vector<Shown> shown;

 private:
  struct Saved {
    i16 id;
    ItemInfo info;
  };
  static void copy_info(ItemInfo& to, const ItemInfo& from) {
    to.item_class = from.item_class, to.type = from.type, to.id = from.id;
    to.width = from.width, to.depth = from.depth;
    to.top_height = from.top_height, to.mount_height = from.mount_height;
    to.price = from.price;
    to.mirror_x = from.mirror_x, to.mirror_y = from.mirror_y;
    for (i32 i = 0; i < ItemInfo::kUseSlots; ++i)
      to.use_dx[i] = from.use_dx[i], to.use_dy[i] = from.use_dy[i], to.use_dir[i] = from.use_dir[i];
  }
  std::vector<Saved> saved_;
  std::vector<i16> measured_;
};

}  // namespace firmtest
