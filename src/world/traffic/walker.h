#pragma once
// Walkers, global `walker_array`: the street form of a visitor. A party
// walks as one leader and up to three followers that the leader keeps in
// formation around itself; a single visitor walks alone. The embedded proxy
// owns the walker's second actor, so code holding only that actor finds the
// walker.
#include <unordered_map>
#include <vector>

#include "core/dyn_array.h"
#include "core/object_array.h"
#include "game/world_object.h"
#include "platform/bytes.h"
#include "world/traffic/traffic_types.h"

class City;
class CityMap;
class Firm;
class CityMapNode;
class NodeStack;
class PathNodes;
struct PathLink;
struct PathNode;

// The world-object types the city view gives a walker's two actors.
inline constexpr u32 kWalkerType = 38;
inline constexpr u32 kWalkerProxyType = 39;

class WalkerProxy : public WorldObject {
 public:
  // The record word, then the 32-byte world-object state.
  void write(ByteWriter& w) const;
  bool read(ByteReader& r);
  bool is_shown() override;
  bool is_visible_in_view(View3D* view, i32 arg) override;

  u32 walker = 0;
  u32 actor = 0;
};

// The walker's fields from its record number to its follower list: the
// block a saved walker keeps after its world object and its proxy. Pointer
// slots are kept as zeros, except the route's, which says whether a route
// follows.
struct WalkerFields {
  static constexpr u32 kSize = 177;
  static constexpr u8 kDone = 0x01;
  static constexpr u8 kToWaiting = 0x02;
  static constexpr u8 kToRoad = 0x04;
  static constexpr u8 kSlotShift = 3;
  static constexpr u8 kSlotMask = 0x38;

  u32 record_no = 0;
  u32 visitor = 0;
  u16 city = 0;
  u8 flags = 0;
  u32 road_piece = 0;
  u8 reserved_1 = 0;
  u32 reserved_2 = 0;
  float speed = 0;
  u8 queue[5] = {};
  u8 queue_count = 0;
  u16 entering = 0;
  i8 reserved_3[2] = {};
  u32 waiting_since = 0;
  u32 anim_start = 0;
  u32 last_update = 0;
  u32 update_delay = 0;
  u32 reserved_4 = 0;
  u16 waiting_at = 0;
  u32 door = 0;
  u32 anim_set = 0;
  UnitLook look;
  u32 nodes[4] = {};
  u32 links[3] = {};
  i32 side_offset = 0;
  float shift[3] = {};
  u32 reserved_5 = 0;
  u8 on_link = 0;
  float target[3] = {};
  u32 wait_start = 0;
  u8 stuck = 0;
  u32 route_slot = 0;
  i16 route_pos = 0;
  u32 actor = 0;
  u32 proxy_actor = 0;
  u8 kind = 0;
  u8 anim_state = 0;
  i16 anim_order = 0;
  i16 animation = 0;
  KV_RECORD_MEMBERS
};

class Walker : public WorldObject {
 public:
  enum Kind : u8 { kSingle = 1, kLeader = 2, kFollower = 3 };
  static constexpr i32 kFollowerGrowth = 10;
  static constexpr u32 kAnimSpreadMs = 6000;
  // Half the spacing of a formation's rows and columns.
  static constexpr float kSpacing = 32.0f;

  Walker();
  ~Walker() override;
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  // Places the walker at `node` for visitor `visitor`; false (nothing
  // registered) when the node is missing or no scene object of the city
  // map lies under it.
  bool init(u8 kind, u32 visitor, PathNode* node);
  void deinit() override;
  void set_kind(u8 kind) { f.kind = kind; }
  // A speed between the two WALKER `speed` bounds.
  void roll_speed();
  // Takes the visitor's look when it names a model or a unique model.
  void copy_look();
  void set_anim_state(u8 state);

  // ---- formation ----
  // 0..3, computed once and cached in the flags.
  i32 formation_slot();
  void formation_offset(float& out_x, float& out_y, float heading_degrees);
  // The same for the walker of visitor `v`, whose party's leader as
  // formation_offset finds it is given.
  void formation_offset_with(const Visitor* v, const Visitor* leader, float& out_x, float& out_y,
                             float heading_degrees);
  // The leader formation_offset finds for follower `m` of this leader:
  // a member of the leader's own party has the leader's, `party_leader`
  // (the leader's visitor's get_party_leader), without a walk of the party.
  const Visitor* member_leader(const Visitor* own, const Visitor* party_leader, const Visitor* m) const;
  void update_members();
  void centre_formation();
  // The table entry (a, b) of a party size 1..4, a slot and a variant 0..2.
  static void formation_entry(i32 size, i32 slot, i32 variant, i8& a, i8& b);

  // ---- followers (leader only; 1-based) ----
  void add_follower(u32 walker);
  void remove_follower(i32 position);
  Walker* get_follower(i32 position) const;
  i32 follower_count() const { return followers_.size(); }

  // ---- render tests ----
  bool is_shown() override;
  bool is_visible_in_view(View3D* view, i32 arg) override;
  static bool shadow_test(bool shadow_pass, i32 shadow_setting, float camera_distance);

  // ---- small helpers with no caller in the game ----
  i32 tile_x() const { return i32(x / 256.0f); }
  i32 tile_y() const { return i32(y / 256.0f); }
  // Push at the front (the queue shifts up; a full queue drops its last);
  // peek and pop read the front, 0 when empty.
  void queue_push(u8 value);
  u8 queue_peek() const;
  u8 queue_pop();
  // The current clip's length in ms (0 without one), and whether it has
  // run to its end at time `now`.
  u32 anim_duration() const;
  bool anim_finished(u32 now) const;

  // ---- saved form ----
  // The world object, the proxy's record, the 177-byte block, the follower
  // list and, when there is one, the route.
  void write_record(ByteWriter& w) const;
  // Refuses a kind outside 1..3, a cached formation slot above 4 or a
  // damaged follower list. The route follows when the block says so; it
  // is read only with the graph the walker stands in (null: its city's
  // road graph, else the graph of the scene object under it; none refuses
  // it).
  bool read_record(ByteReader& r, const PathNodes* graph);
  // A walker read from a saved game made whole again: its look fitted to
  // the running model tables, its animation set and walk clip chosen anew,
  // its actors left to the running views and its city's scene map and
  // the scene object under it found.
  void relink_saved();
  // The animation set of the look's class (the user set for a user-made
  // body, when the class has one).
  void choose_anim_set();

  // The door queue of restaurant `firm`: joining remembers the door.
  void queue_at_door(u16 firm);
  // At the current node: the restaurant of the city whose entry node it is
  // (the last listed wins), when this walker is bound there and it takes
  // walk-ins; the walker then heads for its door queue. 0 otherwise.
  u16 check_restaurant_node();
  void process_move_to_restaurant(float& distance, float& turn);
  // Its members become customers on the ground storey; the walkers go.
  void enter_restaurant();
  void process_move_from_restaurant_to_waiting_area(float& distance, float& turn);
  void leave_waiting_area();
  void process_move_from_waiting_area_to_road(float& distance, float& turn);
  void leave_door_queue();

  bool is_done() const { return (f.flags & WalkerFields::kDone) != 0; }
  Visitor* get_visitor() const;
  NodeStack* route() const { return route_; }
  // Keeps a loaded route as it is, window and position untouched.
  void attach_route(NodeStack* route);

  // ---- movement on the street network ----
  static constexpr u32 kStuckMs = 5000;
  static constexpr u32 kTargetDelay = 100;
  static constexpr u32 kDelayStep = 50;
  static constexpr u32 kShownDelayBelow = 601;
  static constexpr u32 kOtherDelayBelow = 1201;
  static constexpr float kCornerDegrees = 5.0f;

  void process_move();
  bool move_to_target(float& distance, float& turn);
  void prepare_road_targets();
  void process_move_on_road(float& distance, float& turn);
  u32 fill_node_window(i32 slot);
  u32 choose_next_node(i32 prev_slot, i32 cur_slot, i8 state, PathLink*& out_link);
  D3DVECTOR node_target_point(i32 node_slot, i32 link_slot) const;
  // Takes the route (owned from now on) and stands at its first node.
  void set_route(NodeStack* route);
  void shift_window();
  void clear_window() { clear_windows(); }
  void set_node(i32 slot, u32 node) { f.nodes[slot] = node; }
  void set_link(i32 slot, u32 link) { f.links[slot] = link; }
  void set_on_link(u8 on) { f.on_link = on; }
  void enter_link();
  void leave_link();
  void update_road_piece();
  bool is_on_scene_object(float px, float py, float pz);

  // The head model is the look's model set (0: a body without head).
  u16 head_model() const { return f.look.model_set; }

  WalkerProxy proxy;
  WalkerFields f;
  CityMapNode* map_object = nullptr;
  CityMap* city_map = nullptr;
  // Run-time only: whether the view plays the body's sound near the
  // camera, and the frames since the body was last drawn (the view resets
  // it at each drawing).
  u8 sound_flag = 0;
  u32 not_drawn = 0;

 private:
  void clear_windows();
  PathNodes* graph() const;
  PathNode* node_in(i32 slot) const;
  PathLink* link_in(i32 slot) const;
  void start_waiting();
  i32 party_size() const;

  NodeStack* route_ = nullptr;
  DynArray followers_;
};

class RoadPieceArray;

// Owns the walkers of every city; record numbers are 1-based and slots are
// used again.
class WalkerArray {
 public:
  static constexpr i32 kGrowth = 50;
  // Spawn nodes for a restaurant lie this far back from its entry node.
  static constexpr float kSpawnReach = 1200.0f;
  static constexpr i32 kRouteBudget = 50;
  // How many walkers ahead the frame's pass fetches.
  static constexpr i32 kFetchAhead = 4;
  // A walker may vanish once its update delay has grown past this.
  static constexpr u32 kRemovableDelay = 400;

  WalkerArray() : walkers_(kGrowth) {}
  ~WalkerArray() { deinit(); }
  WalkerArray(const WalkerArray&) = delete;
  WalkerArray& operator=(const WalkerArray&) = delete;

  // Reads WALKER `speed` ("lo-hi") and `speedR`; a value that does not
  // convert is fatal.
  void init();
  // A constructed walker filed, stamped with its record number and listed
  // in the city; 0 when the city's list is full.
  u32 add(u16 city);
  // Releases its actors, unlists it from its city, takes it out of its
  // door queue, tears it down and frees it.
  void del(u32 recno);
  void deinit();
  // Moves every walker once, then deletes the ones marked done.
  void process();

  u32 create_for_visitor(PathNode* node, u32 visitor);
  u32 create_at_emitter(u16 emitter, u32 visitor);
  u32 send_to_restaurant(u16 firm, u32 visitor);
  // Start nodes of the links that lead to `link`'s start within `budget`,
  // kept sorted by node number. With road pieces, nodes on crossings (and,
  // with `skip_visible`, on pieces seen in the last frame) are passed over.
  static void collect_spawn_nodes(std::vector<PathNode*>& list, float budget, const PathLink* link, u8 skip_visible,
                                  const RoadPieceArray* pieces);
  // A customer stepping out of restaurant `firm` at (x, y, z): its walker
  // heads for the waiting spot in front of the door (placed there at once
  // when `at_door` is 0). 0 when none was made.
  u32 create_leaving_walker(u32 visitor, u16 firm, u16 road_piece, float px, float py, float pz, float heading,
                            u8 at_door);
  bool can_remove(u32 recno) const;
  void send_home(u32 recno);
  // Between these, deleting leaves the city lists alone; the end drops
  // every deleted walker from the city's list in one order-keeping pass.
  void begin_bulk_removal() { bulk_removal_ = true; }
  void end_bulk_removal(City& city);

  // Walkers whose visitor is scripted or a special customer (and some
  // that were, dropped as they are met): the only ones the pedestrian
  // count sends home, so it looks at no other walker.
  void watch_flagged(u32 recno);
  // Whether some walker of `city` with such a visitor may be removed now.
  bool flagged_removable(u16 city);
  // A walker marked done other than before its move in process: the
  // deletion pass looks at these and at the ones it finds done as it goes.
  void note_done(u32 recno) { done_.push_back(recno); }
  // For walkers put into the array other than through Walker::init (a
  // saved game's): every walker watched.
  void refile_loaded();

  Walker* operator[](i32 n) const { return walkers_.get(n); }
  bool is_deleted(i32 n) const { return walkers_.is_deleted(n); }
  i32 size() const { return walkers_.size(); }

  // ---- saved form ----
  // The slot frame (u32 count) over the walkers' records; false when they
  // do not fit the count.
  bool write(ByteWriter& w) const;
  // Into the emptied array, the cities already read; each walker is made
  // whole again (relink_saved). A refused section leaves the array empty.
  bool read(ByteReader& r);

  float speed_low = 0, speed_high = 0, turn_rate = 0;

 private:
  // The largest budget a spawn search from each link ran to its end with.
  using SpawnSearchDone = std::unordered_map<const PathLink*, float>;
  static void collect_spawn_nodes_from(std::vector<PathNode*>& list, float budget, const PathLink* link,
                                       u8 skip_visible, const RoadPieceArray* pieces, SpawnSearchDone& done);
  // del without the city list; the caller compacts the list once.
  void destroy(u32 recno, bool unlist);
  void home_or_delete(Visitor& v);

  // Per record, the walker's last move and delay as its last move in
  // process left them, the walker not done: until then its move returns at
  // once, so the pass reads these in place of the walker, which lies apart
  // in memory; can_remove reads the delay there too. A delay of 0 knows
  // nothing: the walker is looked at. Only the walker's move sets the two
  // (and its init, just after add).
  struct MoveDue {
    u32 last = 0, delay = 0;
  };
  std::vector<MoveDue> due_;
  void forget_due(u32 recno) {
    if (recno < due_.size()) due_[recno] = {};
  }

  ObjectArray<Walker> walkers_;
  bool bulk_removal_ = false;
  std::vector<u32> done_;
  std::vector<u32> flagged_;
};

extern WalkerArray walker_array;

// The restaurant filed under an occupier record number, null for none.
Firm* restaurant_of(u32 occupier);
// A player restaurant with a door, open and admitting guests.
bool firm_accepts_walk_ins(u16 firm);
