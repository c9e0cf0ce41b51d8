/*
 * Keeps an ordered list of short texts in one contiguous array of fixed 51-byte rows and can fill
 * it from a built-in table of section labels. add makes room when needed and appends at the end,
 * so the order of the add calls decides each text's number. copy_from and fill_default both empty
 * the list and rebuild it through add. Growing may move the whole array, so a pointer obtained
 * from get holds only until the list is next changed.
 */
#include "core/section_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/err.h"

namespace {

// The order is the numbering: "Grand total" becomes section 0 and "SoundMan::try_play_sound"
// section 180. Inserting or removing an entry shifts the number of everything after it, including
// the CPU_DUMMY names that fill_default appends. These 181 entries and those eleven make up the
// 192 of kDefaultCount, so the two have to change together.
const char* const kNames[] = {
    "Grand total",
    "total disp frame",
    "World view display",
    "View3D::render billboard",
    "View3D::render",
    "view3d render reflection",
    "Scene::render billboard",
    "Scene::render",
    "render sky box",
    "turn on light",
    "sort sector",
    "render all sector front to back",
    "render grouped primitive",
    "render sector",
    "render plane (wall)",
    "render plane (road)",
    "render plane (water)",
    "render plane (2D)",
    "render plane (actor)",
    "render plane (billboard)",
    "render plane (particles)",
    "render plane (others)",
    "render actors in sector",
    "disp actor (others)",
    "update bones for actor (others)",
    "update skins for actor (others)",
    "disp groupable actor",
    "flush groupable actor",
    "plane recalculate change",
    "plane render all triangle",
    "plane set material",
    "plane set stage",
    "plane set custom texture",
    "plane apply stage",
    "plane submit hardware skin",
    "plane draw primitives",
    "submit dynamic vertex",
    "submit dynamic index",
    "submit static vertex/index",
    "render all sector back to front",
    "sector sort actor",
    "draw shadow",
    "create shadow volume",
    "render shadow volume",
    "turn off light",
    "view3d render primitives",
    "view3d render actor",
    "view3d EndScene",
    "display optimization profile",
    "debug_display_top_bar",
    "view2d render",
    "minimap display",
    "mist display",
    "World activate sectors",
    "display dialog sys",
    "total detect",
    "detect dialog sys",
    "detect interface sys",
    "total process",
    "game process",
    "physics process",
    "physics check pass through",
    "physics get slope height",
    "find path",
    "find polygon",
    "collision detection process",
    "weather process",
    "cloud process",
    "mist process",
    "particle process",
    "particle emitter update",
    "particle event sequence update",
    "particle run event",
    "particle update",
    "particle add particle",
    "particle create particle",
    "particle reuse particle",
    "dynamic grass process",
    "generate grass",
    "grass merge grid planes",
    "change grass alpha",
    "minimap process",
    "modify light process",
    "modify item process",
    "process interface sys",
    "total sys yield",
    "flip (Awaiting GPU to render)",
    "dummy 1",
    "dummy 2",
    "dummy 3",
    "dummy 4",
    "CPU USAGE GX TEST",
    "Sys::disp_ordered",
    "CityView::render_ordered",
    "CityView::render",
    "CityView::pre_render",
    "pre_render_item",
    "pre_render_decor",
    "update_building_effect",
    "update_building_group_color",
    "update_walker",
    "update_car",
    "pre_render_slight",
    "pre_render_tlight",
    "pre_render_building",
    "pre_render_place_building",
    "pre_render_unit",
    "pre_render_car",
    "pre_render_walker",
    "CityView interface draw",
    "CityView interface render",
    "PlaceView::render",
    "PlaceView::pre_render",
    "detect city view",
    "detect place_view",
    "BaseView::camera_follow_unit",
    "process Game::process_script",
    "process city view",
    "process firm",
    "firm process floors",
    "firm process units",
    "process chef",
    "process assistant_chef",
    "process manager",
    "process captain",
    "process musician",
    "process server",
    "server check what to do",
    "process busboy",
    "process kitchen_porter",
    "process cashier",
    "process receptionist",
    "process customer",
    "process UnitPlayer",
    "process perform",
    "Unit::process_move",
    "Unit::process_wait",
    "Unit::can_move_back",
    "Unit Path searching",
    "firm process demands",
    "firm process lighting",
    "firm process operation hours",
    "Floor::get_best_passable_floor_location",
    "process cars",
    "Car::process",
    "Car::process_move",
    "Car::process_speed",
    "Car::process_check_obstacles",
    "Car::process_find_next_paths",
    "Car::process_car_signal",
    "process walkers",
    "Walker::process_move_to_restaurant",
    "Walker::process_move_from_restaurant_to_waiting_area",
    "Walker::process_move_from_waiting_area_to_road",
    "Walker::process_move",
    "Walker::update_members",
    "process traffic light",
    "process visitors",
    "process_visitors_random_generate_walker",
    "process_visitors_generate_walker",
    "process_visitors_leave_walker_emitter",
    "process cities",
    "process light system",
    "process water system",
    "process message system",
    "process place_view",
    "process Place::process_script",
    "process resources",
    "process ItemRes",
    "process RecipeRes",
    "process IngreRes",
    "process AnimationRes",
    "process DecorRes",
    "process PlaceRes",
    "process ModelRes",
    "process FUpgrRes",
    "process SoundRes",
    "Place::get_unit_walk_z",
    "SoundMan::update_sound_cityview",
    "SoundMan::update_sound_placeview",
    "SoundMan::try_play_sound",
};

}  // namespace

void SectionNames::add(const char* name) {
  if (count_ == capacity_) {
    // The default list of 192 names takes twelve growths of 16 and fills them exactly; a 193rd
    // name would raise the capacity to 208.
    const i32 grown = capacity_ + kGrowth;
    // With names_ still null, realloc acts as malloc, so the first add needs no case of its own.
    // The result goes to a separate pointer because a failed realloc returns null and leaves the
    // old array allocated.
    void* p = std::realloc(names_, size_t(grown) * sizeof *names_);
    if (!p) err.out_of_memory();
    names_ = static_cast<char(*)[kMaxLength + 1]>(p);
    capacity_ = grown;
  }
  char* slot = names_[count_++];
  // A null name still takes a row, as an empty text, so the numbers of later names do not depend
  // on it.
  size_t n = name ? std::strlen(name) : 0;
  // Longer names are cut, not refused. "Walker::process_move_from_restaurant_to_waiting_area" has
  // 52 characters and is stored without its last two.
  if (n > size_t(kMaxLength)) n = kMaxLength;
  if (n) std::memcpy(slot, name, n);
  // realloc does not clear the new rows, so the end has to be written here; n is at most 50, the
  // last index of a row.
  slot[n] = 0;
}

const char* SectionNames::get(i32 n) const { return n >= 0 && n < count_ ? names_[n] : ""; }

void SectionNames::clear() {
  // free accepts null, so clearing an empty list or clearing twice does no harm.
  std::free(names_);
  names_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

void SectionNames::copy_from(const SectionNames& other) {
  // Without this check, clear would empty the source before it is read.
  if (&other == this) return;
  clear();
  for (i32 i = 0; i < other.count(); ++i) add(other.get(i));
}

void SectionNames::fill_default() {
  clear();
  for (const char* name : kNames) add(name);
  // These take sections 181 to 191, directly behind the table. The longest, "CPU_DUMMY_10", needs
  // 13 of the 16 bytes with its NUL.
  for (int i = 0; i <= 10; ++i) {
    char dummy[16];
    std::snprintf(dummy, sizeof dummy, "CPU_DUMMY_%d", i);
    add(dummy);
  }
}
