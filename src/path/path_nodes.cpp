/*
 * Builds and takes apart the graph's records. Nodes and links come from two block stores, and two
 * lists of their addresses turn a number into a record. add_link derives a link's geometry and
 * attach_link enters it in the lists of both ends, while truncate undoes this from the newest
 * record back. init has to run first, because add_node and add_link give 0 without their lists.
 */
#include "path/path_nodes.h"

#include <cstring>

#include "core/mem.h"
#include "path/node_tree_cell.h"
#include "path/path_memory.h"
#include "path/search_list.h"
#include "platform/math/mtk.h"

namespace {

constexpr i32 kListStep = 20;
constexpr i32 kListCapacity = 200;
constexpr u32 kRecordsPerBlock = 256;

DynArray* new_list() { return new DynArray(i32(sizeof(void*)), kListStep, kListCapacity); }

// Revisions are drawn from one counter, so a graph made where another was
// never repeats its number.
u64 path_revision_counter = 0;

}  // namespace

void PathNodes::touch() { revision_ = ++path_revision_counter; }

PathNodes::PathNodes()
    : node_store_(sizeof(PathNode), kRecordsPerBlock), link_store_(sizeof(PathLink), kRecordsPerBlock) {
  std::memset(set_enabled_, 1, sizeof set_enabled_);
  touch();
}

PathNodes::~PathNodes() { deinit(); }

void PathNodes::init() {
  std::memset(set_enabled_, 1, sizeof set_enabled_);
  if (!nodes_) nodes_ = new_list();
  if (!links_) links_ = new_list();
}

// The neighbour list is part of the link list's block, so it is only cleared. The record itself
// stays in the store.
void PathNodes::free_node(PathNode* node) {
  path_free(node->link_list);
  path_free(node->search.child_list);
  path_free(node->extra);
  node->link_list = nullptr;
  node->neighbour_list = nullptr;
  node->search.child_list = nullptr;
  node->extra = nullptr;
}

void PathNodes::clear() {
  touch();
  // The per-node blocks live outside the stores and are reached through the node list, so they go
  // before either is emptied.
  for (i32 n = get_node_count(); n >= 1; --n) free_node(get_node(n));
  node_store_.release();
  link_store_.release();
  if (nodes_) nodes_->clear(1);
  if (links_) links_->clear(1);
  discard_tree();
}

void PathNodes::deinit() {
  clear();
  delete nodes_;
  delete links_;
  nodes_ = nullptr;
  links_ = nullptr;
  tree_.reset();
}

u32 PathNodes::add_node() {
  if (!nodes_) return 0;
  touch();
  // A tree built before this node would never find it.
  discard_tree();
  u32 record = node_store_.alloc();
  PathNode* node = node_store_.get_as<PathNode>(record);
  nodes_->add(&node);
  node->number = u32(nodes_->size());
  return node->number;
}

u32 PathNodes::get_node_position(i32 number, float& x, float& y, float& z) const {
  const PathNode* node = get_node(number);
  if (!node) return 0;
  x = node->pos.x;
  y = node->pos.y;
  z = node->pos.z;
  return u32(number);
}

PathNode* PathNodes::find_next_spawn_node(i32 number, u32 spawn_type) const {
  i32 count = get_node_count();
  auto match = [&](i32 i) {
    const PathNode* node = get_node(i);
    return node->spawn_type == spawn_type && node_set_enabled(node->set);
  };
  // With 5 nodes and number 3 this tries 4 and 5, then the second loop 1 and 2. Zero or a negative
  // number starts at 1 and leaves the second loop nothing.
  for (i32 i = number < 0 ? 1 : number + 1; i <= count; ++i)
    if (match(i)) return get_node(i);
  for (i32 i = 1; i < number && i <= count; ++i)
    if (match(i)) return get_node(i);
  return nullptr;
}

void PathNodes::set_node_set_enabled(i32 set, u8 flag) {
  if (set >= 0 && set < kNodeSets) set_enabled_[set] = flag;
}

void PathNodes::set_link_capacity(PathNode* node, i32 capacity) {
  if (capacity < node->link_count) capacity = node->link_count;
  if (capacity > kMaxLinks) capacity = kMaxLinks;
  // The lists share one block, links first, so a search reads them together.
  const size_t entry = 2 * sizeof(void*) + sizeof(float) + 1;
  // With 8-byte pointers an entry takes 21 bytes, so capacity 8 gives 168: links from byte 0,
  // neighbours from 64, widths from 128, flags from 160. Putting the wider types first keeps each
  // list aligned. A zero capacity still gets room for one entry.
  auto* block = static_cast<void**>(path_resize(nullptr, size_t(capacity ? capacity : 1) * entry));
  auto* links = reinterpret_cast<PathLink**>(block);
  auto* neighbours = reinterpret_cast<PathNode**>(block + capacity);
  auto* widths = reinterpret_cast<float*>(block + 2 * capacity);
  auto* outgoing = reinterpret_cast<u8*>(widths + capacity);
  for (i32 i = 0; i < node->link_count; ++i) {
    links[i] = node->link_list[i];
    neighbours[i] = node->neighbour_list[i];
    widths[i] = node->width_list()[i];
    outgoing[i] = node->outgoing_list()[i];
  }
  path_free(node->link_list);
  node->link_list = links;
  node->neighbour_list = neighbours;
  // Set last: width_list and outgoing_list find their data from the capacity, and the copy above
  // still needed the old block's layout.
  node->link_capacity = i16(capacity);
}

bool PathNodes::grow_links(PathNode* node) {
  if (node->link_capacity > node->link_count) return true;
  if (node->link_count >= kMaxLinks) return false;
  // The step can pass the limit: 32760 + 8 is 32768, which the clamp turns into 32767, the most
  // the i16 field holds.
  set_link_capacity(node, node->link_capacity + kLinkListStep);
  return true;
}

// A link from a node to itself takes two of its entries.
static bool has_room(const PathNode* a, const PathNode* b) {
  i32 room = a == b ? 2 : 1;
  return a->link_count <= PathNodes::kMaxLinks - room && b->link_count <= PathNodes::kMaxLinks - 1;
}

bool PathNodes::attach_link(PathNode* a, PathNode* b, PathLink* link) {
  // Tested for both ends before the first append, so a full b cannot leave the link entered in a
  // alone.
  if (!has_room(a, b)) return false;
  touch();
  auto append = [link](PathNode* node, PathNode* neighbour) {
    i32 i = node->link_count++;
    node->link_list[i] = link;
    node->neighbour_list[i] = neighbour;
    node->width_list()[i] = link->width_;
    node->outgoing_list()[i] = link->a == node && link->b == neighbour;
  };
  // The spawn trees keep the nodes whose links touch a spawn node.
  spawn_trees_.clear();
  if (!grow_links(a)) return false;
  append(a, b);
  if (!grow_links(b)) return false;
  append(b, a);
  return true;
}

u32 PathNodes::add_link(PathNode* a, PathNode* b) {
  // Refusing before the allocation means a full end uses up no record or number.
  if (!links_ || !a || !b || !has_room(a, b)) return 0;
  u32 record = link_store_.alloc();
  PathLink* link = link_store_.get_as<PathLink>(record);
  links_->add(&link);
  link->number = u32(links_->size());
  link->a = a;
  link->b = b;
  link->width_ = a->radius < b->radius ? a->radius : b->radius;
  D3DVECTOR d{b->pos.x - a->pos.x, b->pos.y - a->pos.y, b->pos.z - a->pos.z};
  link->length = length(d);
  // The length above keeps the height, while the direction is flat. From (0, 0, 0) to (3, 4, 12)
  // the length is 13, dir (0.6, 0.8, 0) and normal (-0.8, 0.6, 0).
  d.z = 0;
  vector_normalize(link->dir, d);
  link->normal = D3DVECTOR{-link->dir.y, link->dir.x, 0};
  link->pass_state = 1;
  attach_link(a, b, link);
  return link->number;
}

void PathNodes::set_link_width(PathLink* link, float width) {
  link->width_ = width;
  for (PathNode* end : {link->a, link->b})
    for (i32 i = 0; i < end->link_count; ++i)
      if (end->link_list[i] == link) end->width_list()[i] = width;
}

u32 PathNodes::find_link(u32 a, u32 b) const {
  for (i32 i = 1, n = get_link_count(); i <= n; ++i) {
    const PathLink* link = get_link(i);
    if ((link->a->number == a && link->b->number == b) || (link->a->number == b && link->b->number == a)) return u32(i);
  }
  return 0;
}

// Links go first because detaching reads their ends. Every link of a dropped node must itself be
// numbered above link_count, or it would keep pointing at the freed record.
void PathNodes::truncate(i32 node_count, i32 link_count) {
  touch();
  auto detach = [](PathNode* node, const PathLink* link) {
    // Searches from the end, where the newest link sits, and closes the gap so the other entries
    // keep their order. Each call removes one entry, so a self-link needs both calls below.
    for (i32 i = node->link_count - 1; i >= 0; --i) {
      if (node->link_list[i] != link) continue;
      for (i32 j = i + 1; j < node->link_count; ++j) {
        node->link_list[j - 1] = node->link_list[j];
        node->neighbour_list[j - 1] = node->neighbour_list[j];
        node->width_list()[j - 1] = node->width_list()[j];
        node->outgoing_list()[j - 1] = node->outgoing_list()[j];
      }
      --node->link_count;
      return;
    }
  };
  // Freed from the highest number down, so the store hands the numbers out
  // again in rising order and node n stays record n.
  if (get_link_count() > link_count) spawn_trees_.clear();
  for (i32 n = get_link_count(); n > link_count; --n) {
    PathLink* link = get_link(n);
    detach(link->b, link);
    detach(link->a, link);
    links_->remove(n);
    link_store_.free(u32(n));
  }
  for (i32 n = get_node_count(); n > node_count; --n) {
    free_node(get_node(n));
    nodes_->remove(n);
    node_store_.free(u32(n));
  }
}

// Incoming links sit in the same list, so both ends are tested, not just the neighbour.
PathLink* PathNode::find_link_to(const PathNode* other) const {
  for (i32 i = 0; i < link_count; ++i) {
    PathLink* link = link_list[i];
    if (link->a == this && link->b == other) return link;
  }
  return nullptr;
}

i16 PathLink::common_owner() const {
  if (!a || !b) return 0;
  const i16 pairs[4][2] = {
      {a->owner[0], b->owner[0]}, {a->owner[0], b->owner[1]}, {a->owner[1], b->owner[0]}, {a->owner[1], b->owner[1]}};
  for (const auto& pair : pairs)
    if (pair[0] == pair[1]) return pair[0];
  return 0;
}
