#pragma once
// The polygon navigation mesh: walkable ground drawn as closed outlines of
// integer points, cut into triangles, merged into convex polygons, located
// through a bounding-volume tree, given heights, normals and connected
// components, and stored in a binary file.
//
// Coordinates are 32-bit integers in mesh units, z up. Every polygon is
// positively oriented: with cross(a, b) = a.x * b.y - a.y * b.x, the inside
// lies on the positive side of each edge taken in vertex order.
//
// Records live in block stores and never move: lines hold the addresses of
// their points, polygons those of their vertices and neighbours. The 1-based
// positions of the editing interface and of the file close up when a record
// is removed; the addresses stay. The mesh is used from the main thread only.
#include <cstddef>
#include <memory>
#include <type_traits>

#include "core/dyn_array.h"
#include "path/block_array_b.h"
#include "platform/d3d_types.h"
#include "platform/types.h"

class ByteReader;
class ByteWriter;
class NavMesh;
class NavPath;
class Plasma;

// Integer 2D vector; the arithmetic wraps at 32 bits.
// A real truncated toward zero to a mesh coordinate; beyond the 32-bit
// range it stops at the nearest end, and NaN gives 0.
inline i32 nav_trunc(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : i32(-2147483647 - 1);
  if (v >= 2147483647.0) return 2147483647;
  return i32(v);
}

struct NavVec2 {
  i32 x, y;

  template <typename P>
  static NavVec2 of(const P& p) {
    return NavVec2{i32(p.x), i32(p.y)};
  }
  NavVec2 operator+(NavVec2 o) const { return {i32(u32(x) + u32(o.x)), i32(u32(y) + u32(o.y))}; }
  NavVec2 operator-(NavVec2 o) const { return {i32(u32(x) - u32(o.x)), i32(u32(y) - u32(o.y))}; }
  // Each product truncated toward zero.
  NavVec2 scaled(double s) const;
  i32 dot(NavVec2 o) const { return i32(u32(x) * u32(o.x) + u32(y) * u32(o.y)); }
  i32 cross(NavVec2 o) const { return i32(u32(x) * u32(o.y) - u32(y) * u32(o.x)); }
  i32 length_sq() const { return dot(*this); }
};

struct NavPoint {
  i32 x, y, z;
};

struct NavLine {
  NavPoint* from;
  NavPoint* to;
};

// A closed outline of up to four corners kept inside the record.
struct NavBlock {
  static constexpr i32 kMaxCorners = 4;
  i32 corner_count;
  NavPoint corners[kMaxCorners];
};

struct NavPolygon {
  static constexpr i32 kMaxVertices = 32;

  i32 id;             // 1-based position; 0 once merged away
  i32 height_source;  // 0: the mesh's height field when it has one; 1: own plane
  NavPoint min, max;  // bounding box over the vertices
  i32 block_state;    // 0 open, 1 closed, -1 closed to movers with a size
  i32 vertex_count;
  u32 radius_stamp;  // pass of the clearance test that last visited it
  NavPoint** vertices;
  NavPolygon** neighbours;  // entry k: across the edge from vertex k to k + 1
  // Path-search state, valid while search_stamp is the current search's.
  i32 search_stamp;
  NavPolygon* search_parent;
  NavPolygon** children;
  NavPolygon* next_in_list;  // open and closed lists; queue of the labelling
  i32 centre_x, centre_y;
  u16 centre_z;
  u16 child_count;
  i16 child_capacity;
  u8 closed;
  u16 child_slot;    // place in the parent's child list
  u32 search_order;  // when it was last placed in the open list
  i32 open_slot;     // place in the open list's heap, -1 when out of it
  i32 g, f, h;
  i16 cost_class;  // 1 from path lines, 4 from secondary lines
  i16 max_class;
  i32 class_sum;
  NavMesh* mesh;
  i32 component;  // -1 when closed or not yet labelled

  // Copies the vertex list, gives a cleared neighbour list and the box.
  void init(NavPoint* const* vertex_list, i32 count, i32 cost_class);
  void free();
  bool has_vertex(const NavPoint* p) const;
  // 1-based; wraps so that vertex(count + 1) is vertex 1.
  NavPoint* vertex(i32 k) const { return vertices[(k - 1 + vertex_count) % vertex_count]; }
  NavPolygon* neighbour(i32 k) const { return k >= 1 && k <= vertex_count ? neighbours[k - 1] : nullptr; }
  i32 edge_to(const NavPolygon* other) const;
  // With a non-zero back edge the other polygon links back as well.
  int set_neighbour(i32 k, NavPolygon* other, i32 back);

  // Point queries (nav_mesh_query.cpp). Points on an edge count as inside;
  // a radius asks for that much clear ground around the point.
  bool contains(float x, float y, float radius, bool ignore_block);
  double edge_distance(float x, float y) const;
  float height_at(float x, float y) const;
  int normal_at(D3DVECTOR& out, float x, float y) const;
  bool is_open() const { return block_state != 1; }
  // Whether a circle of the radius around the target (inside this polygon)
  // stays on open ground; on false the wall that stops it, as two points.
  bool check_circle(float fx, float fy, float tx, float ty, D3DVECTOR& wall_a, D3DVECTOR& wall_b, float radius,
                    bool ignore_block);

  // Path search (nav_mesh_path.cpp): first touch in a search, and moving
  // the polygon into another parent's child list.
  void search_reset(i32 stamp, NavPolygon* parent);
  void set_search_parent(NavPolygon* parent);
};

struct NavTreeNode {
  NavTreeNode* parent;
  NavTreeNode* left;
  NavTreeNode* right;
  i32 axis;  // 0 x, 1 y, 2 z
  NavPoint min, max;
  NavPoint split;
  NavPolygon* polygon;  // leaves only
};

// Working records of the triangulation.
struct NavLink {
  NavPoint* point;
  NavLink* next;
  NavLink* prev;
  NavLink* assist_next;
  NavLink* assist_prev;
};

struct FrontEdge {
  NavLink* a;
  NavLink* b;
  u16 constraint;  // 1 for outline edges
  u16 edge;        // which edge of `polygon` this is
  NavPolygon* polygon;
};

static_assert(std::is_trivially_copyable_v<NavPolygon> && std::is_trivially_copyable_v<NavTreeNode> &&
              std::is_trivially_copyable_v<NavBlock>);

// The three line sets of the editing interface.
enum class NavLineSet { path, assist, secondary };

// Integer geometry shared by the mesh's parts (arithmetic as noted).
struct NavSegmentParams {
  i32 den, t, u;  // t / den along P, u / den along Q; den >= 0
};
// P0 -> P1 against Q0 -> Q1, 32-bit wrapping; true when den is not 0.
bool nav_segment_params(NavVec2 p0, NavVec2 p1, NavVec2 q0, NavVec2 q1, NavSegmentParams& out);
struct NavSegmentParamsReal {
  float den, t, u;
};
// The same on real points; z is ignored.
bool nav_segment_params(const D3DVECTOR& p0, const D3DVECTOR& p1, const D3DVECTOR& q0, const D3DVECTOR& q1,
                        NavSegmentParamsReal& out);
// Sign of a / b - c / d for positive b and d (64-bit products).
int nav_fraction_compare(i32 a, i32 b, i32 c, i32 d);
// Squared distance from a point to an axis-aligned rectangle.
i64 nav_rect_distance_sq(i32 x, i32 y, i32 min_x, i32 min_y, i32 max_x, i32 max_y);
// Squared distance from P to the segment AB.
double nav_segment_distance_sq(double px, double py, double ax, double ay, double bx, double by);
// Squared distance from C to the segment AB as the triangulation ranks it.
i64 nav_candidate_score(NavVec2 c, NavVec2 a, NavVec2 b);

class NavMesh {
 public:
  // Message sink of the triangulation.
  using MessageFn = void (*)(const char* fmt, ...);

  static constexpr u32 kPointBlock = 2048;
  static constexpr u32 kPathLineBlock = 2048;
  static constexpr u32 kOtherLineBlock = 128;
  static constexpr u32 kBlockBlock = 128;
  static constexpr u32 kPolygonBlock = 2048;
  static constexpr u32 kTreeBlock = 2048;
  // Largest height field a file may ask for (cells).
  static constexpr i64 kMaxHeightCells = i64(1) << 24;

  NavMesh() = default;
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Lifecycle.
  void clear_blocks();
  // Drops tree, polygons, tiles and height field; empties points and lines.
  void free_contents();
  void clear();
  void clear_polygons();

  // Points (nav_mesh_edit.cpp).
  i32 add_point(i32 x, i32 y, i32 z);
  i32 find_point(i32 x, i32 y, i32 radius) const;
  i32 point_index(const NavPoint* p) const;
  i32 point_count() const;
  i32 get_point(i32 n, i32& x, i32& y, i32& z) const;
  NavPoint* point(i32 n) const;
  int move_point(i32 n, i32 x, i32 y, i32 z);
  int can_remove_point(i32 n) const;
  void remove_point(i32 n);

  // Lines of the three sets.
  i32 add_path_line(i32 i, i32 j) { return add_line(NavLineSet::path, i, j); }
  i32 add_assist_line(i32 i, i32 j) { return add_line(NavLineSet::assist, i, j); }
  i32 add_secondary_line(i32 i, i32 j) { return add_line(NavLineSet::secondary, i, j); }
  i32 add_line(NavLineSet set, i32 i, i32 j);
  i32 line_count(NavLineSet set) const;
  i32 get_line_points(NavLineSet set, i32 n, i32& i, i32& j) const;
  i32 get_line_coords(NavLineSet set, i32 n, NavPoint& from, NavPoint& to) const;
  void reverse_line(NavLineSet set, i32 n);
  int can_remove_line(NavLineSet set, i32 n) const;
  void remove_line(NavLineSet set, i32 n);

  // Blocks.
  i32 add_block();
  i32 add_block_corner(i32 n, i32 x, i32 y, i32 z);
  i32 block_count() const;
  i32 block_corner_count(i32 n) const;
  int get_block_corner(i32 n, i32 k, i32& x, i32& y, i32& z) const;
  int remove_block(i32 n);

  // The point (mask 1) or line (2 path, 4 assist, 8 secondary) under a
  // cursor; returns the kind found first and its index, 0 for none.
  int pick(i32 radius, i32 x, i32 y, i32& index, int mask) const;

  // Triangulation (nav_mesh_triangulate.cpp): the path lines, or the
  // secondary lines with `secondary` set. 1 on success, 0 on failure.
  int triangulate(int secondary, MessageFn message = nullptr);
  void link_new_polygons(i32 old_count);

  // Polygons and point queries (nav_mesh_query.cpp).
  i32 polygon_count() const;
  NavPolygon* polygon(i32 id) const;
  i32 polygon_class(i32 n) const;
  int neighbour_class(i32 n, i32 k, i32& out) const;
  void build_tree();
  void clear_tree();
  // Polygons whose boxes overlap the rectangle, into the query list.
  i32 query_rect(i32 x0, i32 y0, i32 x1, i32 y1);
  i32 query_box(const NavPoint& lo, const NavPoint& hi);
  NavPolygon* query_result(i32 i) const;
  i32 find_polygon(float x, float y, float radius);
  i32 find_polygon_near_height(float x, float y, float z, float radius);
  void polygons_at(float x, float y, float z, float radius, i32& above_id, float& above_height, i32& below_id,
                   float& below_height, bool ignore_block);
  i32 nearest_polygon(i32 x, i32 y);
  i32 nearest_polygon_within(i32 x, i32 y, i64 limit);
  int find_polygon_around(i32& result, i32 id, float x, float y, float radius, i32 depth, i32 max_depth);
  void nearest_polygon_around(i32& result, i32 id, float x, float y, i32 depth, i32 max_depth, double& best);
  float polygon_height(i32 id, float x, float y) const;
  void label_components();

  // Path search (nav_mesh_path.cpp): 1 when the path reaches the goal
  // exactly (whole-number x and y), else 0 with a partial path toward the
  // most promising polygon. `reached` tells whether the search got to the
  // goal's polygon, which a fractional goal does with the result 0.
  int find_path(float sx, float sy, float sz, float gx, float gy, float gz, NavPath& path, float size, i32 start_id,
                i32 limit, float smooth_near, float smooth_far, float smooth_unused, bool* reached = nullptr);

  // Tracing (nav_mesh_trace.cpp). 1: the segment leaves the polygon within
  // its length (through the neighbour given, 0 for a boundary edge); 0: it
  // ends inside or misses; 2: the polygon lies behind the start or beyond
  // the end.
  int trace_segment(i32& neighbour_id, NavVec2& exit, i32 polygon_id, NavVec2 from, NavVec2 to) const;
  int trace_segment_3d(i32& neighbour_id, D3DVECTOR& exit, i32 polygon_id, const D3DVECTOR& from,
                       const D3DVECTOR& to) const;
  // Walks toward the target across open polygons. 2: the target lies in
  // reach (within 10 of a wall that stops the walk); 1: the target moved
  // to where the walk stopped; 0: no polygon, or stopped at once.
  int walk_ray(float fx, float fy, float fz, float& tx, float& ty, float& tz, float size, i32 start_id);
  // Traces the legs of `in` (shifted by the offset, truncated) again from
  // the start polygon into `out`: every polygon exit and leg end in
  // visiting order, the last point reached as the destination. Collinear
  // points join one leg. Tracing stops at a boundary, behind the start or
  // where an exit does not advance; a path that reaches no point is empty.
  void project_path(NavPath& out, const NavPath& in, float dx, float dy, i32 start_id) const;

  // Merging (nav_mesh_merge.cpp): one pass; 1 when a pair was merged.
  int merge_polygons(int check_planes);

  // The file (nav_mesh_file.cpp).
  int save(const char* file_name) const;
  void write(ByteWriter& w) const;
  int load(const char* file_name);
  int load(ByteReader& r);

  // Height field and tiles.
  const Plasma* height_field() const { return height_field_; }
  const Plasma* tile(i32 column, i32 row) const;
  bool has_tiles() const { return tiles_ != nullptr; }
  i32 cell_width() const { return cell_width_; }
  i32 cell_height() const { return cell_height_; }
  i32 size_bonus_weight() const { return size_bonus_weight_; }
  i32 search_stamp_counter() const { return search_stamp_counter_; }

  // The stores, for the mesh's own parts and tests.
  BlockArrayBList* points() const { return points_.get(); }
  BlockArrayBList* lines(NavLineSet set) const;
  BlockArrayBList* blocks() const { return blocks_.get(); }
  BlockArrayBList* polygons() const { return polygons_.get(); }
  BlockArrayBList* tree_nodes() const { return tree_.get(); }
  NavTreeNode* tree_root() const;

 private:
  friend struct NavMeshTriangulation;
  friend struct NavMeshReader;

  std::unique_ptr<BlockArrayBList>& line_store(NavLineSet set);
  BlockArrayBList& ensure(std::unique_ptr<BlockArrayBList>& store, u32 record_size, u32 block);
  NavLine* line(NavLineSet set, i32 n) const;
  NavBlock* block(i32 n) const;
  NavPolygon* add_polygon(NavPoint* const* vertices, i32 count, i32 cost_class, i32 height_source);
  void free_heights();
  void take_over(NavMesh& other);
  NavTreeNode* build_node(NavTreeNode* parent, size_t first, size_t last);
  void gather(const NavTreeNode* node, i32 x0, i32 y0, i32 x1, i32 y1);
  void gather(const NavTreeNode* node, const NavPoint& lo, const NavPoint& hi);
  void nearest(const NavTreeNode* node, i32 x, i32 y, i64& best, NavPolygon*& result);
  DynArray& results();
  void compact_polygons();

  std::unique_ptr<BlockArrayBList> points_;
  std::unique_ptr<BlockArrayBList> path_lines_;
  std::unique_ptr<BlockArrayBList> assist_lines_;
  std::unique_ptr<BlockArrayBList> secondary_lines_;
  std::unique_ptr<BlockArrayBList> blocks_;
  std::unique_ptr<BlockArrayBList> polygons_;
  std::unique_ptr<BlockArrayBList> tree_;
  std::unique_ptr<DynArray> query_list_;
  i32 search_stamp_counter_ = 0;
  i32 cell_width_ = 0;
  i32 cell_height_ = 0;
  i32 size_bonus_weight_ = 0;
  Plasma* height_field_ = nullptr;
  Plasma** tiles_ = nullptr;  // height field's width x height, row-major
};
