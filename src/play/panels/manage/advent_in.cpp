// The adventure panel: the list of places open to adventures, the face of
// the selected contest's person, and the flight of the main chef there.
#include "play/panels/manage/advent_in.h"

#include <algorithm>
#include <cstring>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/camera3d.h"
#include "core/game_config.h"
#include "game/tables/advent_unit_res.h"
#include "game/tables/city_res.h"
#include "game/tables/model_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/staff_res.h"
#include "gfx/texture_manager.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/manage/bingre_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "view/place_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

// Lists the places the player may visit and sends the chosen chef to one of them. Loading rebuilds
// the place rows from the cities and the chef rows from the player's restaurants. Input handling
// turns a click into a selected city and place, and a flight request moves the city view and
// leaves its state in city_view.walk. The update picks that state up once the camera rests, so it
// has to keep running after the panel has closed. Drawing is more than output: it positions and
// enables the row buttons that input handling then reads.
AdventIn adventure_panel;
BmpRes adventure_panel_res;

namespace {

using menus::kBlack;
using menus::kWhite;

// A set holds names of 8 characters: a face is looked up by the model's
// name cut to that.
void advent_put_face(const char* model_name) {
  // The buffer starts zeroed and the copy leaves its last byte alone, so a longer model name is
  // cut and still terminated.
  char face[BmpImage::kNameSize] = {};
  std::strncpy(face, model_name, sizeof face - 1);
  view_2d.put_bitmap(24, 72, face, &chef_face_res, kWhite);
}

Unit* advent_unit(i32 record) { return record > 0 && !unit_array.is_deleted(record) ? unit_array[record] : nullptr; }

// The player's company is looked for only at record 1. If that group is missing or is not the
// player's, the result is null and the chef list stays empty.
Group* advent_company() {
  Group* g = group_array.size() >= 1 ? group_array[1] : nullptr;
  return g && g->is_player() ? g : nullptr;
}

const char* advent_unique_name(i32 unique) {
  const ModelUniqueInfo* m = unique > 0 ? model_res.get_unique(unique) : nullptr;
  return m ? m->name : nullptr;
}

}  // namespace

void AdventIn::init() {
  // Clearing first lets init run again without leaving old buttons, rows or textures behind.
  deinit();
  open = 0;
  closed_at = 0;
  bitmaps = &adventure_panel_res;
  faces = &chef_face_res;
  close_button.create(415, 34, bitmaps, "closeU", "closeD", "closeO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  close_button.set_tooltip("CloseInt");
  fly_button.create(16, 156, bitmaps, "flyU", "flyD", "flyO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  fly_button.set_tooltip("FlyPlace");
  scroll_bar.create(411, 84, 420, 180, 2, &AdventIn::draw_scroll_bar, 0, 1, 1);
  scroll_bar.set_range(0, 1, 0);
}

void AdventIn::release_textures() {
  if (panel_texture) texture_manager.release_texture(panel_texture);
  if (face_texture) texture_manager.release_texture(face_texture);
  // Nulling both pointers makes a second release harmless and tells load to fetch the textures
  // again.
  panel_texture = face_texture = nullptr;
}

void AdventIn::deinit() {
  release_textures();
  close_button.destroy();
  fly_button.destroy();
  scroll_bar.destroy();
  free_place_rows();
  chef_rows.clear();
}

void AdventIn::free_place_rows() {
  for (auto& r : place_rows) r->button.destroy();
  place_rows.clear();
}

void AdventIn::load() {
  // Textures outlive the closing of the panel for a while, so a quick reopening finds them still
  // held and skips the fetch.
  if (!panel_texture) panel_texture = texture_manager.get_texture("ADVENT", TextureManager::kKind2D, 0, 0);
  if (!face_texture) face_texture = texture_manager.get_texture("CFACE", TextureManager::kKind2D, 0, 0);
  selected_place = 0;
  notice = 0;
  build_place_list();
  build_chef_list();
  for (size_t i = 0; i < chef_rows.size(); ++i) {
    Unit* u = advent_unit(chef_rows[i].unit);
    UnitChef* c = u ? u->as_chef() : nullptr;
    // The first main character in the list is preselected. If there is none, selected_chef keeps
    // its former value, which is why its readers check or clamp the index.
    if (c && c->c.main_character) {
      selected_chef = i16(i);
      break;
    }
  }
}

void AdventIn::close() {
  open = 0;
  notice = 0;
  selected_city = selected_place = 0;
  // Starts the clock by which update releases the textures.
  closed_at = sys.last_ms;
}

bool AdventIn::listed(const Place& p) {
  const CookCont* contest = cook_cont_array[p.cook_cont];
  const bool done = contest && contest->phase == kContestDone;
  // A place without a contest is listed too, provided its access is not 0; a finished contest
  // takes its place off the list.
  return !done && p.access != 0;
}

// Rows keep record numbers and not pointers, so each use looks the building up again and gets null
// once the city is deleted.
PlaceBui* AdventIn::place_building_of(const PlaceRow& row) {
  City* c = row.city && !city_array.is_deleted(row.city) ? city_array[row.city] : nullptr;
  return c ? c->get_place_building(row.place) : nullptr;
}

Place* AdventIn::place_of(const PlaceRow& row) {
  PlaceBui* pb = place_building_of(row);
  return pb ? pb->get_place() : nullptr;
}

void AdventIn::build_place_list() {
  free_place_rows();
  // Record numbers start at 1, and deleted records still count in size(), so each one is tested.
  for (i32 n = 1; n <= city_array.size(); ++n) {
    if (city_array.is_deleted(n)) continue;
    City* c = city_array[n];
    if (!c) continue;
    for (i32 p = 1; p <= c->place_building_count(); ++p) {
      PlaceBui* pb = c->get_place_building(p);
      Place* place = pb ? pb->get_place() : nullptr;
      if (!place || !listed(*place)) continue;
      auto row = std::make_unique<PlaceRow>();
      // The shade follows the number of rows already listed, not the building number, so light and
      // dark alternate even where buildings are skipped.
      const bool even = place_rows.size() % 2 == 0;
      // The height given here follows the building number and is provisional; draw_place_rows sets
      // the real one from the row's index and the scroll position.
      row->button.create(88, i16(68 + kRowStep * p), bitmaps, even ? "slotLi" : "slotDa", "slotD", "slotO", nullptr, 0,
                         0, 0, 1, 1, 0, 0, 0);
      row->place = u16(p);
      row->city = u16(n);
      place_rows.push_back(std::move(row));
    }
  }
  const i32 count = i32(place_rows.size());
  // Six rows give a range end of 0, seven give 2 and twelve give 7. Scrolled to 2 with seven rows,
  // the last row has index 6 and stands four steps below kRowsTop.
  scroll_bar.set_range(0, count < 7 ? 0 : count - 5, 0);
}

void AdventIn::build_chef_list() {
  chef_rows.clear();
  Group* g = advent_company();
  if (!g) return;
  for (i32 f = 1; f <= g->firm_count(); ++f) {
    Firm* firm = g->get_firm(f);
    if (!firm) continue;
    for (i32 u = 1; u <= firm->unit_count(); ++u) {
      Unit* unit = advent_unit(firm->get_unit(u));
      // Only chefs with a unique model get a row, because the face drawn for a chef is looked up
      // by that model's name.
      if (unit && unit->as_chef() && unit->is_chef_with_unique_model())
        chef_rows.push_back({u16(unit->f.record_no), u16(f)});
    }
  }
}

i32 AdventIn::chosen_chef_unit() const {
  // An index outside the list gives 0, which advent_unit treats as no unit.
  if (selected_chef < 0 || size_t(selected_chef) >= chef_rows.size()) return 0;
  return chef_rows[size_t(selected_chef)].unit;
}

// At most one row is expected to be pushed, since detect_place_rows pops them all before it pushes
// one.
const AdventIn::PlaceRow* AdventIn::pushed_row() const {
  for (const auto& r : place_rows)
    if (r->button.pushed) return r.get();
  return nullptr;
}

// ---- drawing ----------------------------------------------------------------------

void AdventIn::draw(u8 layer) {
  if (!open) return;
  if (layer & 1) {
    view_2d.put_bitmap(8, 32, "panel", bitmaps, kWhite);
    view_2d.put_bitmap(88, 68, "slotH", bitmaps, kWhite);
    draw_face();
    draw_place_rows();
  }
  if (layer & 4) {
    font_verdana_10_bold_outline.put(21, 36, txt_advent.get_text("ADVENT", 11), kWhite);
    font_verdana_10_bold.put(96, 70, txt_advent.get_text("ADVENT", 2), kBlack);
    font_verdana_10_bold.put(328, 70, txt_advent.get_text("ADVENT", 3), kBlack);
    // The texts take their positions from the buttons, so they depend on draw_place_rows having
    // placed the rows under layer bit 1.
    draw_place_texts();
    // The notice is itself the index of the text in the "ADVENT" section; 0 means there is nothing
    // to say.
    if (notice) font_verdana_10_bold_outline.put(88, 186, txt_advent.get_text("ADVENT", notice), kWhite);
  }
  close_button.paint(layer);
  fly_button.paint(layer);
  scroll_bar.paint(layer);
}

void AdventIn::draw_face() {
  if (const PlaceRow* row = pushed_row()) {
    const Place* place = place_of(*row);
    const CookCont* contest = place ? cook_cont_array[place->cook_cont] : nullptr;
    // Place and contest together identify the person. Without either of them the result is 0 and
    // the chef's face is drawn instead.
    const i16 person = place && contest ? advent_unit_res.search(place->script_name, contest->def_name) : 0;
    if (person > 0) {
      const AdventUnit& a = advent_unit_res[person];
      const i16 staff = staff_res.find_by_name(a.first_name, a.family_name);
      const StaffInfo* info = staff > 0 ? staff_res[staff] : nullptr;
      // A person shown by a unique model has no head; the body is the model.
      if (const char* name = info && info->head == 0 ? advent_unique_name(info->body) : nullptr) advent_put_face(name);
      // Once a contest person is found the function ends here even if no face could be drawn, so
      // the chef's face never stands in for that person.
      return;
    }
  }
  if (chef_rows.empty()) return;
  // The clamp turns an index left over from a longer list into the last row; the list is known not
  // to be empty at this point.
  const ChefRow& row = chef_rows[size_t(std::clamp<i32>(selected_chef, 0, i32(chef_rows.size()) - 1))];
  Unit* u = advent_unit(row.unit);
  Group* g = advent_company();
  // A chef who has changed restaurants since the list was built no longer matches the row, and no
  // face is drawn.
  if (!u || !g || g->get_firm(row.restaurant) != u->get_firm()) return;
  if (const char* name = advent_unique_name(u->f.look.unique_model)) advent_put_face(name);
}

void AdventIn::draw_place_rows() {
  const i32 first = scroll_bar.pos;
  for (size_t k = 0; k < place_rows.size(); ++k) {
    Button2D& b = place_rows[k]->button;
    // With the scroll position at 2, the row of index 3 stands one step below kRowsTop, while the
    // row of index 1 falls one step above it and is disabled.
    const i16 top = i16(kRowsTop + kRowStep * (i32(k) - first));
    b.set_rect(b.x1, top, b.x2, i16(top + kRowStep));
    if (top >= kRowsTop && top <= kRowsLastTop) {
      b.set_tooltip("AdvLocBa");
      b.enable();
      b.paint(7);
    } else {
      // Disabling matters for input as well: detect_place_rows skips such rows, so a scrolled-out
      // place cannot be clicked.
      b.disable();
    }
  }
}

void AdventIn::draw_place_texts() {
  for (const auto& r : place_rows) {
    const Button2D& b = r->button;
    // These are the same limits as in draw_place_rows, so a text appears only where a row was
    // painted.
    if (b.y1 < kRowsTop || b.y1 > kRowsLastTop) continue;
    const ColorRGBA colour = b.pushed ? kBlack : kWhite;
    const Place* place = place_of(*r);
    if (place && place_name_res.has_id(place->name_id))
      font_verdana_10_bold.put(i16(b.x1 + 8), i16(b.y1 + 3), place_name_res[place->name_id].name, colour);
    const City* c = city_array[r->city];
    if (c && city_res.has_id(c->city_res_id))
      font_verdana_10_bold.put(i16(b.x1 + 240), i16(b.y1 + 3), city_res[c->city_res_id].name, colour);
  }
}

bool AdventIn::draw_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::adventure, &adventure_panel_res, *bar, layer);
}

// ---- input ------------------------------------------------------------------------

bool AdventIn::detect() {
  if (!open) return false;
  if (close_button.detect(27)) {
    open = 0;
    close_detail();
    close();
    return true;
  }
  // An Escape the close button did not take is still consumed, and nothing below sees it.
  if (mouse.key_char == 27) return true;
  if (fly_button.detect()) {
    try_fly();
    return true;
  }
  if (detect_place_rows()) return true;
  return scroll_bar.detect() != 0;
}

bool AdventIn::detect_place_rows() {
  bool consumed = false;
  for (size_t k = 0; k < place_rows.size(); ++k) {
    Button2D& b = place_rows[k]->button;
    if (!b.enabled || !b.detect()) continue;
    // Popping every row before the push keeps the selection single, which pushed_row relies on.
    for (auto& r : place_rows) r->button.pop();
    b.push();
    selected_city = place_rows[k]->city;
    selected_place = place_rows[k]->place;
    // An earlier complaint about a missing choice no longer applies once a place is selected.
    notice = 0;
    consumed = true;
    // The selection is already stored by now, so a double click flies to this very row.
    if (b.detect_double_click() == 1) {
      try_fly();
      return true;
    }
  }
  return consumed;
}

// ---- the flight -------------------------------------------------------------------

void AdventIn::try_fly() {
  // The chef is checked first, so with neither chef nor place the player sees the notice about the
  // chef.
  if (chef_rows.empty())
    notice = kNoChefNotice;
  else if (!selected_city || !selected_place)
    notice = kNoPlaceNotice;
  else
    fly_to_place();
}

void AdventIn::fly_to_place() {
  City* c = selected_city && !city_array.is_deleted(selected_city) ? city_array[selected_city] : nullptr;
  PlaceBui* pb = c ? c->get_place_building(selected_place) : nullptr;
  if (!pb) return;
  mouse_cursor.set_cursor(8);
  // A building may not have its place yet; it is created before the flight because the rest of the
  // function reads it.
  if (!pb->get_place()) pb->create_place(PlaceBui::kVisitSide, PlaceBui::kVisitSide);
  city_view.set_city(pb->city_no);
  top_menu_bar.set_current_city(pb->city_no);
  city_view.fly_to_building(pb->record_no, false, false);
  Place* place = pb->get_place();
  // By this point the view has already been sent to the building, so a null place stops only the
  // visit; the panel stays open.
  if (!place) return;
  ContestWalk& walk = city_view.walk;
  walk.arrival = 0;
  const CookCont* contest = cook_cont_array[place->cook_cont];
  const i32 chef = chosen_chef_unit();
  // No contest, or one without a name, means a plain visit: the place is entered now and update
  // changes the view after the approach.
  if (!contest || !contest->def_name[0]) {
    walk.approach_asked = 1;
    walk.approach_ms = sys.last_ms;
    buy_ingredients_panel.set_buyer(chef);
    place_view.enter_place(place->floor_recno);
    Unit* u = advent_unit(chef);
    // The chef is put into the place only while no player unit is recorded there. Without a name
    // record, position and direction stay 0.
    if (u && place->player_unit == 0) {
      i16 x = 0, y = 0;
      i32 dir = 0;
      if (place_name_res.has_id(place->name_id)) {
        const PlaceName& n = place_name_res[place->name_id];
        x = n.number1, y = n.number2, dir = n.number3;
      }
      const UnitStaff* staff = u->as_staff();
      place_view.place_player_unit(chef, x, y, dir, staff ? staff->get_name() : "");
    }
    close();
    close_detail();
    return;
  }
  // A contest takes the other route: the timed approach is switched off and the value 2 makes
  // update open the registration when the camera stops.
  walk.approach_asked = 0;
  walk.registration_waiting = 2;
  walk.contest_building = pb->record_no;
  // Kept for the registration, whichever of the two frame steps opens it.
  registration_chef = u16(chef);
  cook_cont_reg_panel.preferred_chef = registration_chef;
  // Only the flag is cleared here, without close(), so the selected place and closed_at keep their
  // values.
  open = 0;
  close_detail();
}

void AdventIn::update() {
  if (!open && closed_at && sys.last_ms - closed_at >= kTextureHoldMs) release_textures();
  ContestWalk& walk = city_view.walk;
  CamMan* cam = city_view.cam_man;
  const bool moving = cam && cam->is_moving();
  const u32 since = sys.last_ms - walk.approach_ms;
  // Within kFlightMs of the request, a resting camera is sent kZoomStep closer. With camera_moves
  // at 0 flight_started is set and this happens once; otherwise another step begins each time the
  // camera comes to rest in that time.
  if (!walk.flight_started && walk.approach_asked && !moving && since < kFlightMs && city_view.view3d && cam) {
    Camera3D from{};
    city_view.view3d->get_camera(&from);
    Camera3D to = from;
    to.dist -= kZoomStep;
    cam->start_move(from, to);
    if (game_config.camera_moves == 0) walk.flight_started = 1;
  }
  // Both conditions must hold: the time has passed and the camera is still. A move that runs
  // longer therefore delays the change of view.
  if (walk.approach_asked && !moving && since > kFlightMs) {
    sys.set_view_mode(4, 1);
    walk.approach_asked = 0;
    walk.arrival = 1;
    walk.flight_started = 0;
  }
  if (walk.registration_waiting == 2 && !moving) {
    // Cleared before the panel is opened, so the registration is requested once per flight.
    walk.registration_waiting = 0;
    cook_cont_reg_panel.preferred_chef = registration_chef;
    walk.arrival = 1;
    panel_seam().open_contest_registration(walk.contest_building);
    // The building number is cleared only after it has been handed to the registration.
    walk.contest_building = 0;
  }
}
