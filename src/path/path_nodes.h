#pragma once
// The waypoint graph of a city: numbered nodes (discs on the ground) and
// numbered directed links (corridors) between them. The road network fills
// it with one node per lane point and one link per lane; cars drive along the
// links, walkers search routes in it, and the city map snaps spawned people
// and cars to its spawn nodes through the lookup tree.
//
// Node and link records never move (they live in block stores), so the
// addresses that cars, walkers, the lookup tree and routes hold stay valid
// until the graph is cleared. Numbers are dense and follow creation order.
//
// Positions are world units, z up; distances are three-dimensional unless
// called ground distances.
#include <memory>
#include <vector>

#include "core/dyn_array.h"
#include "gfx/bound_box.h"
#include "path/block_array_b.h"

class ByteReader;
class ByteWriter;
class File;
class FileMem;
class FileTxt;
class NodeStack;
class NodeTreeCell;
class SpawnTree;
template <typename Node, typename Traits>
class OpenList;
struct PathLink;
struct PathNode;
struct PathOpenTraits;
class WayPointList;

// Route-search bookkeeping inside every node. It belongs to the search whose
// stamp it carries; values of older searches are ignored. (The fields a
// search reads for every neighbour come first, beside the node's own.)
struct SearchRecord {
  u32 stamp;
  i32 cost;        // best known cost from the start
  i32 total;       // cost + estimate as of the last change
  i32 estimate;    // estimated cost to the goal
  PathNode* next;  // next node of the open or the closed list
  PathNode* parent;
  i16 max_weight;  // heaviest node weight along the best known route
  i16 weight;
  i16 child_count;
  i16 child_capacity;
  u8 closed;
  i16 child_slot;         // place in the parent's child list
  u32 order;              // when it was last placed in the open list
  i32 slot;               // place in the open list's heap, -1 when out of it
  D3DVECTOR ground_pos;   // position when the node entered the search
  PathNode** child_list;  // nodes whose parent is this node
};

// Placement data of a node read from the text form.
struct PathNodeExtra {
  float heading;
  float x, y, z;
};

struct PathNode {
  D3DVECTOR pos;
  float radius;
  u8 set;   // node set; 20 and above count as always enabled
  i8 type;  // 0 normal; links between nodes of one other type are kept to
  i16 link_count;
  u32 spawn_type;             // 1 car, 2 walker, 0 none (read by the lookup tree when built)
  PathLink** link_list;       // attached links in attachment order
  PathNode** neighbour_list;  // the other end of each attached link (same block)
  SearchRecord search;
  BoundBox box;  // what the lookup tree is built from
  u32 number;
  PathNodeExtra* extra;
  i16 owner[2];  // road pieces sharing the node, 0 for an empty slot
  i16 link_capacity;

  D3DVECTOR get_position() const { return pos; }
  // Per entry, after the neighbours in their block: the link's width, and 1
  // when the link ran from this node to the neighbour as attached. A route
  // search reads a node's block and its neighbours, never the links.
  float* width_list() const { return reinterpret_cast<float*>(neighbour_list + link_capacity); }
  u8* outgoing_list() const { return reinterpret_cast<u8*>(width_list() + link_capacity); }
  void set_owner(int slot, i16 id) {
    if (slot == 0 || slot == 1) owner[slot] = id;
  }
  // The first attached link that runs from this node to `other`.
  PathLink* find_link_to(const PathNode* other) const;

  // Search bookkeeping (search_list.h).
  void begin_search(u32 stamp, PathNode* parent);
  void set_parent(PathNode* parent);
  bool is_stamped(u32 stamp) const { return search.stamp == stamp; }
};

struct PathLink {
  u32 number;
  // Searches follow a link only from a to b. The ends are fixed once the
  // link is attached: the nodes' entries record which way it runs.
  PathNode* a;
  PathNode* b;
  float length;  // distance between the ends
  // Corridor half-width; PathNodes::set_link_width changes it, as the ends'
  // entries keep a copy.
  float width() const { return width_; }
  D3DVECTOR normal;  // ground unit vector left of dir
  D3DVECTOR dir;     // ground unit vector from a to b
  u8 extra;          // lane-set code (99 for a set that is always on)
  i8 pass_state;     // 1 may pass, 0 stop, -1 stopping
  u8 occupancy;      // users on the link
  u32 signal_id;     // governing intersection, 0 for none
  u8 signal_phase_count;

  // The owner id both ends share (first ends' first slots first), 0 for none.
  i16 common_owner() const;
  // The count saturates at both ends: a wrapped count would hold the link
  // occupied for good.
  void enter() {
    if (occupancy < 255) ++occupancy;
  }
  void leave() {
    if (occupancy > 0) --occupancy;
  }

 private:
  friend class PathNodes;
  float width_;
};

// What a lookup has found so far; the queries narrow it as they go.
struct NearestQuery {
  float best_distance;   // squared distance to the best candidate (0: the mover fits its disc)
  float best_clearance;  // distance to its edge; -1 inside a disc, 0 inside a corridor
  PathNode* best_node;
  PathLink* best_link;  // the corridor that matched, none for a disc
};

class PathNodes {
 public:
  static constexpr int kNodeSets = 20;
  static constexpr i16 kMaxLinks = 32767;

  PathNodes();
  ~PathNodes();
  PathNodes(const PathNodes&) = delete;
  PathNodes& operator=(const PathNodes&) = delete;

  void init();
  // A number that changes with every change of the nodes, the links or the
  // ends' owners and that no other graph has had: a copy of the graph's
  // shape (the cars' lane table) knows by it when it is stale. touch() is
  // for a change made to the records directly (a road piece naming itself
  // an owner of a node it shares).
  u64 revision() const { return revision_; }
  void touch();
  // Removes every node and link and the lookup tree.
  void clear();
  void deinit();

  // The node and link lists (none before init or a text load).
  const DynArray* nodes() const { return nodes_; }
  const DynArray* links() const { return links_; }

  // Nodes: a new zero node (0 without a node list); the caller fills it.
  u32 add_node();
  // Inline: the walkers and cars look nodes and links up every step.
  PathNode* get_node(i32 number) const { return entry<PathNode>(nodes_, number); }
  i32 get_node_count() const { return nodes_ ? nodes_->size() : 0; }
  // Copies the position out and returns the number; 0 (outputs untouched)
  // for no such node.
  u32 get_node_position(i32 number, float& x, float& y, float& z) const;
  // The next node after `number` (wrapping, never `number` itself) with the
  // spawn type and an enabled set.
  PathNode* find_next_spawn_node(i32 number, u32 spawn_type) const;
  // Sets 0 to 19; other numbers change nothing.
  void set_node_set_enabled(i32 set, u8 flag);
  bool node_set_enabled(u32 set) const { return set >= u32(kNodeSets) || set_enabled_[set] != 0; }

  // Links: derives the geometry from the ends and attaches the link to both.
  // 0 without a link list, or when an end already holds kMaxLinks links.
  u32 add_link(PathNode* a, PathNode* b);
  // Appends the link to a's lists (neighbour b) and b's (neighbour a);
  // false, changing nothing, when either end is full.
  bool attach_link(PathNode* a, PathNode* b, PathLink* link);
  // The width of an attached link (the road network sets lane widths).
  static void set_link_width(PathLink* link, float width);
  PathLink* get_link(i32 number) const { return entry<PathLink>(links_, number); }
  i32 get_link_count() const { return links_ ? links_->size() : 0; }
  // The lowest-numbered link between the two nodes in either direction.
  u32 find_link(u32 a, u32 b) const;

  // Graph stream. Prefixed streams put the file service's u16 length before
  // every field (saved games); the road network cache has none. write gives 0
  // when a write failed; read gives 0 for a damaged stream and then removes
  // everything it appended, leaving the graph as it was.
  void write(ByteWriter& w, bool prefixed) const;
  int write(File& file) const;
  // Replaces the file only when the whole stream was written.
  int save(const char* path) const;
  int read(ByteReader& r, bool prefixed);
  // From the memory file's cursor, in its prefix mode; the cursor moves past
  // the stream only on success. A pass-through memory file reads nothing.
  int read(FileMem& file);

  // Removes the nodes and links numbered above the counts (newest first):
  // a reader of a stream that holds the graph gives back what it appended.
  void truncate(i32 node_count, i32 link_count);

  // The "Path" text form (path_nodes_text.cpp): appends its nodes and links,
  // creating the lists when absent. 1 when every link was built; a link
  // naming no node (or a node that holds kMaxLinks links) is left out and
  // gives 0.
  int load_text(FileTxt& text);

  // Lookup tree (node_tree_cell.cpp).
  void build_tree();
  void discard_tree();
  NodeTreeCell* tree_root() const;
  // The node whose disc or corridor is nearest to p for a mover of radius r;
  // `best_link` (when given and a node was found) receives the corridor
  // that matched or none.
  u32 find_nearest_node(const D3DVECTOR& p, float radius, PathLink** best_link = nullptr);
  u32 find_nearest_node_within(const D3DVECTOR& p, float best_distance, float radius);
  // Narrows the caller's bounds and best node; the city map starts with
  // best distance 300, best clearance 1e9 and no node. Served by a spawn
  // tree per type, kept until the tree goes or a link is attached or
  // removed: after changing spawn types, discard the tree.
  void find_nearest_spawn_node(u32 spawn_type, const D3DVECTOR& p, float& best_distance, float& best_clearance,
                               PathNode*& best_node, PathLink** best_link = nullptr);
  // Builds now what the first spawn lookup of the type would build: the
  // lookup tree and the type's spawn tree (a city's load, not its first
  // frame, pays for them).
  void prepare_spawn_lookup(u32 spawn_type);

  // Route search (route_search.cpp). Snaps both positions and searches
  // along the directed links with at most `budget` expansions; 1 when the
  // route reaches the goal node. The stack holds the route (or the best
  // partial one) and `last` its last node.
  int find_route(const D3DVECTOR& start, const D3DVECTOR& goal, NodeStack& stack, float radius, i32 budget,
                 PathNode*& last);
  int search_route(PathNode* start, PathNode* goal, u32 stamp, NodeStack& stack, float radius, i32 budget);
  // The stamp for a new search (zeroes every node's stamp first when the
  // counter is 0: before the first search and after it wraps).
  u32 take_search_stamp();
  u32 search_stamp() const { return search_stamp_; }
  void set_search_stamp(u32 stamp) { search_stamp_ = stamp; }

  // Escape search (escape_search.cpp): a node at least `extra_distance`
  // farther from the threat than the mover, beyond the mover as seen from
  // the threat. 2 found (its position written out), 1 the budget or the
  // graph ran out (the best node's position written out), 0 nothing usable.
  int find_escape(const D3DVECTOR& mover, const D3DVECTOR& threat, D3DVECTOR& out, float extra_distance, float radius,
                  i32 budget);

  // Way-point planner (way_point_list.cpp): a route turned into way points
  // for a mover of radius r, spread across the corridors and smoothed from
  // index `smooth_from`; 1 when the goal node was reached.
  int plan_path(const D3DVECTOR& start, const D3DVECTOR& goal, WayPointList& out, float radius, i32 budget,
                PathNode*& last, i32 smooth_from);
  void build_way_points(const NodeStack& route, WayPointList& out, const D3DVECTOR& start, const D3DVECTOR& goal,
                        float radius, PathNode* start_node, PathLink* start_link, PathNode* goal_node,
                        PathLink* goal_link);
  // How far a disc of radius r travels from p along the unit direction d,
  // at most `length`, staying inside the discs and corridors shrunk by r.
  float sweep(const D3DVECTOR& p, const D3DVECTOR& d, float length, float radius);
  void add_way_point(WayPointList& list, float x, float y, float z, i32 type, u32 flags);

 private:
  template <class T>
  static T* entry(const DynArray* list, i32 number) {
    return list && number >= 1 && number <= list->size() ? static_cast<T*>(list->address_at(number)) : nullptr;
  }
  // Snaps both positions for a mover of the radius, keeping the corridors
  // that matched (none for discs); false when either finds no node.
  bool snap_ends(const D3DVECTOR& start, const D3DVECTOR& goal, float radius, PathNode*& start_node,
                 PathNode*& goal_node, PathLink*& start_link, PathLink*& goal_link);
  NodeTreeCell* build_tree_cell(PathNode** nodes, i32 lo, i32 hi);
  // find_nearest_node's node itself (none for none).
  PathNode* nearest_node(const D3DVECTOR& p, float radius, PathLink** best_link);
  const SpawnTree& spawn_tree(u32 spawn_type);
  bool grow_links(PathNode* node);
  // Gives the node's lists the capacity that attaching `more` links one by
  // one would grow them to.
  void size_links_as_grown(PathNode* node, i32 more);
  static constexpr i16 kLinkListStep = 8;
  OpenList<PathNode, PathOpenTraits>& open_list();

 public:
  // Gives the node lists of `capacity` entries (at least its link count).
  static void set_link_capacity(PathNode* node, i32 capacity);

 private:
  void free_node(PathNode* node);

  DynArray* nodes_ = nullptr;
  DynArray* links_ = nullptr;
  std::unique_ptr<BlockArrayB> tree_;
  static constexpr size_t kSpawnTreeLimit = 8;
  std::vector<SpawnTree> spawn_trees_;
  // The searches' open list, kept so its storage outlives one search.
  std::unique_ptr<OpenList<PathNode, PathOpenTraits>> open_;
  u32 search_stamp_ = 0;
  u64 revision_ = 0;
  u8 set_enabled_[kNodeSets];
  // Record stores; node n and link n are record n of their store.
  BlockArrayB node_store_;
  BlockArrayB link_store_;
};
