// View mode 2, placing one piece of furniture: its preview follows the
// pointer (wall pieces and doors find the wall under it), a drag held past
// a click turns it under hovering arrows, its cells show red or green with
// the cells staff use it from in blue, and a click buys it when the storey
// allows. The move tool puts a carried item down through the same frame,
// with the items that rode on it.
#include <algorithm>
#include <numbers>

#include "app/mouse.h"
#include "audio/sound_man.h"
#include "app/interface_texts.h"
#include "game/tables/animation_res.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "view/city_view.h"
#include "view/city_view_camera.h"
#include "view/furniture_tools.h"
#include "view/view_owners.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_preview.h"
#include "world/firm/room.h"
#include "world/staff/perform_group.h"

namespace fu = furniture;

namespace {

constexpr i16 kChairClass = 3, kDoorClass = 6;
constexpr i16 kRaisedType = 25;
constexpr float kRaisedLift = 2.0f;
constexpr float kArrowsLift = 18.0f;
// The arrows' heading past the item's.
constexpr float kItemArrowsTurn = 1.5f * std::numbers::pi_v<float>;

// The item an item standing on others would stand on at (x, y): in the
// room of that cell when there is one, else among the storey's free items.
Item* item_beneath(const Floor& s, ItemInfo& info, i32 dir, i32 x, i32 y) {
  if (const u16 r = s.get_room_at(x, y))
    if (const Room* room = room_array[r])
      return item_array[room->find_item_overlapping(info, dir, x, y, Room::kOverlapGround)];
  return item_array[s.get_item_under(info, dir, x, y)];
}

float model_top(ItemInfo& info) {
  float top = 0;
  info.get_vertical_bounds(nullptr, &top);
  return top;
}

// The storey's check of the item at the cell by its placement code; each
// shows its reason or its confirmation.
bool may_place_item(CityView& v, Floor& s, i16 id, const ItemTypeInfo& type, i8 dir, i16 x, i16 y, float z) {
  switch (type.placement) {
    case 'W':
      return s.check_wall_item(id, dir, x, y);
    case 'C':
      return s.check_ceiling_item(id, dir, x, y);
    case 'O':
      if (z != 0) return s.can_place_item(id, dir, x, y);
      v.set_info_text(txt_inter.text_item_25(), -1);
      return false;
    case 'G':
      if (item_res[id].item_class == kDoorClass) return s.check_door_place(id, dir, x, y) != 0;
      return s.can_place_item(id, dir, x, y);
    default:
      return false;
  }
}

}  // namespace

i32 CityView::make_item_preview(i32 item_id) {
  if (!item_res.has_id(item_id)) return 0;
  ItemInfo& info = item_res[item_id];
  ActorDef* model = info.get_model();
  if (!model) return 0;
  Actor* a = create_object_actor(model, kOwnerItemPreview, nullptr);
  const i32 slot = a->list_slot;
  ItemPreview* entry = item_preview_pool.get_preview(u32(slot), u32(item_id));
  a->owner = entry;
  entry->type_word = kOwnerItemPreview;
  if (!a->anim_def && info.anim_name[0]) {
    i32 record = 0, clip = 0;
    a->anim_def = animation_res.find_anim(info.anim_name, record, clip, true);
  }
  if (a->anim_def)
    a->play_animation(a->anim_def, animation_res.get_order_anim_name(0, kOwnerItemPreview, a->owner, a->anim_def), 0, 1,
                      0, 0);
  return slot;
}

void CityView::end_item_placement() {
  fu::release_slot(*this, preview_actor);
  release_arrows();
}

i32 CityView::mode_place_item() {
  Floor* s = fu::tool_storey(*this);
  if (!s) return 0;
  if (item_res.count() <= 0) return 0;
  item_record = std::clamp(item_record, 1, item_res.count());
  if (!fu::live_actor(preview_actor)) {
    preview_actor = make_item_preview(item_record);
    update_placement_cursor();
  }
  Actor* preview = fu::live_actor(preview_actor);
  if (!preview || !preview->shown) return 0;

  const i16 id = i16(item_record);
  ItemInfo& info = item_res[id];
  const ItemTypeInfo& type = item_res.get_type_of_item(id);
  const u8 code = type.placement;
  const bool with_riders = carrying_item && rider_count > 0;

  if (mouse.button_held(0)) {
    // Held, the piece stays; past a click the drag turns it.
    if (fu::turning_drag()) {
      if (fu::drag_turn(*this, item_dir, fu::item_turn)) fu::tool_sound(fu::kTurnSound);
      if (load_arrows() == 1) {
        float h = model_top(info);
        if (code == 'C' || code == 'G' || code == 'W') h += float(info.mount_height);
        if (code == 'O')
          if (const Item* base = item_array[s->get_item2_under(info, item_dir, item_x, item_y)])
            h += float(item_res[base->item_id].top_height);
        for (i32 i = 0; with_riders && i < std::min<i32>(rider_count, kMaxRiders); ++i)
          if (item_res.has_id(riders[i].record))
            h = std::max(h, model_top(item_res[riders[i].record]) + float(riders[i].height));
        arrows_height = h + storey_height(*s) + kArrowsLift;
      }
      if (arrows_actor) {
        BoundSphere sphere;
        preview->get_bounding_sphere(sphere, 1);
        fu::place_arrows(*this, sphere.center.x, sphere.center.y, item_dir, kItemArrowsTurn);
      }
    }
  } else {
    release_arrows();
    i32 wx = 0, wy = 0, wdir = 0;
    const bool by_wall = code == 'W' || type.option == 1 || info.item_class == kDoorClass;
    fu::Cell c;
    if (by_wall && pick_wall(mouse.x, mouse.y, &wx, &wy, &wdir, info.item_class, s->floor_no, get_viewed_firm())) {
      item_x = i16(wx), item_y = i16(wy), item_dir = i8(wdir);
      // Against the wall: the back touches it.
      if (type.option == 1) switch (item_dir) {
          case 0:
            item_y = i16(item_y - info.get_height(0));
            break;
          case 2:
            ++item_x;
            break;
          case 4:
            ++item_y;
            break;
          case 6:
            item_x = i16(item_x - info.get_width(6));
            break;
          default:
            return 0;
        }
    } else if (fu::pointer_cell(*this, c)) {
      item_x = i16(c.x), item_y = i16(c.y);
    }
  }
  if (item_dir != 0 && item_dir != 2 && item_dir != 4 && item_dir != 6) return 0;

  float z = 0;
  if (code == 'C' || code == 'W') z = float(info.mount_height);
  if (code == 'O')
    if (const Item* base = item_beneath(*s, info, item_dir, item_x, item_y))
      z = float(item_res[base->item_id].top_height);
  const i32 w = info.get_width(item_dir), h = info.get_height(item_dir);
  fu::place_on_storey(*preview, *s, item_x, item_y, w, h, z + (info.type == kRaisedType ? kRaisedLift : 0.0f), item_dir,
                      info.item_class == kChairClass);
  if (with_riders) fu::place_rider_previews(*this, *s, false);

  const bool allowed = may_place_item(*this, *s, id, type, item_dir, item_x, item_y, z);
  fu::mark_layout_cells(*this, *s, info, item_dir, item_x, item_y, allowed ? fu::kAllowed : fu::kRefused, 0);
  fu::mark_use_cells(*this, *s, id, item_dir, item_x, item_y);
  for (i32 i = 0; with_riders && i < std::min<i32>(rider_count, kMaxRiders); ++i) {
    const fu::RiderPlace p = fu::item_rider_place(*this, i);
    fu::mark_use_cells(*this, *s, riders[i].record, p.dir, p.cell.x, p.cell.y);
  }

  if (!allowed || !mouse.quick_click(0)) return 0;
  const i32 made = s->create_item(id, item_dir, item_x, item_y, true, false);
  if (!made) return 0;
  fu::tool_sound(fu::kAddSound);
  sound_man.play_music(fu::kInsertCue);
  if (carrying_item && item_array[made] && item_array[made]->as_stage()) {
    // The group comes back to the stage; the props it puts out are its own.
    if (PerformGroup* g = perform_group_array[pending_group]) g->set_stage(made);
    pending_group = 0;
    release_rider_previews();
  }
  if (carrying_item && rider_count > 0) fu::create_riders(*this, *s, false);
  rider_count = 0;
  carrying_item = 0;
  return made;
}
