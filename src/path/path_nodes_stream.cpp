// The graph stream: the node count and nodes, then the link count and links,
// inside the road network cache and saved games. Every record is one field
// list below that writing and reading both walk; RAW items are plain 32-bit
// values, FIELD items are file-service fields, each behind a u16 length in
// prefixed streams.
#include <cmath>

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

}  // namespace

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
  auto refuse = [&] {
    truncate(old_nodes, old_links);
    return 0;
  };

  i32 nodes = r.take_count(min_node_bytes(prefixed), 0x7FFFFFFF);
  if (!r.ok()) return refuse();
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
  for (i32 i = 0; i < links; ++i) {
    LinkImage image{};
    take_link(r, image, prefixed);
    if (!r.ok()) return refuse();
    PathNode* a = get_node(image.a);
    PathNode* b = get_node(image.b);
    // Ends that name no node, or a node already holding all the links its
    // count can number, make the stream unusable.
    u32 number = a && b ? add_link(a, b) : 0;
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
