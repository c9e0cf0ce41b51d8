// The city view object: set-up, entering and leaving, moves to a city, a
// building or a storey, the tool change, the panels and the clock.
#include "view/city_view.h"

#include <cstring>

#include "api/panels_api.h"
#include "api/script_api.h"
#include "app/seams/audio_seam.h"
#include "app/mouse_cursor.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "core/view_focus.h"
#include "game/economy.h"
#include "game/game.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "game/message_trigger.h"
#include "game/tables/animation_res.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/staff_res.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "scene/light_sys.h"
#include "scene/render_target.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "ui/dlg_sys.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/city/decor.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/room.h"
#include "world/traffic/car_array.h"

// Moves one view between a whole city, a building seen from outside and a storey inside it. init
// sets up the camera, projection and tool state; enter starts the city's scene, lights, economy
// and scripts; leave takes these down and deinit then drops what init made. The selection is held
// as record numbers in city, building, storey and room, with zero for none, and the getters look
// them up afresh on each call. Tools change through set_view_mode, which ends the old tool before
// it prepares the new one. publish_focus copies the result to the shared view focus, so set_city,
// goto_firm and enter_firm_floor end with it.
CityView city_view;

namespace {

// The interior model sets the view keeps in use while it shows a city.
constexpr const char* kInteriorSets[] = {"AdultInt", "ChefCook", "ChefInt"};

float view_key(const char* section, const char* key) { return float(gameplay_real(game_play_res.value(section, key))); }

// A null city answers false, so enter and leave can ask without a city. City records 4 and 9
// answer true, 5 and 8 false.
bool keeps_interior_sets(const City* c) { return c && CityView::uses_interior_sets(c->city_res_id); }

// The clip of that name in the animation table, loading its set; null when
// the table knows none.
AnimClip* interior_clip(const char* name) {
  i32 record = 0, index = 0;
  AnimDef* def = animation_res.find_anim(name, record, index, true);
  // A set loaded by its own name answers without saying where: ask again.
  if (def && !record) def = animation_res.find_anim(name, record, index, false);
  if (!def || !record) return nullptr;
  // A positive index picks a sub-definition of the one found; zero means the definition itself
  // holds the clip.
  AnimDef* set = index > 0 ? def->get_sub_definition(i16(index)) : def;
  const u32 clip = set ? set->find_clip(name) : 0;
  // Clip numbers start at 1 and 0 means not found, so clip 3 is clips[2]. A number past clip_count
  // gives null.
  return clip >= 1 && i32(clip) <= set->clip_count ? &set->clips[clip - 1] : nullptr;
}

// The light system is cleared for terrain cities with a scene; the scene's own lights go for any
// city that has one.
void clear_city_lights(City* c) {
  if (!c) return;
  Scene* scene = c->get_scene();
  if (c->has_terrain() && scene) light_sys.clear(scene);
  if (scene) scene->remove_all_lights();
}

void load_city_lights(City* c) {
  // The map must already be loaded: without it nothing happens, so callers load the city first.
  if (!c || !c->has_terrain() || !c->get_city_map()) return;
  CityMap& map = *c->get_city_map();
  Scene* scene = c->get_scene();
  light_sys.load(map.map_name, scene);
  // The sky model name is read after light_sys.load has run for this map; keep the two in this
  // order.
  map.set_sky(light_sys.sky_model_name, scene);
}

}  // namespace

// ---- life cycle ----

CityView::CityView() = default;

bool CityView::uses_interior_sets(i32 city_res_id) { return city_res_id < 5 || city_res_id > 8; }

CityView::~CityView() { deinit(); }

void CityView::init() {
  // A second init first tears down the earlier set-up; on a fresh view deinit returns at once.
  deinit();
  walk = ContestWalk{};
  wall_mode = kDefaultWallMode;
  view3d = &world_view3d;
  // The shell made the 3D view with the engine; it is set up again only
  // when it has been released since.
  if (!view3d->get_camera_node()) view3d->init();
  install_render_hooks(*view3d, true);
  cam_man = &cam_man_;
  cam_man_.init();
  cam_man_.view = view3d;

  // This pointer also marks the view as initialised: is_initialised and deinit both test it.
  default_camera = std::make_unique<Camera3D>();
  Camera3D& c = *default_camera;
  c.type = 0;
  c.x = view_key("DEF_CAM", "def_x");
  c.y = view_key("DEF_CAM", "def_y");
  c.z = view_key("DEF_CAM", "def_z");
  c.h_dir = view_key("DEF_CAM", "def_hDir");
  c.v_dir = view_key("DEF_CAM", "def_vDir");
  c.roll = 0;
  c.dist = view_key("DEF_CAM", "cam_dist");
  c.field = view_key("DEF_CAM", "perspfld");
  c.ortho_scale = 1.0f;
  near_clip = view_key("CITYV_3D", "nearclip");
  far_clip = view_key("CITYV_3D", "far_clip");
  view3d->set_camera(default_camera.get());
  view3d->set_viewport(&back_buffer, &depth_buffer, screen_layout.view_x1, screen_layout.view_y1, screen_layout.view_x2,
                       screen_layout.view_y2);
  set_projection(near_clip, far_clip);
  actor_list = &view_actor_list;
  // Set directly, not through set_view_mode, so no tool's clean-up or set-up runs here.
  mode = prev_mode = ViewMode(0);
  interior_category = 1;
  item_record = 3;
  item_dir = 0;
  item_set_record = 1;
  item_set_dir = 0;
  editor = CityEditor{};
  walk.contest_building = 0;
  walk.flight_started = 0;
  publish_focus();
}

void CityView::deinit() {
  if (!default_camera) return;
  // Does nothing unless the view was entered. It must come before the pointers below are cleared,
  // because leaving changes the tool and that uses the 3D view.
  leave(false, true);
  default_camera.reset();
  render_target.reset();
  release_arrows();
  arrows_state = 0;  // a missing model is looked for again by the next set-up
  release_editor();
  // The sectors went with the scenes the map release took.
  room_sectors.clear();
  object_sectors.clear();
  cam_man_.release();
  cam_man = nullptr;
  // The 3D view is the shell's: it releases it with the engine.
  view3d = nullptr;
  actor_list = nullptr;
  // With view3d and default_camera both gone, the focus now reports no 3D city view and a default
  // camera.
  publish_focus();
}

// ---- entering and leaving ----

void CityView::enter() {
  if (entered) return;
  City* c = get_city();
  if (c) {
    // The scene has to exist before it is handed to the 3D view and before the lights are loaded
    // into it.
    if (c->has_terrain() && !c->get_scene()) {
      c->load_map(0);
      c->build_from_map(u32(-1));
    }
    if (view3d) {
      view3d->set_scene(c->get_scene());
      view3d->set_fog_mode(2);
      view3d->set_fog_range(7000, 14000);
      view3d->enable_fog(1);
    }
    load_city_lights(c);
  }
  message_trigger.enable();
  script_api().start_event_list();
  economy.start();
  if (c) prepare_city(city);
  staff_res.refresh_candidates(true);
  entry_ms = Misc::get_time();
  audio_seam().play_music(blocking_screen_up() ? 3 : 1);
  // A name without a clip is skipped. leave looks up the same names to unregister them.
  if (keeps_interior_sets(c))
    for (const char* name : kInteriorSets)
      if (AnimClip* clip = interior_clip(name)) game.register_anim_clip(1, clip);
  // From here on set_city prepares a newly chosen city itself; before this it leaves the loading
  // to enter.
  entered = 1;
  publish_focus();
}

void CityView::prepare_city(i32 city_record) {
  City* c = city_array[city_record];
  if (!c) return;
  if (c->has_terrain()) {
    c->load_map(0);
    c->build_from_map(u32(-1));
  }
  create_all_decor_actors(*c);
}

void CityView::create_all_decor_actors(City& c) {
  // Counts down with an unsigned index: three decors are visited as 2, 1, 0, and an empty list
  // ends at once. Numbers without a live decor are skipped.
  for (size_t i = c.decors.size(); i-- > 0;)
    if (Decor* d = decor_array[c.decors[i]]) make_decor_actor(*d);
}

void CityView::leave(bool force, bool release_map) {
  // force runs the whole clean-up even when the view was not entered.
  if (!entered && !force) return;
  // Falls back to the resting mode of the current family (0, 1 or 10), so an active tool ends and
  // drops its previews before the actors are released below.
  if (mode.is_normal())
    set_view_mode(ViewMode(0));
  else if (mode.is_game_mode())
    set_view_mode(ViewMode(1));
  else
    set_view_mode(ViewMode(10));
  camera_follow_unit(0, kFollowDistance, kFollowAngle);
  // Two passes over the 1-based slots: every node is detached first, so no actor is released while
  // another actor's node still hangs under it.
  for (i32 slot = view_actor_list.size(); slot >= 1; --slot)
    if (Actor* a = view_actor_list[slot])
      if (TransformNode* node = a->get_node(); node && node->parent) node->set_parent(nullptr);
  for (i32 slot = view_actor_list.size(); slot >= 1; --slot)
    if (view_actor_list[slot]) release_actor(slot);
  // Stops the economy, the scripts and the triggers in the reverse of the order enter started
  // them.
  economy.deinit();
  script_api().free_event_list();
  message_trigger.disable();
  City* c = get_city();
  if (c) {
    // Must precede the map release, since clearing the lights needs the city's scene.
    clear_city_lights(c);
    if (release_map && c->has_terrain()) {
      // The view lets go of the scene the map takes with it: the input
      // step that left the city (a load from a panel) goes on with the view.
      if (view3d && view3d->scene == c->get_scene()) view3d->set_scene(nullptr);
      c->release_map();
      // These sectors belonged to the released scene; keeping the entry would leave dangling
      // pointers.
      object_sectors.erase(city);
    }
  }
  saved_clock.reset();
  if (keeps_interior_sets(c))
    for (const char* name : kInteriorSets)
      if (AnimClip* clip = interior_clip(name)) game.unregister_anim_clip(1, clip);
  entered = 0;
  publish_focus();
}

// ---- moving the view ----

void CityView::set_city(i32 city_record) {
  // Both cities are looked up before the city number changes, because get_city reads that number.
  City* old_city = get_city();
  City* new_city = city_array[city_record];
  // Done while building still names the old restaurant; once it is zero the restaurant can't be
  // found to clear its mark.
  if (Firm* f = get_viewed_firm()) f->set_interior_viewed(0);
  set_view_mode(ViewMode(0));
  // 31 is 1 + 2 + 4 + 8 + 16, so it takes in the storeys' meshes (1) and interior sectors (8) but
  // not the city's object sectors (128). It runs before the city number changes, so it acts on the
  // city being left.
  refresh(31);
  city = i16(city_record);
  building = 0;
  storey = 0;
  // Choosing the city already shown resets the building, storey and tool but keeps its map and
  // lights.
  if (old_city != new_city) {
    if (entered) prepare_city(city_record);
    if (old_city && old_city->has_terrain()) {
      if (Scene* s = old_city->get_scene()) light_sys.clear(s);
      load_city_lights(new_city);
    }
    if (old_city && old_city->get_scene()) old_city->get_scene()->remove_all_lights();
    if (!sys.running) car_array.process();
  }
  // Comes after prepare_city, which may have loaded the map and its scene.
  if (view3d) view3d->set_scene(new_city ? new_city->get_scene() : nullptr);
  game_config.apply();
  publish_focus();
}

i32 CityView::goto_city(const char* name) {
  if (!name || !*name) return 0;
  const i16 id = city_res.search(name);
  if (id <= 0) return 0;
  // The name gives a table record, which is then matched against the live cities. The search runs
  // from the end, so with two cities of one record the later one is shown.
  for (i32 i = city_array.size(); i >= 1; --i) {
    City* c = city_array[i];
    if (c && c->city_res_id == u16(id)) {
      set_city(i);
      return i;
    }
  }
  return 0;
}

bool CityView::avatar_on(const Floor& storey) {
  if (!game.campaign) return false;
  for (i32 i = 1; i <= storey.unit_count(); ++i) {
    const i32 n = storey.get_unit(i);
    // The range test comes first, as the number is then used to index the unit array; deleted
    // units are passed over before they are read.
    if (n >= 1 && n <= unit_array.size() && !unit_array.is_deleted(n) && unit_array[n]->as_player()) return true;
  }
  return false;
}

void CityView::goto_firm(i32 occupier_record, i32) {
  Occupier* o = occupier_array[occupier_record];
  Building* b = o ? o->as_building() : nullptr;
  if (!b) return;
  if (Firm* f = get_viewed_firm()) f->set_interior_viewed(0);
  // set_city zeroes building and storey, so the building is assigned after it.
  if (b->city_no != city) set_city(b->city_no);
  building = i16(occupier_record);
  // The building is shown from outside; enter_firm_floor sets its storey after this call returns.
  storey = 0;
  adventure_mode = 0;
  release_upgrade_actors();
  refresh(31);
  publish_focus();
}

void CityView::enter_firm_floor(i32 occupier_record, i32 storey_number) {
  Occupier* o = occupier_array[occupier_record];
  Firm* f = o ? o->as_firm() : nullptr;
  if (!f) return;
  // May be null for a storey number the restaurant lacks; the storey is then 0 and adventure mode
  // stays off.
  Floor* s = f->get_floor(storey_number);
  Firm* viewed = get_viewed_firm();
  if (viewed) last_seen_firm = viewed->record_no;
  if (f != viewed) {
    if (viewed) viewed->set_interior_viewed(0);
    // Set before goto_firm, which still finds the old restaurant as the viewed one and so clears
    // that mark, not this one.
    f->set_interior_viewed(1);
    goto_firm(f->record_no, storey_number);
  }
  // Read after goto_firm, which zeroes the storey when the restaurant changes; the test below
  // covers that case through the restaurant itself.
  const i16 shown = storey;
  storey = s ? i16(s->floor_recno) : 0;
  // Another storey's first frame builds its own programs.
  if (f != viewed || storey != shown) sys.want_unshown_frame();
  adventure_mode = s && avatar_on(*s) ? 1 : 0;
  // Going between storeys of one restaurant with no room selected skips this, so an open interior
  // panel keeps its category.
  if (f != viewed || room) select_room(0);
  set_view_mode(ViewMode(1));
  release_upgrade_actors();
  // The exterior upgrades are chosen from outside.
  panels_api().close_city_panel(CityPanelClose::upgrade_exterior_panel);
  refresh(31);
  // Marks the lamps as not applied, so the pre-render applies them again for this storey.
  item_lighting_valid = 0;
  game_config.apply();
  publish_focus();
}

i32 CityView::goto_firm_by_name(const char* name, i32 storey_number) {
  if (!name || !*name) return 0;
  const i16 id = restaurant_name_res.search(name);
  if (id <= 0) return 0;
  // As in goto_city, the last match wins. The occupier record is returned even when the storey
  // number names no floor.
  for (i32 i = firm_array.size(); i >= 1; --i) {
    Firm* f = firm_array[i];
    if (f && f->name_id == u16(id)) {
      enter_firm_floor(f->record_no, storey_number);
      return f->record_no;
    }
  }
  return 0;
}

void CityView::select_room(i32 room_record) {
  // A number that names no live room selects none, so room never holds a dead record when this
  // returns.
  room = room_record > 0 && room_array[room_record] ? i16(room_record) : 0;
  if (panel_seam().visible(panel_step::interior_panel)) {
    Room* r = room ? room_array[room] : nullptr;
    interior_category = r ? u16(r->kind) : 65534;
    panels_api().city_panel_op(CityPanelOp::interior_open, r ? r->kind : Floor::kAreaOutside, 0);
  }
}

void CityView::release_upgrade_actors() {
  Building* b = get_viewed_building();
  if (!b) return;
  for (i32 i = i32(b->link_actors.size()); i >= 1; --i) {
    // A reference, so zeroing it below changes the building's own list.
    u32& slot = b->link_actors[size_t(i - 1)];
    if (slot && view_actor_list[i32(slot)]) {
      const i32 s = i32(slot);
      // Cleared before the release, with the number kept in a copy, so the building never names a
      // slot that may be given out again.
      slot = 0;
      release_actor(s);
    }
  }
}

i32 CityView::stop_following_unit(i32 keep) {
  // Following unit 0 means following none. A non-zero keep leaves the camera as it is, and the
  // answer is 1 either way.
  if (keep == 0) camera_follow_unit(0, kFollowDistance, kFollowAngle);
  return 1;
}

// ---- getters ----

City* CityView::get_city() const { return city > 0 ? city_array[city] : nullptr; }

Scene* CityView::get_scene() {
  City* c = get_city();
  return c ? c->get_scene() : nullptr;
}

Floor* CityView::get_floor() { return storey > 0 ? floor_array[storey] : nullptr; }

Occupier* CityView::get_viewed_occupier() const { return building > 0 ? occupier_array[building] : nullptr; }

Building* CityView::get_viewed_building() const {
  Occupier* o = get_viewed_occupier();
  return o ? o->as_building() : nullptr;
}

Firm* CityView::get_viewed_firm() const {
  Occupier* o = get_viewed_occupier();
  // Null for a building that is no restaurant, which is how callers tell the two apart.
  return o ? o->as_firm() : nullptr;
}

// ---- the tool ----

void CityView::clip_for_family(bool editor) {
  if (!view3d) return;
  // The distances are read from the table, not from near_clip and far_clip, so a distance given to
  // set_far_distance is lost when the view crosses between editor and other modes.
  const float n = view_key("CITYV_3D", editor ? "eearclip" : "nearclip");
  const float f = view_key("CITYV_3D", editor ? "ear_clip" : "far_clip");
  set_projection(n, f);
  view3d->invalidate();
}

void CityView::set_projection(float near_distance, float far_distance) {
  if (!view3d) return;
  view3d->set_projection(near_distance, far_distance, far_distance);
  // What fades by distance draws as far as the view sees.
  view3d->default_draw_distance = far_distance;
  view3d->person_draw_distances[0] = view3d->person_draw_distances[1] = far_distance;
}

void CityView::set_far_distance(float distance) {
  if (view3d) set_projection(view3d->near, distance);
}

void CityView::set_view_mode(ViewMode next) {
  // Choosing the current mode runs neither clean-up nor set-up, so a tool can't be started twice
  // over its own state.
  if (next == mode) return;
  prev_mode = mode;
  mode = next;
  // The projection changes on crossing the editor's border and not within a family: mode 0 to 11
  // takes the editor's distances, 11 to 1 the game's, 10 to 11 neither.
  if (prev_mode.is_game_mode() || prev_mode.is_normal()) {
    if (mode.is_editor_mode()) clip_for_family(true);
  } else if (!mode.is_editor_mode()) {
    clip_for_family(false);
  }
  switch (prev_mode.get()) {
    case ViewMode::kPlaceItem:
      end_item_placement();
      break;
    case ViewMode::kMoveItem:
      end_move_mode();
      break;
    case ViewMode::kPlaceItemSet:
      end_set_placement();
      break;
    case ViewMode::kCreateRoom:
      room_drag = 0;
      break;
    case ViewMode::kAdjustRoom:
      clear_room_adjustment();
      // Puts back the wall mode saved when the adjustment began; the refresh then drops the
      // storeys' meshes, which are rebuilt to suit it.
      wall_mode = adjust_saved_wall_mode;
      refresh(1);
      break;
    default:
      break;
  }
  if (prev_mode.is_editor_mode()) leave_editor_mode(prev_mode);
  switch (mode.get()) {
    case ViewMode::kSelectInterior:
    case ViewMode::kIdle:
      mouse_cursor.set_cursor(1);
      break;
    case ViewMode::kPlaceItem:
      // Keeps a preview that already exists, and makes none for a record the item table lacks.
      if (!preview_actor && item_res.has_id(item_record)) {
        preview_actor = make_item_preview(item_record);
        update_placement_cursor();
      }
      break;
    case ViewMode::kRemoveItem:
    case ViewMode::kDeleteRoom:
      mouse_cursor.set_cursor(3);
      break;
    case ViewMode::kMoveItem:
      begin_move_mode();
      break;
    case ViewMode::kPlaceItemSet:
      begin_set_placement();
      break;
    case ViewMode::kCreateRoom:
      mouse_cursor.set_cursor(6);
      break;
    case ViewMode::kAdjustRoom:
      // Saved on entry for the clean-up above. The early return for an unchanged mode keeps this
      // from overwriting it during an adjustment.
      adjust_saved_wall_mode = wall_mode;
      clear_room_adjustment();
      mouse_cursor.set_cursor(2);
      break;
    default:
      if (mode.is_editor_mode()) mouse_cursor.set_cursor(1);
      break;
  }
  publish_focus();
}

// ---- panels and clock ----

void CityView::close_interfaces(bool close_restaurant_panel, bool close_mini_map, bool close_dialogues) {
  using P = CityPanelClose;
  PanelsApi& panels = panels_api();
  for (P p :
       {P::option_menu, P::bottom_bar_popup, P::top_bar_drop_downs, P::chef_panel, P::interior_panel,
        P::performance_panel, P::game_option_ex, P::customer_panel, P::food_menu_interface, P::recipe_menu_interface,
        P::beverage_panel, P::chef_assignment_panel, P::cook_cont_reg_panel, P::game_option_menu})
    panels.close_city_panel(p);
  if (close_mini_map) panels.close_city_panel(P::mini_map);
  // Exactly one of the two is closed: the whole restaurant panel, or its city-mode form.
  panels.close_city_panel(close_restaurant_panel ? P::restaurant_panel : P::restaurant_panel_city_mode);
  for (P p :
       {P::adventure_panel, P::report_panel, P::building_restaurant_panels, P::building_location_pick,
        P::upgrade_exterior_panel, P::message_panel, P::item_detail_panel, P::perf_detail_panel, P::cook_cont_reg_panel,
        P::close_firm_panel, P::tips_panel, P::offer_favor_food_panel, P::top_bar_third_flag, P::popup_windows})
    panels.close_city_panel(p);
  if (!close_dialogues) return;
  dialog_system.del_all_dialogs();
  for (P p : {P::customer_dialog_panel, P::customer_dialog_select_chef_panel, P::buy_ingredients_panel,
              P::recipe_menu_contest})
    panels.close_city_panel(p);
}

void CityView::save_clock() {
  // The record's presence is what restore_clock tests. Saving again before a restore overwrites
  // the same record.
  if (!saved_clock) saved_clock = std::make_unique<GameClockRecord>();
  *saved_clock = game_clock;
  saved_time_stamp = sys.game_ms;
  panels_api().keep_speed_level(sys.speed);
}

bool CityView::restore_clock() {
  if (!saved_clock) return false;
  // With the switch off the clock keeps its present value, but the time stamp and the game speed
  // below are still put back.
  if (game_config.clock_restore_switch) {
    // The last byte, the skipping switch, keeps its current value.
    const u8 skipping = game_clock.skipping_allowed;
    // The cast limits the copy to the saved record's part of the clock.
    static_cast<GameClockRecord&>(game_clock) = *saved_clock;
    game_clock.skipping_allowed = skipping;
  }
  sys.game_ms = saved_time_stamp;
  // Uses the save up: a second restore without a new save answers false and changes nothing.
  saved_clock.reset();
  PanelsApi& panels = panels_api();
  // A kept level of 0 leaves the speed as it is.
  if (i32 level = panels.kept_speed_level()) panels.set_game_speed(level, 0);
  return true;
}

void CityView::camera_command(u8 option) {
  // One level is remembered. From option 0, commands 1 and then 2 leave 1 saved, so
  // camera_command_end returns to 1, not 0.
  saved_camera_option = camera_option;
  camera_option = option;
}

bool CityView::is_hidden_interior_actor(const Actor* actor) const {
  // Nothing is hidden unless a camera option is active, the shell shows view mode 3 and a
  // restaurant is viewed.
  if (!camera_option || sys.view_mode != 3 || !get_viewed_firm() || !actor) return false;
  const i32 t = actor->owner_type();
  // Owner types 27 and 41 fall outside these ranges and stay visible; 41 is the editor's decor
  // preview.
  return t == 26 || (t >= 28 && t <= 40) || t == 42 || t == 43 || t == 44 || t == 48;
}

// ---- the view focus ----

Camera3D CityView::installed_camera() const {
  Camera3D c;
  if (view3d)
    view3d->get_camera(&c);
  else if (default_camera)
    c = *default_camera;
  return c;
}

void CityView::publish_focus() {
  // Starts from the current focus, so fields not written here keep their values.
  ViewFocus f = view_focus();
  f.view_mode = sys.view_mode;
  f.city_3d_view = view3d != nullptr;
  // Record numbers are published only while they name something live, else 0.
  f.city = get_city() ? city : 0;
  f.storey = get_floor() ? storey : 0;
  Firm* firm = get_viewed_firm();
  // A restaurant seen from outside has storey 0 and is published as 0.
  f.restaurant = firm && storey ? firm->record_no : 0;
  // While the place view is shown its camera stays in the focus; only the selection fields are
  // updated.
  if (sys.view_mode != ViewFocus::kPlaceView) {
    f.camera = installed_camera();
    f.zoom = f.camera.dist;
    // The eye: where the camera's node stands once its matrices are current.
    Vector3 eye{f.camera.x, f.camera.y, f.camera.z};
    if (view3d && view3d->get_camera_node()) {
      // Without this the node's matrix could still be the one from before the latest camera
      // change. With no camera node, the camera's own point stands in for the eye.
      view3d->update_matrices();
      matrix_get_translation(eye, view3d->get_camera_node()->world_matrix());
    }
    f.camera_position[0] = eye.x;
    f.camera_position[1] = eye.y;
    f.camera_position[2] = eye.z;
  }
  set_view_focus(f);
}

void CityView::record_viewed_firm() {
  Firm* f = get_viewed_firm();
  // Becomes 0 when no restaurant is viewed, whereas enter_firm_floor stores the one being left.
  last_seen_firm = f ? f->record_no : 0;
  publish_focus();
}
