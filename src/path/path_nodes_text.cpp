// The "Path" text form of a waypoint graph: an optional header, then
// CreatePathNode and CreatePathLink blocks; any other top-level word opens a
// block that is skipped up to its "}". Tokens come from the text reader
// (separators blank, comma, colon, tab, "="), CR LF lines.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/file_txt.h"
#include "core/misc.h"
#include "path/path_memory.h"
#include "path/path_nodes.h"

namespace {

// A declared link count beyond this sizes nothing: the lists grow as links
// attach instead of taking their size from the text.
constexpr i32 kMaxDeclaredLinks = 1000;
// The counts only size the graph's lists; a text cannot ask for more.
constexpr i32 kMaxPresize = 65536;

bool same(const char* token, const char* word) { return token && std::strcmp(token, word) == 0; }

bool same_nocase(const char* token, const char* word) {
  if (!token) return false;
  for (; *token && *word; ++token, ++word)
    if (Misc::to_lower(u8(*token)) != Misc::to_lower(u8(*word))) return false;
  return *token == *word;
}

// Missing values (the text ended) read as 0.
float real_of(const char* token) { return token ? std::strtof(token, nullptr) : 0.0f; }

i32 int_of(const char* token) {
  if (!token) return 0;
  long long v = std::strtoll(token, nullptr, 10);
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : i32(v);
}

class TextReader {
 public:
  explicit TextReader(FileTxt& text) : text_(text) {}

  const char* next() { return text_.get_token(1); }
  const char* peek() { return text_.get_token(0); }
  void skip(int n) {
    while (n-- > 0) next();
  }
  float real() { return real_of(next()); }
  i32 integer() { return int_of(next()); }

  // The name is read; the next token is any, then everything up to the
  // first "}" (a block whose first token is "}" ends there).
  void skip_block() {
    const char* t = next();
    if (!t || same_nocase(t, "}")) return;
    while ((t = next()) && !same_nocase(t, "}")) {
    }
  }

 private:
  FileTxt& text_;
};

DynArray* path_nodes_text_new_list(i32 step, i32 capacity) {
  if (capacity < 0 || capacity > kMaxPresize) capacity = 0;
  return new DynArray(i32(sizeof(void*)), step, capacity);
}

PathNodeExtra* extra_of(PathNode* node) {
  if (!node->extra) node->extra = static_cast<PathNodeExtra*>(path_alloc_zeroed(sizeof(PathNodeExtra)));
  return node->extra;
}

}  // namespace

int PathNodes::load_text(FileTxt& text) {
  TextReader in(text);
  const char* first = in.peek();
  if (!first) {
    if (!nodes_) nodes_ = path_nodes_text_new_list(20, 20);
    if (!links_) links_ = path_nodes_text_new_list(20, 20);
    return 1;
  }
  if (same(first, "Path")) {
    in.next();
    in.skip(2);
    i32 node_count = in.integer();
    in.skip(1);
    i32 link_count = in.integer();
    in.skip(2);
    if (!nodes_) nodes_ = path_nodes_text_new_list(20, node_count);
    if (!links_) links_ = path_nodes_text_new_list(20, link_count);
  } else {
    i32 node_count = 0, link_count = 0;
    for (const char* t; (t = in.peek());) {
      node_count += same_nocase(t, "CreatePathNode");
      link_count += same_nocase(t, "CreatePathLink");
      in.next();
      in.skip_block();
    }
    text.rewind();
    if (!nodes_) nodes_ = path_nodes_text_new_list(200, node_count);
    if (!links_) links_ = path_nodes_text_new_list(200, link_count);
  }

  int result = 1;
  for (const char* t; (t = in.next());) {
    if (same(t, "CreatePathNode")) {
      PathNode* node = get_node(i32(add_node()));
      in.skip(2);
      node->pos.x = in.real();
      in.skip(1);
      node->pos.y = in.real();
      in.skip(1);
      node->pos.z = in.real();
      in.skip(1);
      node->radius = in.real();
      in.skip(1);
      i32 declared = in.integer();
      set_link_capacity(node, declared < 0 || declared > kMaxDeclaredLinks ? 0 : declared);
      // Optional entries in their fixed order; the first token that is none
      // of them closes the block.
      const char* key = in.next();
      if (same_nocase(key, "SpawnType")) {
        const char* v = in.next();
        node->spawn_type = same_nocase(v, "WALKER") ? 2 : same_nocase(v, "CAR") ? 1 : 0;
        in.skip(2);
        key = in.next();
      }
      if (same_nocase(key, "NodeType")) {
        in.next();  // "NORMAL" and anything else leave the normal type
        node->type = 0;
        key = in.next();
      }
      if (same_nocase(key, "ForcedRadius")) {
        in.next();
        key = in.next();
      }
      if (same_nocase(key, "NodeSet")) {
        node->set = u8(in.integer());
        key = in.next();
      }
      if (same_nocase(key, "ExtraCode")) {
        in.next();
        extra_of(node);
        key = in.next();
      }
      if (same_nocase(key, "ExtraPosX")) {
        extra_of(node)->x = in.real();
        key = in.next();
        if (same_nocase(key, "ExtraPosY")) {
          node->extra->y = in.real();
          key = in.next();
        }
        if (same_nocase(key, "ExtraPosZ")) {
          node->extra->z = in.real();
          key = in.next();
        }
        if (same_nocase(key, "ExtraHdir")) {
          node->extra->heading = in.real();
          key = in.next();
        }
      }
      // `key` was the closing token.
    } else if (same(t, "CreatePathLink")) {
      in.skip(2);
      i32 a = in.integer();
      in.skip(1);
      i32 b = in.integer();
      in.skip(1);
      float length = in.real();
      in.skip(1);
      float width = in.real();
      i32 extra = 0;
      if (same_nocase(in.next(), "ExtraPara")) {
        extra = in.integer();
        in.next();
      }
      // Ends that name no node, or a node with no room for another link,
      // leave the link out and the load reports it.
      u32 number = add_link(get_node(a), get_node(b));
      if (!number) {
        result = 0;
        continue;
      }
      PathLink* link = get_link(i32(number));
      link->length = length;
      set_link_width(link, width);
      link->extra = u8(extra);
      link->pass_state = 0;
    } else {
      in.skip_block();
    }
  }

  // Boxes: the disc, stretched to each attached corridor's middle.
  for (i32 n = 1, count = get_node_count(); n <= count; ++n) {
    PathNode* node = get_node(n);
    const float r = node->radius;
    node->box.min = D3DVECTOR{node->pos.x - r, node->pos.y - r, node->pos.z - r};
    node->box.max = D3DVECTOR{node->pos.x + r, node->pos.y + r, node->pos.z + r};
    for (i32 i = 0; i < node->link_count; ++i) {
      const PathLink* link = node->link_list[i];
      D3DVECTOR mid{(link->a->pos.x + link->b->pos.x) / 2, (link->a->pos.y + link->b->pos.y) / 2,
                    (link->a->pos.z + link->b->pos.z) / 2};
      for (float side : {1.0f, -1.0f}) {
        BoundBox point;
        point.set_point(D3DVECTOR{mid.x + side * link->normal.x, mid.y + side * link->normal.y, mid.z});
        node->box.merge(point);
      }
    }
  }
  touch();
  return result;
}
