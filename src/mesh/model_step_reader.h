#pragma once
// The body of a version 500 or 501 model stream, read in pieces: the body
// header, then per material its header, its strip and its vertices, then
// the texture records, (static kind) the finished base geometry and the
// level-of-detail sets, and last the extension blocks. The blocking loaders
// run every piece in one call; the step forms stop between pieces once the
// time budget of the call is spent and go on from the state next time.
// Both therefore build the same plane.
#include "mesh/model_load_state.h"
#include "mesh/model_materials.h"
#include "mesh/model_stream.h"

class Plane;

// n more vertices (triangle entries) still fit a plane: indices, and the
// ends of the per-material runs, are 16 bits.
bool plane_vertices_fit(const Plane& p, i64 n);
bool plane_triangles_fit(const Plane& p, i64 n);

class ModelStepReader {
 public:
  ModelStepReader(Plane& plane, Skin* skin, ModelStream& stream, ModelLoadState& state, bool is_501, bool timed);
  virtual ~ModelStepReader() = default;
  ModelStepReader(const ModelStepReader&) = delete;
  ModelStepReader& operator=(const ModelStepReader&) = delete;

  // -1 stopped for time (state.resume_position tells where to go on), 1
  // loaded, 0 refused; the last two leave the state idle with its result.
  int run();

 protected:
  // Kind-specific pieces; false refuses the stream.
  virtual bool read_material_colors(PlaneMaterial& m) = 0;
  virtual void after_body_header() {}
  virtual void added_vertices(i32 /*count*/) {}
  virtual bool read_material_vertices(PlaneMaterial& m) = 0;
  virtual void end_of_materials() = 0;
  virtual bool finish_geometry() { return true; }
  virtual bool read_levels() { return true; }
  virtual void finish_load() {}
  // Bytes of the colours of a material record, and the smallest material
  // and vertex records of the kind.
  virtual size_t color_bytes() const = 0;
  size_t material_record_size() const { return 12 + color_bytes(); }
  virtual size_t vertex_record_size() const = 0;
  virtual ModelSetup::TextureRule texture_rule() const = 0;
  virtual bool static_kind() const = 0;

  // The strip of the current material: n + 2 indices below vertex_count
  // into `target`'s strip array (with `vertex_base` added) and its
  // triangles with material `material`. Indices are read one block.
  bool read_strip(Plane& target, i32 material, i32 n, i32 vertex_count, i32 vertex_base);
  Plane& plane_;
  Skin* skin_;
  ModelStream& in_;
  ModelLoadState& st_;
  ModelSetup setup_;
  bool is_501_;

 private:
  bool read_body_header();
  bool read_material_header(PlaneMaterial& m);
  void reserve_geometry();
  bool out_of_time() const;
  int fail();

  bool timed_;
  u32 started_ = 0;
  i32 pieces_ = 0;
};
