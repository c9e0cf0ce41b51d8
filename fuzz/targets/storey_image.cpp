// A storey floor plan as the restaurant reads it, for a building of 12 x 10
// cells: a bitmap ("BM") or else a FLIC animation whose frames go to three
// storeys from the second one up. Each storey built is walled in and its
// bounds taken.
#include <cstring>
#include <string>

#include "core/flic_player.h"
#include "fuzz_target.h"
#include "lib/storey_plan.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"

namespace {

// Turns one floor plan input into storeys and puts each through the same steps. The first two
// bytes choose the path: a bitmap yields one storey, anything else is opened as an animation and
// yields three. Both paths check the picture against this fixed building size before walk_storey
// builds a Floor from the cells. The seeds draw their plans as text rows of the same size, so the
// two constants tie both halves together.
constexpr i32 kPlanWidth = 12, kPlanHeight = 10;

// The bounds come from calc_bounds, so it has to run before check_area, which is given exactly
// those bounds.
void walk_storey(const u8* cells, Floor::ImageKind kind) {
  Floor f;
  f.init_for_place(kPlanWidth, kPlanHeight, cells, kind);
  f.close_outer_walls();
  f.calc_bounds();
  f.check_area(f.min_x, f.min_y, f.max_x, f.max_y, true);
}

void storey_image_run(const u8* data, size_t size) {
  // The size test comes first, so inputs of 0 or 1 byte never have their marks read and go on to
  // the animation path.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    std::vector<u8> cells;
    if (!Firm::read_floor_bitmap(data, size, "plan", "building", kPlanWidth, kPlanHeight, cells)) return;
    walk_storey(cells.data(), Floor::ImageKind::bmp);
    kvfuzz::reached();
    return;
  }
  FlicPlayer player;
  // The empty handler is set before open_mem, so errors reported while opening a damaged animation
  // go nowhere.
  FlicPlayer::set_error_function([](const char*) {});
  if (player.open_mem(data, u32(size)) == 0) return;
  if (!Firm::floor_anim_fits(player, "plan", "building", kPlanWidth, kPlanHeight)) return;
  const i32 frames = player.info().frames, main = 2;
  for (i32 n = 1; n <= 3; ++n) {
    // The first pass always advances, so a frame is fetched before any cells are taken. Later
    // passes advance only while the animation has a frame of that number: with 2 frames, storeys 1
    // and 2 take frames 1 and 2, and storey 3 takes its cells without a further advance.
    if (n == 1 || (n >= main && n <= frames)) player.next_frame();
    walk_storey(Firm::floor_anim_cells(player, kPlanWidth, kPlanHeight).data(), Floor::ImageKind::flc);
  }
  kvfuzz::reached();
}

// The door and window tests stand before the wall test because those cells lie on the top edge,
// which would otherwise be all wall. The top row starts as ####DD##w###.
std::string demo_rows(char mark) {
  std::string s;
  for (i32 y = 0; y < kPlanHeight; ++y) {
    for (i32 x = 0; x < kPlanWidth; ++x)
      s += y == 0 && x >= 4 && x <= 5              ? 'D'
           : y == 0 && x == 8                      ? 'w'
           : x == 0 || y == 0 || x == 11 || y == 9 ? '#'
                                                   : '.';
    s += '\n';
  }
  // Index 1 is the second cell of the top row, so the mark replaces a piece of outer wall.
  s[1] = mark;
  return s;
}

void storey_image_seeds(kvfuzz::Seeds& out) {
  const kvtools::StoreyPlan bitmap = kvtools::parse_storey_plan(demo_rows('~'), "seed", false);
  const kvfuzz::Bytes bmp = kvtools::storey_plan_bmp(bitmap);
  out.push_back({"storey.bmr", bmp});
  out.push_back({"cut.bmr", kvfuzz::Bytes(bmp.begin(), bmp.end() - 5), true});
  const kvtools::StoreyPlan anim =
      kvtools::parse_storey_plan("frame\n" + demo_rows('S') + "frame\n" + demo_rows('a'), "seed", true);
  out.push_back({"storeys.flr", kvtools::storey_plan_flic(anim)});
  // A 3 x 3 plan, against the 12 x 10 that floor_anim_fits is asked about.
  const kvtools::StoreyPlan small = kvtools::parse_storey_plan("frame\n###\n#.#\n###\n", "seed", true);
  out.push_back({"small.flr", kvtools::storey_plan_flic(small), true});
}

const int storey_image_registered = kvfuzz::add_target({"storey_image", storey_image_run, storey_image_seeds, nullptr});

}  // namespace
