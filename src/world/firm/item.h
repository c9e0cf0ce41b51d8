#pragma once
// One placed interior object of a storey: a chair, a stove, a door, a
// plate on a table. Made from an ITEM record (its class, type, model and
// footprint), it stands at a cell of one storey, maybe inside a room, in
// one of four directions, and lives in `item_array` under its record
// number. Units register in its user slots while they use it.
#include "game/actor_link.h"
#include "game/world_object.h"
#include "gfx/color_rgba.h"
#include "platform/bytes.h"
#include "world/firm/firm_types.h"

class ItemDoor;
class ItemWallDoor;
class ItemChair;
class ItemDChair;
class ItemSetHead;
class ItemStairs;
class ItemClass22;
class ItemTableware;
class ItemDish;
class ItemClass1;
class ItemClass15;
class ItemFoodLift;
class ItemLight;
class ItemMarker;
class ItemTV;
class ItemStage;
class ItemStageProp;
class ItemPlace;
class Actor;

// The item's own fields after the first game-object state; the item array
// copies them from a template as one block.
struct ItemFields {
  static constexpr i32 kTagSize = 20;

  WorldObject second_state;  // a second game object, carried unchanged
  u32 link_word = 0;
  i32 emitter = 0;  // emitter manager record, 0 none
  i32 item_set = 0;
  i32 item_recno = 0;
  u16 floor_recno = 0;
  u16 room_recno = 0;  // 0 outside rooms
  i16 item_class = 0, item_type = 0, item_id = 0;
  i8 direction = 0;                    // 0, 2, 4 or 6
  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // inclusive footprint
  u8 view_bytes[6] = {};               // the views' bookkeeping
  i32 actor = 0;                       // the view's actor record, 0 none
  i32 view_word = 0, view_word2 = 0;
  u8 alpha = 255;   // 0 gone .. 255 fully shown
  i32 carrier = 0;  // the unit holding the item
  u8 flags = 0;
  i16* user_slots = nullptr;  // a unit record a slot, 0 free; owned
  i16 user_count = 0;
  char tag[kTagSize] = {};
};

class Item : public WorldObject, public ItemFields {
 public:
  // The owner of the particle effect's actor (its index is the emitter).
  ActorLink emitter_link;
  // The actor of the companion model the view may add, 0 none, and the
  // direction it was made for.
  i32 companion_actor = 0;
  i8 companion_state = 0;
  // The height of a place's ground under the item, 0.0 until the view has
  // asked the place; not saved.
  float walk_height = 0;

  static constexpr u8 kRemoving = 2, kHeld = 4;

  Item();
  ~Item() override;
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  // From the ITEM record: class, type, the footprint at the direction with
  // (x, y) its top-left cell, and a zeroed slot table of the record's user
  // count (none for a count of 0 or below).
  void init(i16 id, i8 dir, i16 x, i16 y);
  // Releases the actor, the emitter and the user slots; clears the carrier.
  void deinit() override;

  virtual void on_create() {}
  virtual void on_delete() {}
  // Frees the user slots of units that are gone or leaving.
  virtual void purge_users();

  virtual ItemDoor* as_door() { return nullptr; }
  virtual ItemWallDoor* as_wall_door() { return nullptr; }
  virtual ItemChair* as_chair() { return nullptr; }
  virtual ItemDChair* as_dining_chair() { return nullptr; }
  virtual ItemSetHead* as_set_head() { return nullptr; }
  virtual ItemStairs* as_stairs() { return nullptr; }
  virtual ItemClass22* as_class22() { return nullptr; }
  virtual ItemTableware* as_tableware() { return nullptr; }
  virtual ItemDish* as_dish() { return nullptr; }
  virtual ItemClass1* as_class1() { return nullptr; }
  virtual ItemClass15* as_class15() { return nullptr; }
  virtual ItemFoodLift* as_food_lift() { return nullptr; }
  virtual ItemLight* as_light() { return nullptr; }
  virtual ItemMarker* as_marker() { return nullptr; }
  virtual ItemTV* as_tv() { return nullptr; }
  virtual ItemStage* as_stage() { return nullptr; }
  virtual ItemStageProp* as_stage_prop() { return nullptr; }

  // The slot the unit now holds, or -1. A slot of 0 or more is taken over
  // whatever it held; -1 picks one of the free slots at random.
  i32 claim_user_slot(i16 unit, i32 slot);
  void release_user(i16 unit);
  i32 find_user(i16 unit) const;
  // A food-lift part answers for its whole lift; an item being removed
  // counts as in use, a wall door while units pass it; otherwise the given
  // slot (-1: any slot) is taken.
  bool is_in_use(i32 slot) const;
  // At most kTagSize - 1 characters are kept.
  void set_tag(const char* text);

  bool is_removing() const { return (flags & kRemoving) != 0; }

  // The record of the set's table-set head (class 18) for an item of a
  // set, else the dining place's own head field; 0 none.
  i32 get_set_head_key();
  ItemSetHead* get_set_head();

  // The placement copy the use-position questions take.
  void get_place(ItemPlace& out);
  // The model's lowest and highest height raised by what the item stands
  // on: its mount height, or the top of the item under it; either may be
  // null.
  void get_vertical_extent(float* bottom, float* top);
  // Drawn in every plain pass; in a shadow pass only once fully shown,
  // and never the openings, doors, stairs and class-22 items while an
  // interior is shown.
  bool is_visible_in_view(View3D* view, i32 arg) override;

  // ---- per-frame steps while the actor is staged (item_frame.cpp) ----
  // Alpha towards 255, or towards 0 while being removed.
  void update_fade();
  void update_actor();
  void update_emitter();
  // Stage textures named like "electricity" flicker between three.
  void update_electricity();
  void play_order_animation(i32 order, u32 start, i32 ignored, u8 loop, Actor* actor);
  // Keeps the item's own clip (order 0) running on the actor: started
  // looping once, while nothing else has played a clip on it.
  void run_animation(Actor* actor);

  // The state block, the 77-byte image of the item's fields and, when
  // there are user slots, their values; subclasses add their own after.
  virtual void write_image(ByteWriter& w) const;
  // False at a short image, a class or type other than the ITEM record's,
  // or a negative slot count. The actor and emitter are cleared.
  virtual bool read_image(ByteReader& r);

 private:
  bool slots_in_use(i32 slot) const;
};

// The head of a dining set: the set's dining places in its seat slots.
class ItemSetHead : public Item {
 public:
  static constexpr i32 kSeatSlots = 4;
  ItemSetHead* as_set_head() override { return this; }
  // The item's image, then the four seat slots.
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  // Whether one dining place sits opposite or round a corner from another.
  using PlaceRelation = bool (*)(i32 place, i32 other);
  static constexpr i16 kChairClass = 3;

  // The chairs among the entries of the head's SET record; 0 without a
  // live set. Only the first kSeatSlots of them get slots.
  i32 seat_slot_count() const;
  // Seat slots whose item is live.
  i32 count_linked_items() const;
  // The dining place of slot i (1-based); null when gone.
  ItemDChair* get_linked_item(i32 i) const;
  // The slot (1-based) that holds the place, taking the first that is free
  // or whose place is gone; 0 when every slot is held.
  i32 link_place(i32 place);
  // Links every live dining place of the head's set.
  void link_places();
  void unlink_places();
  // Reorders the linked places so that a party sits together: the first
  // among those with the most relations, then always places related to
  // those already chosen; ties are drawn at random.
  void order_places(PlaceRelation related);
  // The same by the dining places' own relations.
  void order_places();

  i32 seat_slots[kSeatSlots] = {};  // dining place records, 0 free

 private:
  i32 walked_slots() const;
};

// A coloured marker the event scripts place and recolour.
class ItemMarker : public Item {
 public:
  ItemMarker* as_marker() override { return this; }
  // A new colour reaches the model at the actor's next update_actor.
  void set_colour(ColorRGBA value);
  // The item's image, then the colour.
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  ColorRGBA colour{0, 255, 0, 255};
};
