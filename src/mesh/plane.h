#pragma once
// The engine's one renderable triangle mesh: a vertex array in one of nine
// record formats, a list of triangle entries (three 16-bit vertex indices
// and a 16-bit material each; an entry may also be a line or a point), the
// materials with their side tables, the node set (bones), levels of detail,
// attached planes and the device buffers that mirror the geometry.
//
// A copy may share its source's geometry; the first edit copies it (copy on
// write), so every operation that changes vertices, triangles, strips or
// the vertex format unshares first. Geometry edits are followed by
// invalidate with change bits; the buffers are refilled at the next draw.
//
// Arrays live on the tagged heap. Vertex indices are 16-bit with 0xFFFF for
// an empty corner, so a plane holds at most 65,535 vertices.
//
// Main thread only.
#include "gfx/color_rgba.h"
#include "gfx/matrix4.h"
#include "gfx/sys3d.h"
#include "gfx/transform_node.h"
#include "mesh/plane_material.h"
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class Actor;
class MeshQueue;
class DynamicTexture;
class Skin;
class SceneSector;
class Plane;
class File;
class FileMem;
class ByteReader;
class ByteWriter;
struct StaticLoadState;
struct SkinnedLoadState;
class View3D;
struct MeshViewData;

// The arc sine of a float, its argument held to [-1, 1].
float float_asin(float x);

// Turns the perspective projection p into one whose near plane is the
// view-space plane `mirror` (the eye on its negative side) and whose depth
// reaches 1 at the far corner of the frustum; false, p untouched, when that
// cannot be done (mirror seen edge on, or beyond the far corner).
bool oblique_near_projection(const PlaneEq& mirror, float far_distance, Matrix4& p);

// The engine's strip-drawing switch: with it on, a plane that uses strips
// fills its index buffer with the strip indices instead of the triangle
// list. Nothing in the program turns it on.
extern bool plane_strip_drawing;

class Plane {
 public:
  // Change bits of invalidate.
  static constexpr u32 kChangedVertices = 1;
  static constexpr u32 kChangedTriangles = 2;
  static constexpr u32 kChangedGrouping = 4;
  static constexpr u32 kChangedAll = 0xFFFFFFFFu;

  static constexpr u16 kNoCorner = 0xFFFF;
  static constexpr i32 kMaxVertices = 65535;
  static constexpr i32 kLevels = 4;

  // Direct3D primitive types of triangle-list entries.
  static constexpr u32 kPointList = 1;
  static constexpr u32 kLineList = 2;
  static constexpr u32 kTriangleList = 4;

  // `flags` bits.
  static constexpr u8 kFlagTangents = 0x01;
  static constexpr u8 kFlagSkinnedTangents = 0x02;
  static constexpr u8 kFlagTangentLighting = 0x04;
  static constexpr u8 kFlagBit3 = 0x08;
  static constexpr u8 kFlagBit4 = 0x10;
  static constexpr u8 kFlagBit6 = 0x40;
  // `flags2` bits.
  static constexpr u8 kFlags2SecondPass = 0x01;  // a render target's second pass; alpha override allowed
  static constexpr u8 kFlags2LightMap = 0x02;

  struct LikeTag {};

  Plane(u8 format, u8 draw_from_memory);
  // An empty plane of the model's vertex format and drawing settings, for
  // new levels of detail.
  Plane(const Plane& like, LikeTag);
  // A copy of src (or of the plane src shares from), with src's materials;
  // with share, the geometry stays with the origin until the first edit.
  Plane(const Plane& src, bool share);
  ~Plane();
  Plane(const Plane&) = delete;
  Plane& operator=(const Plane&) = delete;

  // Empties the plane, then makes node_count nodes (0: borrows the level-
  // of-detail parent's) and room for the given counts, which it takes.
  void init(i32 vertex_total, i32 triangle_total, i32 material_total, u8 nodes);
  void free_all();
  // Empties geometry and materials; capacities, arrays and nodes stay.
  void clear_geometry();

  // Growth: each adds n elements and returns the index of the first.
  i32 add_vertices(i32 n, i32 extra);
  i32 add_triangles(i32 n, i32 extra);
  i32 add_materials(i32 n);
  // Room for that many more vertices, so that adding them later copies
  // nothing; the count stays.
  void reserve_vertices(i32 more);
  // The vertex array of the current format (of the source while sharing,
  // so writers unshare first); null and size 0 for a format outside 1 to 9.
  u8* get_vertex_data(i32* record_size = nullptr);
  const u8* get_vertex_data(i32* record_size = nullptr) const;
  template <typename Record>
  Record* vertex_records() {
    return reinterpret_cast<Record*>(get_vertex_data());
  }

  void set_triangle(i32 i, u16 material, u16 first, u16 second, u16 third);
  void set_line(i32 i, u16 material, u16 first, u16 second);
  void set_point(i32 i, u16 material, u16 first);
  static u32 primitive_type(const u16* triangle_list, i32 i);

  void invalidate(u32 bits);
  // Copy on write: takes private copies of the source's geometry. False
  // when the plane did not share (or its source was never initialised).
  bool unshare();

  void release_node_set();
  void assign_node_set(const Plane* other);
  // Unlinks and deletes a node set of n nodes made by init (also one whose
  // plane gave it up) and clears the three pointers.
  static void delete_node_set(TransformNode*& bone_nodes, TransformNode*& adjust_nodes, TransformNode*& counter_nodes,
                              int n);

  // Levels of detail 1 to 4.
  Plane* create_lod(i32 level, Plane* plane);
  void delete_lod(i32 level);
  void delete_lods();
  void attach_as_lod(Plane* parent, i32 level);
  void set_lod_info(u8 count, float distance) {
    lod_count = count;
    lod_distance = distance;
  }
  Plane* lod(i32 level) const { return level >= 1 && level <= kLevels ? lods[level - 1] : nullptr; }
  void set_owner(void* owner_object);
  // The owning actor (owner kind 4), or null.
  Actor* owner_actor() const { return owner_kind == 4 ? static_cast<Actor*>(owner) : nullptr; }

  void set_attached_a(Plane* p);
  void set_attached_b(Plane* p);
  Plane* get_attached_a() const { return attached_a; }
  Plane* get_attached_b() const { return attached_b; }

  void set_sector(SceneSector* s) { sector = s; }
  void register_in_sector();
  void unregister_from_sector();

  void set_color(ColorRGBA c) { color = c; }
  void set_flag_bit3(bool on) { set_flag(kFlagBit3, on); }
  void set_flag_bit4(bool on) { set_flag(kFlagBit4, on); }
  void set_flag_bit6(bool on) { set_flag(kFlagBit6, on); }
  void set_tangent_lighting(bool on);
  bool tangent_lighting() const { return flags & kFlagTangentLighting; }
  bool flag_bit3() const { return flags & kFlagBit3; }
  bool flag_bit4() const { return flags & kFlagBit4; }
  bool flag_bit6() const { return flags & kFlagBit6; }
  void set_surface_mode(u32 m) { surface_mode = m; }
  void set_render_flag(u32 f) { render_flag = f; }
  // The plane's own flag; a plane of an actor answers with the actor's
  // second shadow flag.
  i32 get_render_flag() const;

  // Materials of the whole plane.
  void copy_materials(const Plane& src);

  // Vertex formats.
  void set_vertex_format(u8 format, Skin* skin);
  int compute_tangents();
  int apply_skin_to_tangents(Skin* skin);
  // Red, green and blue of a device colour (0xAARRGGBB) into every vertex
  // of formats 1, 2, 4, 5 and 8; alpha stays.
  void set_vertex_colors(u32 color_value);

  // Grouping and strips.
  void group_triangles_by_material(bool sort);
  u32 add_strip_indices(i32 material, u16 n);
  // Room for that many more strip indices (a strip of n steps takes n + 2).
  void reserve_strip_indices(u32 more);
  void clear_strips(bool free_arrays);
  void set_use_strips(bool on);
  void copy_strips(const Plane& src);
  // Refreshes the device buffers when the geometry changed or a buffer is
  // missing; true when it did its work. Creation and locking failures are
  // fatal.
  bool update_hardware_buffers();
  // Device loss (0) releases the buffers; device reset (1) makes them
  // again unless the plane draws from its source's.
  void on_device_event(u32 event);
  void update_opaque_state();
  bool uses_pass(i32 pass) const;

  // Model streams (".SMO" static, ".AM1" skinned), read from a memory image
  // of the whole file at the stream's position: 1 loaded, 0 refused. The
  // step forms go on where `state` left them, a few pieces a call under the
  // time budget, and return -1 until the load has ended (stage 0). A
  // refused stream leaves what was read so far; it must not be drawn.
  int load_static(FileMem& stream, u8 background_textures);
  int load_static_step(FileMem& stream, StaticLoadState& state, u8 background_textures);
  int read_static_v0(FileMem& stream, u8 background_textures);
  int read_static_v50(FileMem& stream, u8 background_textures);
  int read_static_v100(FileMem& stream, u8 background_textures);
  int read_static_v500(FileMem& stream, u8 background_textures, bool is_501);
  int read_static_v500_step(FileMem& stream, StaticLoadState& state, bool is_501);
  int load_skinned(FileMem& stream, Skin& skin, u8 allow_hardware_skinning, u8 background_textures);
  int load_skinned_step(FileMem& stream, Skin& skin, SkinnedLoadState& state, u8 allow_hardware_skinning,
                        u8 background_textures);
  int read_skinned_v0(FileMem& stream, Skin& skin, u8 background_textures);
  int read_skinned_v50(FileMem& stream, Skin& skin, u8 background_textures);
  int read_skinned_v100(FileMem& stream, Skin& skin, u8 background_textures);
  int read_skinned_v500(FileMem& stream, Skin& skin, u8 background_textures, bool is_501);
  int read_skinned_v500_step(FileMem& stream, Skin& skin, SkinnedLoadState& state, bool is_501);
  // The plane as a version-50 static model stream: the materials its
  // triangles use and the vertices they reference, both in first-use
  // order, the stage-0 texture names without images, no levels of detail,
  // and the first node's placement baked in unless it already was. 1, or 0
  // when the file refused the write or the vertex format has no static
  // record copy.
  int write_static(File& file) const;
  bool write_static_v50(ByteWriter& out) const;

  // The binary mesh image: node matrices, materials with their texture
  // names, vertex records, triangles and strips between four-letter tags.
  // Writing: 1, or 0 when the file refused a write. Reading resets the
  // plane first; 0 for a malformed image (the plane is then to be dropped).
  int write_chunks(File& file) const;
  void write_chunks(ByteWriter& out) const;
  int read_chunks(FileMem& file, u8 background_textures);
  bool read_chunks(ByteReader& in, u8 background_textures);
  // ---- queries, merging and level of detail (plane_queries.cpp) ----
  // The segment is six floats (start, end) in world space. The 1-based
  // number of the nearest triangle entry it hits, with its parameter in
  // *t_out; 0 for none.
  i32 intersect_ray(float* t_out, const float* segment, bool two_sided) const;
  // The same over world positions given for the vertices of the plane's
  // geometry (a skinned body's pose, say), `count` of them.
  i32 intersect_ray_at(const D3DVECTOR* positions, i32 count, float* t_out, const float* segment, bool two_sided) const;
  // Appends src's geometry and materials (material_mode 0: always new
  // materials; 1: reuse an equal one that existed before; 2: reuse any
  // equal one). False, with the plane unchanged, when the vertices would
  // not fit 16-bit indices.
  bool merge(const Plane& src, bool keep_coordinates, i32 material_mode);
  // 0 for the plane itself, 1 to 4 for a sub-plane.
  i32 select_lod(const View3D& view) const;
  i32 select_lod(const MeshViewData& view) const;
  // The sub-plane of *level; with nearest_existing, the next lower present
  // one (the level is updated). Null: draw the plane itself.
  Plane* find_lod(i32* level, bool nearest_existing) const;
  bool is_renderable() const;
  bool in_view_layers(const View3D& view) const;
  void set_view_layer(i32 layer, u32 value, bool clear_first);
  void set_reflection_layer(i32 layer, u32 value, bool clear_first);
  // The option bits the drawing feeds into its state selection.
  u32 render_options(const View3D& view) const;
  u32 render_options(const MeshViewData& view) const;
  bool flags2_bit0() const { return flags2 & kFlags2SecondPass; }
  // Puts the first bone's placement into the vertices of the plane, its
  // sub-planes and attached_a, once.
  void bake_node_transform();

  // ---- bone adjustment and material modes (plane_bones.cpp) ----
  // Bone numbers outside the nodes are ignored.
  void set_bone_scale(i32 bone, float sx, float sy, float sz, bool counter);
  void set_bone_translation(i32 bone, float x, float y, float z);
  void set_bone_rotation(i32 bone, float rx, float ry, float rz);
  void upload_bone_matrices();
  void find_tex_tran(const char* name, i8 kind);
  void apply_tex_tran(i32 pass);
  void make_translucent(u8 alpha);
  void copy_material_modes(const Plane& src, bool flag);
  void set_reflection_textures(const char* name);

  // ---- reflections (plane_reflect.cpp) ----
  bool has_reflective_material() const;
  void render_mirror(View3D& view);
  // Renders the mirrored scene into the render texture; the matrix maps
  // camera-space positions into it. False when nothing was rendered.
  bool render_reflection_texture(i32 material, View3D& view, DynamicTexture& target, D3DMATRIX* texture_matrix);

  // ---- drawing (plane_render.cpp, plane_render_runs.cpp) ----
  // Blend pass 1 opaque, 2 blended, 3 a render target's second pass. The
  // effect slot is overwritten per run. `materials`: the address of another
  // material array to draw with, null for the plane's own.
  void render(View3D* view, int blend_pass, int effect_slot = 0, PlaneMaterial** materials = nullptr);
  void render_run(View3D* view, int blend_pass, int run, PlaneMaterial* material, int setup);
  // A merged batch of `of` equal copies grouped by material: every run drawn
  // over the entries of its first `copies` copies.
  void render_copies(View3D* view, int blend_pass, i32 copies, i32 of);
  void render_filtered(View3D* view, int blend_pass, u32 filter, int effect_slot = 0);
  void redraw(View3D* view, int blend_pass, int effect_id);
  void redraw_run(View3D* view, int blend_pass, int run, PlaneMaterial* material, int effect_id);
  void render_run_textures(View3D* view, int blend_pass, int run, int bind_buffers, int unused = 0);
  // Hands the runs to the draw-order queue instead of drawing them.
  void queue(MeshQueue& queue, View3D* view, int blend_pass);

  // Fields, in the order of the mesh record.
  TransformNode* bones = nullptr;
  TransformNode* bone_adjust = nullptr;
  TransformNode* bone_counter = nullptr;
  u32 adjust_linked = 0;
  u8 vertex_format = 0;
  u8 draw_from_memory = 0;
  u8 node_count = 0;
  u8 owns_nodes = 0;
  u8 mixed_primitives = 0;
  i8 opaque_state = -1;
  u8 geometry_dirty = 0;
  u8 shares_geometry = 0;
  Plane* geometry_source = nullptr;
  i32 vertex_count = 0;
  i32 vertex_capacity = 0;
  u32 transform_baked = 0;
  u8* vertices[9] = {};
  ColorRGBA color{0, 0, 0, 0};
  i32 triangle_count = 0;
  i32 triangle_capacity = 0;
  u16* triangles = nullptr;  // three indices per entry
  u16* triangle_materials = nullptr;
  u16* material_run_ends = nullptr;
  u16* material_vertex_ranges = nullptr;  // minimum and maximum per material
  u8 use_strips = 0;
  u8 has_strips = 0;
  u16 strip_index_total = 0;
  u16* strip_lengths = nullptr;
  u32 strip_capacity = 0;
  u32 strip_size = 0;
  u16* strip_indices = nullptr;
  i32 material_count = 0;
  i32 material_capacity = 0;
  PlaneMaterial* materials = nullptr;
  u32 check_material_frames = 0;
  i32 tex_tran = 0;
  u32 tex_tran_arg = 0;
  u32 owner_kind = 0;
  void* owner = nullptr;
  SceneSector* sector = nullptr;
  float center[3] = {};
  Matrix4* texture_matrices = nullptr;
  i32* material_tags = nullptr;
  u32 view_layers[2] = {};
  u32 reflection_layers[2] = {};
  u32 change_flags = 0;
  IDirect3DVertexBuffer9* vertex_buffer = nullptr;
  IDirect3DIndexBuffer9* index_buffer = nullptr;
  // Linked into the device wrapper's list when the plane first holds a
  // buffer (its own, or its source's while sharing); unlinked by free_all.
  DeviceResource device_link{};
  u32 has_material_words = 0;
  u32 material_words_inline[4] = {};
  u32* material_words = nullptr;
  Plane* lods[kLevels] = {};
  float lod_distance = 0;
  u8 lod_count = 0;
  Plane* lod_parent = nullptr;
  Plane* attached_a = nullptr;
  Plane* attached_b = nullptr;
  Plane* attach_owner = nullptr;
  u8 flags = 0;
  u8 flags2 = 0;
  void* shadow_data = nullptr;  // tagged-heap block
  u32 render_flag = 0;
  u32 surface_mode = 0;
  i8 detail_min_a = 0;
  i8 detail_min_b = 0;
  u16 in_sector = 0;
  // Counts every invalidate of the plane's nodes, so that a sphere hanging
  // from its bones sees them move (Actor::SphereWatch).
  u32 node_moves = 0;
  // The move callback of the plane's nodes (TransformNode::on_moved).
  static void node_moved(void* plane);

 private:
  friend class PlaneDrawCall;  // links borrowed buffers to the device
  void set_flag(u8 bit, bool on) { flags = on ? u8(flags | bit) : u8(flags & ~bit); }
  void copy_from(const Plane& src, bool share);
  void init_material_slots(i32 from, i32 to);
  void release_buffers();
  void free_block_of_format(u8 format);
  void grow_vertices(i32 capacity);
  // The origin's geometry arrays, copied into this plane's own.
  void copy_geometry_from(const Plane& origin);
  void copy_strip_data(const Plane& origin);
  void copy_derived_tables(const Plane& origin);
  void rebuild_node_links(const Plane& origin);
  void upload_device_buffers();
  void link_device();
};
