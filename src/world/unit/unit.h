#pragma once
// Every person inside a building or a place is a unit: a type, a look, a
// storey, a cell and a position, a facing, a task with three put-aside
// tasks, orders, props, an inventory and the items it uses. The unit
// classes (customer, chef, staff ...) derive from Unit, register a maker
// under their unit type (unit_array.h) and fill the class slots below.
#include <span>
#include <vector>

#include "core/record_layout.h"
#include "gfx/color_rgba.h"
#include "game/actor_link.h"
#include "game/world_object.h"
#include "platform/bytes.h"
#include "world/traffic/traffic_types.h"
#include "world/unit/unit_custom_anim.h"
#include "world/unit/unit_morph.h"
#include "world/unit/unit_types.h"

class ActorDef;
class Firm;
class Floor;
class Item;
class TransformNode;
class Font2D;
class ItemPlace;
struct InventoryRecord;
class UnitCustomer;
class UnitStaff;
class UnitChef;
class UnitServer;
class UnitPorter;
class UnitCaptain;
class UnitReceptionist;
class UnitPlayer;
class UnitPerformer;
class AnimDef;
class Actor;
class MorphDef;

// One order as a task gives it and the unit keeps it (14 bytes).
struct UnitDestination {
  i32 order = 0;  // 0..123; -1 asks whether any order could start
  u32 target = 0;
  i16 argument = 0;
  i16 x = 0, y = 0;

  static UnitDestination set(i32 order, u32 target, i16 x, i16 y, i16 argument) {
    return {order, target, argument, x, y};
  }
  bool operator==(const UnitDestination&) const = default;
};

// The step of the body a unit performs (10 bytes).
struct UnitAction {
  i32 action = 0;  // 0..508
  i16 a1 = 0, a2 = 0, a3 = 0;
  bool operator==(const UnitAction&) const = default;
};

// One carried prop: an item made for the unit, held at a bone slot.
struct UnitProp {
  static constexpr i32 kPerList = 4;
  static constexpr i32 kRightHand = 0, kLeftHand = 1, kFourth = 2, kHead = 3;
  u32 item = 0;  // 0 empty
  i8 fade = 0;   // 1..10 fading in, -1..-10 fading out, 0 steady
  i32 place = 0;
  u8 kept = 0;  // released only when forced
  float offset[3] = {};
  i32 angles[3] = {};
  // The fade's level before it is cut to the item's transparency byte.
  float level = 255;
};

// An item the unit animates while it uses it (a chair pulled out).
struct UnitItemAnim {
  static constexpr i32 kCount = 4;
  u32 item = 0;  // 0 empty
  i16 code = 0;  // item animation code 0..41
  u32 start = 0;
};

// How far a chair slides and turns while a unit plays a sitting or
// standing clip (animation code) at fraction t of it, for a chair facing
// `dir`; false for other codes.
bool chair_slide(i32 code, float t, i32 dir, float& dx, float& dy, float& degrees);

// A unit's task record (19 bytes).
struct UnitTask {
  static constexpr i32 kVarCount = 5;
  u32 task = 0;  // 0..26, 0 none
  i16 argument = 0;
  u32 start = 0;  // game milliseconds when set
  i32 state = 0;
  u8 vars[kVarCount] = {};
  bool operator==(const UnitTask&) const = default;
};

// One entry of a class's task table.
struct UnitTaskHandlers {
  void (*begin)(Unit&) = nullptr;
  void (*process)(Unit&) = nullptr;
  void (*order_done)(Unit&, i16 success) = nullptr;
  void (*end)(Unit&) = nullptr;
};

// A class's task table: the entry of task n is n - first.
struct UnitTaskTable {
  i32 first = 0;
  std::span<const UnitTaskHandlers> entries;
  const UnitTaskHandlers* entry(u32 task) const {
    const i64 i = i64(task) - first;
    return i >= 0 && i < i64(entries.size()) ? &entries[size_t(i)] : nullptr;
  }
};

inline constexpr i32 kUnitTaskNameCount = 27;
// The task number whose name equals the text without regard to case; -1.
i32 unit_task_by_name(const char* name);
// Empty outside 0..26.
const char* unit_task_name(i32 task);

// The campaign's story characters, 1..13 (game/tables/story_character.h):
// number 9 answers to every name that holds its code; the others to the
// whole code, without regard to case.
i32 story_character_by_name(const char* name);
// Null outside 1..13.
const char* story_character_name(i32 number);

// The unit's fields from its record number to the path's walk targets: the
// block a saved unit keeps after its world-object state. The offsets in
// the list below are those of the whole unit object (the block starts at
// +80). Pointer slots are kept as zeros; the morph-list word says whether
// morph records follow.
struct UnitFields {
  static constexpr u32 kBase = 80;
  static constexpr u32 kSize = 1027;
  static constexpr i32 kBoneSlots = 11;
  static constexpr i32 kStackSize = 3;
  static constexpr i32 kItemAnimBytes = 40;
  static constexpr i32 kWalkTargets = 3;

  i16 record_no = 0;
  u16 unit_type = 0;
  i16 story_character = 0;  // -1 until computed
  u16 floor = 0;
  u16 room = 0;
  u8 setup_state = 0;  // 0 released, 255 set up, else set up at the next frame
  u8 flags = 0;
  UnitLook look;
  u32 actor = 0;
  u32 head_actor = 0;
  i16 bone_slots[2 * kBoneSlots] = {};  // (slot id, bone index) pairs
  u8 bones_built = 0;
  u8 needs_pass = 0;
  UnitTask task;
  UnitTask last_task;
  UnitTask task_stack[kStackSize];
  u8 stack_count = 0;
  u8 push_argument = 0;
  u32 seat_item = 0;
  u32 door_item = 0;
  u32 job_items[3] = {};
  // The carried props, first list then the right hand's (the fade levels
  // are stored after the unit's lists).
  UnitProp props[2][UnitProp::kPerList] = {};
  u32 held_items[2] = {};
  u16 partner = 0;
  UnitDestination saved_order;
  u8 idle_style = 0;  // the staff classes' idle pose
  float pos_x = 0, pos_y = 0, pos_z = 0;
  // The custom-animation group and its current command, 0 none.
  i16 anim_group = 0;
  i16 anim_command = 0;
  u32 morph_list = 0;  // non-zero: morph records follow in the saved form
  u16 morph_count = 0;
  i16 ground_x = -1, ground_y = -1;  // world units of the held 2 x 2 block
  u8 facing = 0;                     // 256 steps a turn
  float head_turn[3] = {};
  float head_target[3] = {};
  UnitAction action;
  i16 anim_action = 0;
  i16 clip_index = 0;
  i8 clip_flag = 0;
  i16 pending_anim_action = -1;
  i16 pending_clip_index = -1;
  i8 pending_clip_flag = -1;
  u32 action_start = 0;
  UnitDestination cur_order;
  UnitDestination next_order;
  u8 skip_order_done = 0;
  u8 arrival_facing = 0;
  u8 item_anims[kItemAnimBytes] = {};
  float order_stamp = 0;
  u32 idle_start = 0;
  u8 walk_style = 0;
  u16 anim_counter_count = 0;
  // The custom animation's current parameter, 0 none.
  i16 custom_anim = 0;
  u8 seat_side = 0;  // 0 standing, 1 front, 2 back, 3 booth
  i32 last_action = 0;
  i32 prev_action = 0;
  i16 last_custom_anim = 0;
  u8 blocked = 0;
  u32 wait_ms = 0;
  u16 path_capacity = 0;
  i32 path_index = 0;
  i32 path_length = 0;
  i32 crowd_distance = 0;
  i16 walk_targets[2 * kWalkTargets] = {};
  u8 walk_target_count = 0;
  KV_RECORD_MEMBERS
};

class Unit : public WorldObject {
 public:
  // Flag bits.
  static constexpr u8 kRemoved = 0x01, kHoldsCells = 0x02, kSeated = 0x04, kInterrupted = 0x08, kStanding = 0x10,
                      kMorphState = 0x20, kMakeWay = 0x40, kScriptFlag = 0x80;
  // The view draws a ground shadow under a unit whose standing bit is set:
  // that bit is the unit's shadow flag too.
  static constexpr u8 kShadow = kStanding;
  static constexpr u8 kSetUp = 255;
  static constexpr u8 kSetUpLater = 15;
  static constexpr i32 kMaxInventory = 100;
  static constexpr i32 kPathStart = 10;  // waypoints at set-up
  static constexpr i32 kMaxPathCapacity = 32767;
  static constexpr u32 kMorphRecordSize = 714;
  // The world-object type of units (their actors' owner kind).
  static constexpr u32 kObjectType = 10;
  static constexpr i32 kMaxHeadDegrees = 45;
  // Radians the head turns per game millisecond (45 degrees a second).
  static constexpr float kHeadTurnRate = 0.000785398f;
  // Orders and actions this base reads.
  static constexpr i32 kOrderStop = 0, kOrderSitWait = 1;
  static constexpr i32 kActionIdle = 0, kActionSitIdle = 32;

  Unit();
  ~Unit() override;
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  // The factory (unit_array.cpp): a constructed unit of the type; null for
  // a type outside 1..14 or without a registered class.
  static Unit* create_unit(i32 unit_type);

  // ---- set-up and release ----
  void init(i32 type, u16 floor, i32 cell_x, i32 cell_y, const UnitLook& look, u32 c1 = 0, u32 c2 = 0, u32 c3 = 0);
  void deinit() override;
  // The unit's state through the parts of its classes, as a stream.
  bool write(File& file) override;
  bool read(File& file) override;
  // 0 not set up, 2 set up, 1 set up again at the next frame.
  i32 setup_state() const;
  void set_standing_free() { f.flags |= kStanding; }
  void reset_state();
  void reset_orders();
  // Type and look stored, the unit put on a random free spot of the storey
  // (else at the cell) and set up by the next frame's pre-step.
  void place_at_random_spot(i32 type, u16 floor, i32 cell_x, i32 cell_y, const UnitLook& look);

  // ---- the class slots ----
  virtual void init_class(u32, u32, u32) {}
  virtual void on_reset() {}
  virtual void process_class() {}
  virtual UnitCustomer* as_customer() { return nullptr; }
  virtual UnitStaff* as_staff() { return nullptr; }
  virtual UnitChef* as_chef() { return nullptr; }
  virtual UnitServer* as_server() { return nullptr; }
  virtual UnitPorter* as_porter() { return nullptr; }
  virtual UnitCaptain* as_captain() { return nullptr; }
  virtual UnitReceptionist* as_receptionist() { return nullptr; }
  virtual UnitPlayer* as_player() { return nullptr; }
  virtual UnitPerformer* as_performer() { return nullptr; }
  virtual i16 task_count() { return 0; }
  virtual void choose_task() {}
  virtual void task_begin() {}
  virtual void task_end() {}
  virtual void task_process() {}
  virtual void order_done(i16) {}
  // The classes with unique models call substitute_unique_anim here.
  virtual void post_process() {}
  virtual void class_hook_a() {}
  virtual void class_hook_b() {}
  virtual void class_hook_c() {}
  // The class parts of the saved unit, each class after its base's.
  virtual void write_parts(ByteWriter& w) const;
  virtual bool read_parts(ByteReader& r);
  void run_hooks() {
    class_hook_b();
    class_hook_a();
  }

  // ---- where it is ----
  Floor* get_floor() const;
  Firm* get_firm() const;
  void set_location(u16 floor, i32 cell_x, i32 cell_y);
  u16 update_room();
  i32 cell_x() const { return f.ground_x >> 4; }
  i32 cell_y() const { return f.ground_y >> 4; }
  i32 pos_cell_x() const { return i32(f.pos_x / 16.0f); }
  i32 pos_cell_y() const { return i32(f.pos_y / 16.0f); }
  // -1 for x or y keeps the held cell. False leaves the unit where it was.
  bool transfer_to_floor(u16 floor, i32 cell_x, i32 cell_y);
  bool transfer_to_level(i32 level, i32 cell_x, i32 cell_y);
  bool is_at_rest() const;
  bool is_on_stairs() const;
  static bool is_idle_action(i32 action);

  // ---- facing and head ----
  void set_facing(u8 facing) { f.facing = facing; }
  void turn_around();
  void turn_to_unit(i32 unit);
  i32 look_at_unit(i32 unit);
  void set_head_turn_x(float degrees);
  void set_head_turn_y(float degrees);
  void set_head_turn_z(float degrees);
  void reset_head_turn();
  bool faces_place(const ItemPlace& place) const;
  // The head's step toward its targets over `game_ms` game milliseconds.
  void turn_head(u32 game_ms);

  // ---- items ----
  void use_item(i32 item, bool add, i32 slot);
  bool item_in_use(i32 item) const;
  bool front_seat_blocked(const ItemPlace& chair) const;
  i32 find_free_item(i32 item_class, i32 item_type, ItemPlace* out, bool random) const;
  i32 find_free_item_on_floor(const Floor& floor, i32 item_class, i32 item_type, ItemPlace* out, bool random) const;
  i32 find_free_item_in_room(u16 room, i32 item_class, i32 item_type, ItemPlace* out, bool random) const;
  void drop_item(u32* item, u8 flag);

  // ---- inventory (record numbers of inventory_array) ----
  i32 inventory_count() const { return i32(inventory.size()); }
  InventoryRecord* get_inventory(i32 position) const;
  i32 add_inventory(i16 kind, u16 id, float amount, u16 quality, float unit_price);
  void del_inventory(i32 position);
  // del_inventory after a chef of a restaurant left every dish of its menu
  // (the stock set aside for them was the chef's).
  void remove_inventory(i32 position);
  bool inventory_at_least(i32 position, float amount) const;
  void use_inventory(i32 position, float amount);

  // ---- tasks (unit_task.cpp) ----
  i32 set_task(u32 task, i16 argument);
  i32 end_task(u8 stop_now);
  void end_all_tasks();
  void push_task(u8 argument);
  void pop_task();
  bool task_stack_full() const { return f.stack_count >= UnitFields::kStackSize; }
  void finish_task(u8 success);
  void next_task_state() { ++f.task.state; }
  void set_task_only(u32 task);
  void clear_task_only() { f.task.task = 0; }
  i32 interrupt_with_order(const UnitDestination* order);
  i32 interrupt_with_task(const UnitTask* task);
  i32 can_interrupt() const;
  void end_interruption();
  // The class's handler of the current task, called from its task slots.
  void run_task_begin(const UnitTaskTable& table);
  void run_task_process(const UnitTaskTable& table);
  void run_task_order_done(const UnitTaskTable& table, i16 success);
  void run_task_end(const UnitTaskTable& table);

  // ---- orders and actions (unit_order.cpp) ----
  // 0 refused, 1 queued behind a closing action, 2 started.
  i32 go_to(UnitDestination order);  // by value: callers pass the unit's own next order
  // 2 a new order may start now, 1 only after a closing action (started
  // unless check-only), 0 not at all.
  i32 prepare_for_order(i32 order, bool check_only);
  // What prepare_for_order would answer, changing nothing.
  i32 order_readiness(i32 order) const;
  // 1: the begin handler may run now; 0: the unit walks (or passes a door)
  // first. `place` receives the order's item for uses-item orders.
  i32 run_order(ItemPlace* place);
  bool is_busy_for_order() const;
  void process_order();
  // A walk to a door's place or to the stairs' foot or head given up one
  // cell from it: two units, each on part of that place, would wait for
  // each other for good, so the door is passed or the stairs taken from
  // where the unit stands (the pass is a jump to the far side, the stair
  // walk starts with a move to its first point).
  bool goes_on_from_here() const;
  void end_order(i16 success);
  bool has_queued_order() const { return f.next_order.order > kOrderSitWait; }
  UnitDestination idle_order() const;
  i32 sit_on(const ItemPlace& seat, i16 argument);
  i32 stand_up();
  // `extra`: the push-walk-target flag of walking actions, the wait of 18.
  void set_action(const UnitAction& action, i32 extra);
  void set_action(i32 action, i16 a1 = 0, i16 a2 = 0, i16 a3 = 0) { set_action(UnitAction{action, a1, a2, a3}, 0); }
  void wait_action(u32 ms);
  // 1 the action has finished, 0 not yet, 2 a movement step replaced it.
  i32 process_action();
  bool is_in_order_32() const { return f.action.action == kActionSitIdle; }
  bool is_sitting_idle() const { return f.action.action == 30 || f.action.action == kActionSitIdle; }
  // The door between the unit's room and the room at the cell; 0 when the
  // cell is in the unit's room or no door leads there.
  u32 find_door_on_way(i32 x, i32 y) const;
  // 0 no room or no door beyond, 1 a door (with the room beyond), 2 failure.
  // Of a room with several doors, the one on the way to the goal cell when
  // one is given, else the last placed.
  i32 find_room_exit(i32 x, i32 y, u16& room_beyond, u32& door, i32 goal_x = -1, i32 goal_y = -1) const;
  // The room exit through one door, seen from a cell of the room.
  i32 room_exit_through(i32 door_no, u16 room_no, u16& room_beyond, u32& door) const;
  // Whether another unit holds the 2 x 2 block at the cell.
  bool door_place_held(i32 x, i32 y) const;
  // The clip of the current action: its duration in game milliseconds and
  // whether it has played once since the action started.
  float get_anim_duration() const;
  bool is_anim_done() const;

  // ---- actor support (unit_actor.cpp) ----
  // n is 1..4; an empty entry outside.
  UnitItemAnim get_item_anim(i32 n) const;
  // Entries whose item still exists.
  i32 item_anim_count() const;
  // Ignored while four live entries are held.
  void add_item_anim(u32 item, i16 code);
  void clear_item_anims();
  void remove_item_anim(i32 n);
  // A unique model's own idle and walk clips and the heavy seated ones;
  // true when one replaced the action.
  bool substitute_unique_anim();
  void clear_standing_free() { f.flags &= u8(~kStanding); }
  bool has_shadow() const { return (f.flags & kShadow) != 0; }
  void clear_shadow_flag() { f.flags &= u8(~kShadow); }
  // Slots 1 head, 2 left hand, 3 right hand, 4 spare: the bone of that id
  // in the tree of the unit's model (its unique model, else its body),
  // else the UNITMDL default; built once.
  void init_bone_slots();
  // The model the unit's look shows: its unique model, else its body; null
  // when the look names none.
  ActorDef* body_model();
  // 0 for a slot that is not in the table.
  i32 get_bone_of_slot(i32 slot);
  // The view prepares the unit's actor again; true.
  bool refresh_actor();
  // Off the storey's list and on again, the actor prepared again and its
  // clip resumed at the same frame.
  void reload_actor();
  // The carried items' actors in the view take their display state again.
  void refresh_carried_item_actors();
  // The body, the carried items' and the head's actors leave the view (the
  // unit leaves its storey).
  void release_actors();
  // Places or animates the actor of an item this unit animates: a chair
  // slides with the sitting clips, other items play their clip.
  void update_item_actor(Actor* actor);
  // Where a chair stands (storey units, before the storey's matrix) and how
  // far it is turned, in the current clip; false when the clip moves none.
  bool chair_placement(const Item& chair, float& x, float& y, float& degrees) const;
  // The bone node of a slot on the unit's actor in the city view; null
  // without one.
  TransformNode* bone_node(i32 slot);
  // The same on a body actor the caller holds.
  TransformNode* bone_node(Actor& body, i32 slot);
  // Hangs the node from the slot's bone; with a position, its local matrix
  // becomes the three angles' rotation (degrees) moved there. True.
  bool attach_to_bone(TransformNode& node, i32 slot, const float* position, i32 a1, i32 a2, i32 a3);
  // The head bone turned by the head-turn angles.
  void apply_head_turn();
  // The text above the head bone in the unit's view (see head_text_shown);
  // `option` goes to the font as its colour mode.
  void draw_text_over_head(Font2D* font, const char* text, ColorRGBA colour, const float* offset3, const float* offset2,
                           i16 option, bool centre);
  // Whether a text over the unit's head is drawn: its restaurant's storey
  // shown in the city view, or, outside restaurants, the place view.
  bool head_text_shown() const;

  // ---- carried props (unit_props.cpp); hands 'l', 'r', 'h', other ----
  // The new item's record number; 0 for a record outside the table, a type
  // that is not carried or a full list.
  i32 attach_prop(i32 item_id, i32 place, i32 fade, const float* offset, u8 kept, i32 a1, i32 a2, i32 a3);
  i32 carry_item(i32 item_type, char hand, i32 fade, const float* offset = nullptr, u8 kept = 0, i32 a1 = 0, i32 a2 = 0,
                 i32 a3 = 0);
  i32 carry_item_by_name(const char* name, char hand, i32 fade, const float* offset = nullptr, u8 kept = 0, i32 a1 = 0,
                         i32 a2 = 0, i32 a3 = 0);
  // The restaurant's table-setting item of the type (a random item of the
  // type when the setting names none) in the hand, shown at once; 0 when
  // the setting has no entry for the type.
  i32 carry_tableware(i16 item_type, char hand);
  i32 hold_prop(i32 item_type, i32 fade, const float* offset = nullptr, u8 kept = 0, i32 a1 = 0, i32 a2 = 0,
                i32 a3 = 0);
  bool find_carried_item(i32 item_type, u32& item, char& hand);
  // List flag non-zero: the first list (left hand, head, fourth place).
  void release_prop(u32 item, i32 list_flag, i32 fade, bool force);
  void release_list(i32 list_flag, i32 fade, bool force);
  void release_carried_items(i32 fade, bool force);
  void release_hand(char hand, i32 fade, bool force);
  void release_item_type(i32 item_type, char hand, i32 fade, bool force);
  void drop_props(u32 item, i32 fade, bool force);
  i32 carried_item_count_1() { return compact_props(0); }
  i32 carried_item_count_2() { return compact_props(1); }
  void fade_props();
  // Story character 1's own prop, taken or put away at once.
  static constexpr i32 kStoryPropType = 78;
  void take_story_prop();
  void put_away_story_prop();

  // ---- movement (unit_move.cpp, unit_stairs.cpp) ----
  float walk_speed();
  // walk_speed, at most 15 world units.
  float step_distance();
  // 0 still walking, 1 arrived at the last walk target, 2 action replaced.
  i32 walk_path_step(float step);
  // 0 still waiting, 2 the action was replaced.
  i32 wait_step();
  // 1 when the stair action has finished.
  i32 stairs_step();
  void claim_ground(i32 world_x, i32 world_y);
  void release_ground();
  void release_claimed_cells();
  // Fills the block without recording a ground cell (the caller does).
  void claim_cells(i32 x, i32 y);
  // Level -128: the unit's own storey.
  bool can_step_to(i32 x, i32 y, i32 level) const;
  static bool cells_free(const Floor& floor, i32 x1, i32 y1, i32 x2, i32 y2);
  // Mode 1 free, 2 taken by a unit; door-frame and stage cells remember it.
  static void fill_cells(Floor& floor, i32 x1, i32 y1, i32 x2, i32 y2, i32 mode);
  void ask_to_make_way(i32 x, i32 y);
  // The units whose blocks touch the unit's own, up to four: those that box
  // it in when no step leads on.
  void ask_neighbours_to_make_way();
  bool find_detour(i32& x, i32& y) const;
  // False when three are held.
  bool push_walk_target(i32 x, i32 y);
  bool top_walk_target(i32& x, i32& y) const;
  // n is 1..3 from the bottom; false outside the held ones.
  bool walk_target(i32 n, i32& x, i32& y) const;
  void pop_walk_target();
  void remove_walk_target(i32 n);
  void clear_walk_targets();
  i32 last_walk_target_x() const;
  i32 last_walk_target_y() const;
  void clear_path();
  // A path from the unit's cell to the 2 x 2 block at the cell; false none.
  // Where the block cannot be reached the path leads to the reachable cell
  // nearest to it, unless `whole` asks for a path to the block or none.
  bool search_path(i32 x, i32 y, bool whole = false);
  // The restaurant is in its unwatched mode.
  bool is_unwatched() const;
  // At most 32 steps of 256 toward the facing.
  void turn_toward(u8 facing);
  // The staff classes' skill rating 0..100 for their walking speed; below
  // 0 for units without one.
  virtual float walk_skill() const { return -1; }

  // ---- clips outside the order step (unit_process.cpp) ----
  // Plays the clip of an action on an actor that shows this unit (null:
  // the unit's own actor of the city view); again only for another action,
  // a changed custom animation or a clip that has run out.
  void play_order_anim(i32 action, u32 start, u32 blend_ms, float speed, Actor* actor);
  // Milliseconds left of the clip on the actor (looping clips: of the
  // current round); 0 without one.
  static u32 anim_time_left(const Actor* actor);

  // ---- custom animations (unit_custom_anim.cpp) ----
  // Group `group` (1-based) of the custom-animation table from its first
  // command, its Goto counters added after any held, under ORDER_CUSTOM;
  // what go_to answers for that order.
  i32 start_custom_anim(i32 group);
  // Plays the sequence out at once: custom_anim_step until it ends, at
  // most kFinishSteps steps (a looping sequence stops there).
  static constexpr i32 kFinishSteps = 100;
  void finish_custom_anim();
  // Advances the script until a clip plays (0) or it ends (1). With
  // `start`, the place it stands on is tested before any advance.
  i32 custom_anim_step(bool start = false);
  // Action 503 at a Stop, 502 at a Sequence, 0 past the end (1 ended);
  // 0 for anything else.
  i32 custom_anim_end_test();
  // The clip of the current Sequence or Stop parameter; null otherwise.
  const char* get_custom_anim_clip() const;
  void add_anim_counter(u16 command, i16 count);
  // n is 1-based; null outside.
  UnitAnimCounter* get_anim_counter(i32 n);
  // The newest counter of the command; null when none.
  UnitAnimCounter* find_anim_counter(u16 command);
  void clear_anim_counters();

  // ---- face morphs (unit_morph.cpp) ----
  // Appends the valid keys of SCRIPT\UNIT\<name>.txt; false for a missing
  // file or a name that leaves that folder.
  bool load_face_morphs(const char* name);
  void add_face_morph_key(const char* name, const MorphKey& key);
  void clear_face_morphs();
  // Every key stamped with the application clock (or `now`), looping or not.
  void start_face_morphs(bool loop);
  void start_face_morphs(bool loop, u32 now);
  void stop_face_morphs();
  // Keys played out stop; a looping list that has stopped starts again.
  void update_face_morphs();
  void update_face_morphs(u32 now);
  // The active key's weights on the face (the actor's first morph object).
  void apply_face_morph(Actor* actor);
  void apply_face_morph(MorphDef& face, u32 now);

  // ---- the frame step (unit_process.cpp) ----
  void process();
  void pre_process();
  void post_process_base();

  // ---- looks (unit_look.cpp) ----
  void choose_look();
  void apply_uniform(i32 uniform);
  bool has_unique_model() const { return f.look.unique_model != 0; }
  // Story characters 10 and 11 and unique models of kind 2 carry the fourth
  // place's props 16 units higher.
  bool raises_props();
  bool is_model_class_1_or_6() const { return f.look.model_class == 1 || f.look.model_class == 6; }
  bool is_chef_with_unique_model() const { return f.unit_type == kUnitChef && has_unique_model(); }
  bool is_customer_with_unique_model() const { return f.unit_type == kUnitCustomer && has_unique_model(); }
  i32 get_gender() const { return gender_of_model_class(f.look.model_class); }
  static i32 gender_of_model_class(i32 model_class);
  i32 get_story_character();
  // The animation set of the look: the alternative one of a model of kind
  // 2 when its class has one, else the class's; null without either.
  void choose_anim_set();

  // Accessors of subclass fields: the customer's opinion count and the
  // staff block's reputation byte; 0 for other classes.
  virtual i32 get_list_count() { return 0; }
  virtual u8 get_staff_byte() { return 0; }

  bool is_removed() const { return (f.flags & kRemoved) != 0; }

  // The shared waiting-time accumulator: units that wait add the frame's
  // elapsed milliseconds.
  inline static float waiting_time = 0;

  UnitFields f;
  // The embedded object and its two words: kept zero, destroyed with the unit.
  WorldObject attached;
  u32 attached_words[2] = {};
  AnimDef* anim_set = nullptr;
  std::vector<u32> path;  // f.path_capacity waypoints, (x, y) 16-bit pairs
  // f.morph_count timed keys, and the face's weights, one a morph target.
  std::vector<UnitMorphKey> morph_keys;
  std::vector<float> morph_weights;
  // f.anim_counter_count entries.
  std::vector<UnitAnimCounter> anim_counters;
  std::vector<u16> inventory;  // at most 100
  UnitProp (&props)[2][UnitProp::kPerList] = f.props;
  // The owner of the head actor of the view (its index is the head's slot).
  ActorLink head_link;
  // When the view last asked the unit's actors to take their lights again.
  u32 last_relight = 0;
  // The pudding-freezing order's second pass; per unit so that two cooks
  // freezing at once keep their own passes. Not saved.
  u8 freeze_pass = 0;

 private:
  void claim_cells();
  void release_cells();
  bool plan_item_approach(ItemPlace& place, i32& tx, i32& ty, bool& path_ready);
  i32 give_up_walk();
  bool catch_up(float step, i32 units, i32 quota);
  bool move_toward_3d(float x, float y, float z, float step);
  bool stand_check();
  bool props_shown_at_once() const;
  void put_item_anim(i32 n, const UnitItemAnim& e);
  i32 compact_props(i32 list);
  i32 unique_model_kind() const;
  i32 eating_step(bool drink);
};
