#pragma once
// What the city view's furniture and room tools share beside their
// geometry (furniture_rules.h): the pointer and the press on the storey's
// cells, the turning drag, the tools' sounds, the arrows' and previews'
// placing and the cell marks.
#include "gfx/color_rgba.h"
#include "view/furniture_rules.h"

class Actor;
class CityView;
class Floor;
class Item;
class Room;
struct ItemInfo;

namespace furniture {

// A press held longer than this is a drag; a release within it a click.
inline constexpr u32 kClickMs = 200;
inline constexpr float kCell = 16.0f;

inline constexpr ColorRGBA kRefused(240, 0, 0, 128);
inline constexpr ColorRGBA kAllowed(0, 240, 0, 128);
inline constexpr ColorRGBA kUseCell(0, 0, 255, 128);

inline constexpr const char* kAddSound = "I_ADDITM";
inline constexpr const char* kTurnSound = "I_ADJITM";
inline constexpr const char* kRemoveSound = "I_DELITM";
// Music cue "InsertObject".
inline constexpr i8 kInsertCue = 16;

// The shown storey for a tool's frame; null when none is shown, or when a
// right click has just left the tool for mode 1.
Floor* tool_storey(CityView& view);
// While a drag is held past a click, `dir` takes the turn `rule` gives the
// move from the press's cell to the pointer's; true when it changed.
bool drag_turn(CityView& view, i8& dir, i8 (*rule)(i32 dx, i32 dy, i8 current));

// The shown storey's cell under a screen point; false when the pointer's
// ray meets no ground.
bool cell_at(CityView& view, i32 sx, i32 sy, Cell& out);
bool pointer_cell(CityView& view, Cell& out);
// The cell under the pointer and under the left button's press.
bool drag_cells(CityView& view, Cell& press, Cell& now);
// The left button is down and has been for longer than a click.
bool turning_drag();
void tool_sound(const char* name);
Actor* live_actor(i32 slot);
void release_slot(CityView& view, i32& slot);
Item* live_item(i32 record);
// Positions searched from the last entry, 0 when absent: a set in the
// storey's set list, an item in the storey's item list and in a room's.
i32 set_position(const Floor& storey, i32 set);
i32 item_position(const Floor& storey, i32 item);
i32 room_item_position(const Room& room, i32 item);

// The arrows over (x, y) at the arrows' height, turned to the tool's
// direction plus the building's heading plus `offset` radians, their clip
// of order 0 played on.
void place_arrows(CityView& view, float x, float y, i32 dir, float offset);
// The actor at the centre of the footprint (w x h cells from (x, y)) at
// height z above the storey, turned to `dir`, through the storey's matrix;
// `chair_shift` moves a chair half a cell toward its front.
void place_on_storey(Actor& actor, const Floor& storey, i32 x, i32 y, i32 w, i32 h, float z, i32 dir, bool chair_shift);
// One cell mark per cell of the footprint the item's layout occupies.
void mark_layout_cells(CityView& view, const Floor& storey, ItemInfo& info, i32 dir, i32 x, i32 y, ColorRGBA colour,
                       float height);
// The blue cells from which staff use the item, when its type has use
// positions.
void mark_use_cells(CityView& view, const Floor& storey, i16 item_id, i32 dir, i32 x, i32 y);

// Where rider i of the carried item, or of the carried set, lands now and
// how it is turned.
struct RiderPlace {
  Cell cell;
  i32 dir = 0;
};
RiderPlace item_rider_place(const CityView& view, i32 i);
RiderPlace set_rider_place(const CityView& view, i32 i);
// The riders' previews at their places, at their heights.
void place_rider_previews(CityView& view, const Floor& storey, bool set);
// Each rider made again at its place, paid for, in list order; its preview
// released whether or not it could be made. The riders made.
i32 create_riders(CityView& view, Floor& storey, bool set);

}  // namespace furniture
