// The graph stream: the node count and nodes, then the link count and links,
// inside the road network cache and saved games. Every record is one field
// list below that writing and reading both walk; RAW items are plain 32-bit
// values, FIELD items are file-service fields, each behind a u16 length in
// prefixed streams.
#include <cmath>
#include <vector>

#include "core/file.h"
#include "core/prefixed_field.h"
#include "path/path_nodes.h"
#include "platform/bytes.h"
#include "platform/file_io.h"

namespace {

struct NodeImage {
  u32 number;
  i8 type;
  float pos[3];
  float radius;
  u8 set;
  i32 spawn_type;
  i16 owner[2];
};
#define KV_PATH_NODE_STREAM(RAW, FIELD) \
  FIELD(number)                         \
  FIELD(type)                           \
  FIELD(pos)                            \
  FIELD(radius)                         \
  FIELD(set)                            \
  RAW(spawn_type)                       \
  FIELD(owner)

struct LinkImage {
  i32 number;
  i32 a;
  i32 b;
  float length;
  float width;
  i8 pass_state;
  u8 extra;
  u32 signal_id;
  u8 signal_phase_count;
  u8 occupancy;
};
#define KV_PATH_LINK_STREAM(RAW, FIELD) \
  RAW(number)                           \
  RAW(a)                                \
  RAW(b)                                \
  FIELD(length)                         \
  FIELD(width)                          \
  FIELD(pass_state)                     \
  FIELD(extra)                          \
  FIELD(signal_id)                      \
  FIELD(signal_phase_count)             \
  FIELD(occupancy)

#define KV_STREAM_PUT_RAW(m) w.put(image.m);
#define KV_STREAM_PUT_FIELD(m) put_prefixed_field(w, image.m, prefixed);
#define KV_STREAM_TAKE_RAW(m) r.take_into(image.m);
#define KV_STREAM_TAKE_FIELD(m) take_prefixed_field(r, image.m, prefixed);
// The fewest bytes a record can take: a prefixed field holds at least one
// byte after its length.
#define KV_STREAM_MIN_RAW(m) +u32(sizeof(Image::m))
#define KV_STREAM_MIN_FIELD(m) +(prefixed ? 3u : u32(sizeof(Image::m)))

static_assert(sizeof(NodeImage::pos) == 12 && sizeof(NodeImage::owner) == 4 && sizeof(LinkImage::signal_id) == 4);

void put_node(ByteWriter& w, const NodeImage& image, bool prefixed) {
  KV_PATH_NODE_STREAM(KV_STREAM_PUT_RAW, KV_STREAM_PUT_FIELD)
}
void take_node(ByteReader& r, NodeImage& image, bool prefixed){
    KV_PATH_NODE_STREAM(KV_STREAM_TAKE_RAW, KV_STREAM_TAKE_FIELD)} u32 min_node_bytes(bool prefixed) {
  using Image = NodeImage;
  return 0 KV_PATH_NODE_STREAM(KV_STREAM_MIN_RAW, KV_STREAM_MIN_FIELD);
}
void put_link(ByteWriter& w, const LinkImage& image, bool prefixed) {
  KV_PATH_LINK_STREAM(KV_STREAM_PUT_RAW, KV_STREAM_PUT_FIELD)
}
void take_link(ByteReader& r, LinkImage& image, bool prefixed){
    KV_PATH_LINK_STREAM(KV_STREAM_TAKE_RAW, KV_STREAM_TAKE_FIELD)} u32 min_link_bytes(bool prefixed) {
  using Image = LinkImage;
  return 0 KV_PATH_LINK_STREAM(KV_STREAM_MIN_RAW, KV_STREAM_MIN_FIELD);
}

// The capacity a list reaches when `more` entries are added one by one,
// taken in one step: the graph's lists grow by a small step, and growing
// them entry by entry copies the whole list again every few entries.
void reserve_as_grown(DynArray& list, i32 more) {
  const i64 needed = i64(list.size()) + more, capacity = list.capacity();
  if (needed <= capacity) return;
  const i64 step = list.growth_step() > 0 ? list.growth_step() : 1;
  list.resize_body(i32(capacity + (needed - capacity + step - 1) / step * step));
}

void give_back(DynArray& list, i32 capacity) {
  if (list.capacity() > capacity && list.size() <= capacity) list.resize_body(capacity);
}

}  // namespace

// The link-list capacity that attaching `more` links one by one reaches
// (steps of 8, at most kMaxLinks), given at once.
void PathNodes::size_links_as_grown(PathNode* node, i32 more) {
  const i32 needed = node->link_count + more, capacity = node->link_capacity;
  if (needed <= capacity || capacity >= kMaxLinks) return;
  const i32 grown = capacity + (needed - capacity + kLinkListStep - 1) / kLinkListStep * kLinkListStep;
  set_link_capacity(node, grown < kMaxLinks ? grown : kMaxLinks);
}

void PathNodes::write(ByteWriter& w, bool prefixed) const {
  i32 nodes = get_node_count();
  w.put_i32(nodes);
  for (i32 n = 1; n <= nodes; ++n) {
    const PathNode* node = get_node(n);
    NodeImage image{node->number,
                    node->type,
                    {node->pos.x, node->pos.y, node->pos.z},
                    node->radius,
                    node->set,
                    i32(node->spawn_type),
                    {node->owner[0], node->owner[1]}};
    put_node(w, image, prefixed);
  }
  i32 links = get_link_count();
  w.put_i32(links);
  for (i32 n = 1; n <= links; ++n) {
    const PathLink* link = get_link(n);
    LinkImage image{i32(link->number), i32(link->a->number), i32(link->b->number),
                    link->length,      link->width(),        link->pass_state,
                    link->extra,       link->signal_id,      link->signal_phase_count,
                    link->occupancy};
    put_link(w, image, prefixed);
  }
}

int PathNodes::write(File& file) const {
  ByteWriter w;
  write(w, file.length_prefix() != 0);
  // The fields carry their prefixes already: one raw write of the whole.
  u8 prefix = file.length_prefix();
  file.set_length_prefix(0);
  int ok = file.write(w.data(), u32(w.size()));
  file.set_length_prefix(prefix);
  return ok ? 1 : 0;
}

int PathNodes::save(const char* path) const {
  ByteWriter w;
  write(w, false);
  return plat::write_file_atomic(path, w.data(), w.size()) ? 1 : 0;
}

int PathNodes::read(ByteReader& r, bool prefixed) {
  if (!nodes_ || !links_) return 0;
  i32 old_nodes = get_node_count(), old_links = get_link_count();
  const i32 old_node_capacity = nodes_->capacity(), old_link_capacity = links_->capacity();
  auto refuse = [&] {
    truncate(old_nodes, old_links);
    // A reservation for a count the stream did not hold goes again.
    give_back(*nodes_, old_node_capacity);
    give_back(*links_, old_link_capacity);
    return 0;
  };

  i32 nodes = r.take_count(min_node_bytes(prefixed), 0x7FFFFFFF);
  if (!r.ok()) return refuse();
  reserve_as_grown(*nodes_, nodes);
  for (i32 i = 0; i < nodes; ++i) {
    NodeImage image{};
    take_node(r, image, prefixed);
    if (!r.ok()) return refuse();
    // The stored number is dropped: numbers follow the stream's order.
    PathNode* node = get_node(i32(add_node()));
    node->type = image.type;
    node->pos = D3DVECTOR{image.pos[0], image.pos[1], image.pos[2]};
    node->radius = image.radius;
    node->set = image.set;
    node->spawn_type = u32(image.spawn_type);
    node->owner[0] = image.owner[0];
    node->owner[1] = image.owner[1];
    node->box.min = D3DVECTOR{node->pos.x - node->radius, node->pos.y - node->radius, node->pos.z - node->radius};
    node->box.max = D3DVECTOR{node->pos.x + node->radius, node->pos.y + node->radius, node->pos.z + node->radius};
  }

  i32 links = r.take_count(min_link_bytes(prefixed), 0x7FFFFFFF);
  if (!r.ok()) return refuse();
  // Every link is decoded and its ends checked first, so that each end's
  // lists can be given their final size at once: grown link by link, every
  // node's lists were allocated again and copied.
  std::vector<LinkImage> images(static_cast<size_t>(links));
  for (LinkImage& image : images) {
    take_link(r, image, prefixed);
    if (!r.ok()) return refuse();
    // Ends that name no node make the stream unusable.
    if (!get_node(image.a) || !get_node(image.b)) return refuse();
  }
  std::vector<i32> added(size_t(get_node_count()) + 1, 0);
  for (const LinkImage& image : images) {
    ++added[size_t(image.a)];
    ++added[size_t(image.b)];
  }
  for (i32 n = 1; n <= get_node_count(); ++n)
    if (added[size_t(n)] > 0) size_links_as_grown(get_node(n), added[size_t(n)]);
  reserve_as_grown(*links_, links);

  for (const LinkImage& image : images) {
    // A node already holding all the links its count can number makes the
    // stream unusable.
    u32 number = add_link(get_node(image.a), get_node(image.b));
    if (!number) return refuse();
    PathLink* link = get_link(i32(number));
    link->length = image.length;
    set_link_width(link, image.width);
    link->pass_state = image.pass_state;
    link->extra = image.extra;
    link->signal_id = image.signal_id;
    link->signal_phase_count = image.signal_phase_count;
    link->occupancy = image.occupancy;
  }
  touch();
  return 1;
}

int PathNodes::read(FileMem& file) {
  const u8* image = file.image();
  if (!image) return 0;
  i32 at = file.tell();
  ByteReader r(image + at, size_t(file.size() - at));
  if (!read(r, file.length_prefix() != 0)) return 0;
  file.seek(i32(r.pos()), 1);
  return 1;
}
