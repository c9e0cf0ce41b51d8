/*
 * Serialises a model description into the bytes of a version 0, 50, 500 or 501 stream. write_model
 * puts the version and, for skinned models, the bone count, then hands one growing buffer to the
 * body layout of that version. Versions 500 and 501 store triangles as strips and end in extension
 * blocks, version 50 keeps plain triangle lists, and version 0 gathers the materials' vertices
 * into one pool. Apart from the block ids nothing marks a field, so the order of the writes is the
 * format.
 */
#include "mesh/model_writer.h"

#include "platform/bytes.h"

namespace {

bool skinned(const ModelDescription& d) { return d.kind == ModelKind::skinned; }
bool new_layout(const ModelDescription& d) { return d.version == 500 || d.version == 501; }

template <typename T>
i32 model_writer_count_of(const std::optional<i32>& given, const std::vector<T>& items) {
  // A given count is written even when it differs from the number of items that follow.
  return given ? *given : i32(items.size());
}

void put_floats(ByteWriter& w, const float* v, int n) {
  for (int i = 0; i < n; ++i) w.put_f32(v[i]);
}

// colour4 is alpha, red, green, blue; colour3 red, green, blue.
void put_color4(ByteWriter& w, const float (&c)[4]) {
  w.put_f32(c[3]);
  put_floats(w, c, 3);
}

void put_texture(ByteWriter& w, const ModelTextureRecord& t) {
  w.put_text(t.name, 20);
  // The size may be given apart from the image, but the bytes that follow are the image's own. A
  // record without an image takes 24 bytes.
  w.put_i32(t.image_size ? *t.image_size : i32(t.image.size()));
  w.put_bytes(t.image.data(), t.image.size());
}

void put_triangles(ByteWriter& w, const std::vector<ModelTriangle>& triangles) {
  for (const ModelTriangle& t : triangles)
    for (u16 i : t) w.put_u16(i);
}

std::vector<u16> strip_of(const ModelGeometry& g) { return g.strip ? *g.strip : strip_from_triangles(g.triangles); }

void put_strip(ByteWriter& w, const std::vector<u16>& strip) {
  for (u16 i : strip) w.put_u16(i);
}

i32 strip_length_of(const ModelGeometry& g, const std::vector<u16>& strip) {
  if (g.strip_length) return *g.strip_length;
  return strip.size() >= 3 ? i32(strip.size()) - 2 : 0;
}

// Static vertex: normal, position, uv (and the colour in version 501).
void put_static_vertex(ByteWriter& w, const ModelVertex& v, bool with_color) {
  put_floats(w, v.normal, 3);
  put_floats(w, v.position, 3);
  put_floats(w, v.uv, 2);
  if (with_color) put_floats(w, v.color, 3);
}

// Version 0 puts an influence's position before its weight, the others the weight first. An
// influence takes 20 bytes in versions 0 and 50, and 32 in 500 and 501, where a normal follows.
void put_skinned_vertex(ByteWriter& w, const ModelVertex& v, i32 version) {
  const i32 influences = model_writer_count_of(v.influence_count, v.influences);
  if (version == 0) {
    w.put_i32(influences);
    w.put_i32(v.ref_count);
    for (const ModelInfluence& in : v.influences) {
      w.put_i32(in.bone);
      put_floats(w, in.position, 3);
      w.put_f32(in.weight);
    }
    // The references are written as zero words, ref_count of them. A negative ref_count is still
    // written above but adds no words here.
    w.put_zeros(size_t(v.ref_count > 0 ? v.ref_count : 0) * 4);
    return;
  }
  put_floats(w, v.uv, 2);
  if (version == 501) put_floats(w, v.color, 3);
  w.put_i32(v.ref_count);
  w.put_i32(influences);
  w.put_zeros(size_t(v.ref_count > 0 ? v.ref_count : 0) * 4);
  for (const ModelInfluence& in : v.influences) {
    w.put_i32(in.bone);
    w.put_f32(in.weight);
    put_floats(w, in.position, 3);
    if (version != 50) put_floats(w, in.normal, 3);
  }
}

// ---------------------------------------------------------------------------
// Versions 500 and 501

void put_material_500(ByteWriter& w, const ModelDescription& d, const ModelMaterial& m) {
  const std::vector<u16> strip = strip_of(m.geometry);
  const i32 n = strip_length_of(m.geometry, strip);
  w.put_i32(n);
  w.put_i32(model_writer_count_of(m.geometry.vertex_count, m.geometry.vertices));
  // With the 12 bytes of counts and texture number, this makes 92 bytes for a static material and
  // 76 for a skinned one, before strip and vertices.
  const int colors = skinned(d) ? 4 : 5;
  for (int c = 0; c < colors; ++c) put_color4(w, m.colors[c]);
  w.put_i32(m.texture_index);
  // A length of 0 must leave the indices out, even if the strip holds one or two, because the
  // reader expects none then.
  if (n > 0) put_strip(w, strip);
  for (const ModelVertex& v : m.geometry.vertices) {
    if (skinned(d))
      put_skinned_vertex(w, v, d.version);
    else
      put_static_vertex(w, v, d.version == 501);
  }
}

void put_level_500(ByteWriter& w, const ModelGeometry& g) {
  const std::vector<u16> strip = strip_of(g);
  const i32 n = strip_length_of(g, strip);
  w.put_i32(n);
  w.put_i32(model_writer_count_of(g.vertex_count, g.vertices));
  if (n > 0) put_strip(w, strip);
  // Level vertices never carry a colour.
  for (const ModelVertex& v : g.vertices) put_static_vertex(w, v, false);
}

void model_writer_put_blocks(ByteWriter& w, const ModelDescription& d) {
  auto any = [&](auto member) {
    for (const ModelMaterial& m : d.materials)
      if ((m.blocks.*member).has_value()) return true;
    return false;
  };
  // The block is left out only when no material has the data. Entries carry no material number, so
  // otherwise each material writes one, with defaults if it lacks the data; skipping one would
  // shift the later entries.
  auto each = [&](i32 id, auto member, auto put_entry) {
    if (!any(member)) return;
    w.put_i32(id);
    for (const ModelMaterial& m : d.materials) put_entry(m.blocks.*member);
  };
  each(1, &ModelBlocks::transparency, [&](const std::optional<i32>& t) {
    w.put_i32(t.value_or(-1));
    w.put_i32(0);
  });
  each(2, &ModelBlocks::specular, [&](const std::optional<ModelBlocks::Specular>& s) {
    w.put_i32(s ? s->value : -1);
    w.put_i32(0);
    w.put_u8(s ? s->flag : 0);
  });
  // Id 3 means flat normals in a static stream and the second texture in a skinned one, which is
  // why the second texture has id 4 for static models.
  if (!skinned(d) && d.flat_normals) {
    w.put_i32(3);
    w.put_i32(*d.flat_normals);
  }
  each(skinned(d) ? 3 : 4, &ModelBlocks::second_texture, [&](const std::optional<ModelBlocks::SecondTexture>& s) {
    const ModelBlocks::SecondTexture e = s.value_or(ModelBlocks::SecondTexture{});
    w.put_i16(e.texture);
    w.put_i16(e.flags);
    // The name is present only when bit 0 of flags is set, so an entry is 4 or 24 bytes long and
    // flags must come first.
    if (e.flags & 1) w.put_text(e.reflection_map, 20);
  });
  each(5, &ModelBlocks::duplicate, [&](const std::optional<i16>& v) { w.put_i16(v.value_or(0)); });
  each(6, &ModelBlocks::normal_map, [&](const std::optional<std::array<i32, 8>>& v) {
    for (i32 x : v.value_or(std::array<i32, 8>{0, -1, 0, -1, -1, 0, -1, -1})) w.put_i32(x);
  });
  each(7, &ModelBlocks::third_pass, [&](const std::optional<ModelBlocks::ThirdPass>& v) {
    w.put_i32(v ? v->value : 0);
    w.put_i16(v ? v->flag : 0);
  });
  each(8, &ModelBlocks::effect, [&](const std::optional<ModelBlocks::Effect>& v) {
    const ModelBlocks::Effect e = v.value_or(ModelBlocks::Effect{});
    w.put_i32(e.on);
    w.put_i16(e.a);
    w.put_i16(e.b);
  });
  w.put_i32(d.end_block);
}

void put_body_500(ByteWriter& w, const ModelDescription& d) {
  w.put_i32(model_writer_count_of(d.material_count, d.materials));
  w.put_i32(model_writer_count_of(d.texture_count, d.textures));
  w.put_i32(model_writer_count_of(d.lod_count, d.lods));
  put_floats(w, d.bounds, 4);
  for (const ModelMaterial& m : d.materials) put_material_500(w, d, m);
  for (const ModelTextureRecord& t : d.textures) put_texture(w, t);
  // A skinned body still writes its level count above, but no level data follows.
  if (!skinned(d))
    for (const std::vector<ModelGeometry>& set : d.lods)
      for (const ModelGeometry& g : set) put_level_500(w, g);
  model_writer_put_blocks(w, d);
}

// ---------------------------------------------------------------------------
// Version 50: plain triangle lists

void put_body_50(ByteWriter& w, const ModelDescription& d) {
  w.put_i32(model_writer_count_of(d.material_count, d.materials));
  w.put_i32(model_writer_count_of(d.texture_count, d.textures));
  // Skinned streams have no level data in this layout, so a given count is ignored and 0 is
  // written.
  w.put_i32(skinned(d) ? 0 : model_writer_count_of(d.lod_count, d.lods));
  for (const ModelMaterial& m : d.materials) {
    const ModelGeometry& g = m.geometry;
    w.put_i32(model_writer_count_of(g.triangle_count, g.triangles));
    w.put_i32(model_writer_count_of(g.vertex_count, g.vertices));
    for (int c = 0; c < 3; ++c) put_floats(w, m.colors[c], 3);
    // The top bit carries the transparency flag for static models: texture 2 with the flag becomes
    // 0x80000002.
    const u32 word = u32(m.texture_index) | (!skinned(d) && m.skip_transparency_test ? 0x80000000u : 0u);
    w.put_u32(word);
    put_triangles(w, g.triangles);
    for (const ModelVertex& v : g.vertices) {
      if (skinned(d))
        put_skinned_vertex(w, v, 50);
      else
        put_static_vertex(w, v, false);
    }
  }
  for (const ModelTextureRecord& t : d.textures) put_texture(w, t);
  if (skinned(d)) return;
  for (const std::vector<ModelGeometry>& set : d.lods)
    for (const ModelGeometry& g : set) {
      w.put_i32(model_writer_count_of(g.triangle_count, g.triangles));
      w.put_i32(model_writer_count_of(g.vertex_count, g.vertices));
      put_triangles(w, g.triangles);
      for (const ModelVertex& v : g.vertices) put_static_vertex(w, v, false);
    }
}

// ---------------------------------------------------------------------------
// Version 0: one vertex pool, per-corner texture coordinates

// The corner records (vertex, uv) of geometry whose vertices start at
// `base` in the pool.
void put_pool_triangles(ByteWriter& w, const std::vector<ModelTriangle>& triangles, u32 base) {
  for (const ModelTriangle& t : triangles)
    for (u16 i : t) {
      // The uv list has one entry per pool vertex in the same order, so both numbers are equal:
      // corner 3 at base 10 gives 13 and 13.
      w.put_u16(u16(base + i));
      w.put_u16(u16(base + i));
    }
}

void put_body_0(ByteWriter& w, const ModelDescription& d) {
  // Joined in material order, which the running base further down relies on. The pointers go into
  // d, so its vertex lists must not be resized meanwhile.
  std::vector<const ModelVertex*> pool;
  for (const ModelMaterial& m : d.materials)
    for (const ModelVertex& v : m.geometry.vertices) pool.push_back(&v);
  const i32 pool_count = d.pool_count ? *d.pool_count : i32(pool.size());
  const i32 uv_count = d.uv_count ? *d.uv_count : i32(pool.size());
  w.put_i32(model_writer_count_of(d.material_count, d.materials));
  w.put_i32(model_writer_count_of(d.texture_count, d.textures));
  if (skinned(d)) {
    // The two counts change places between the kinds: vertices first for skinned, uvs first for
    // static.
    w.put_i32(pool_count);
    w.put_i32(uv_count);
    w.put_i32(0);
  } else {
    w.put_i32(uv_count);
    w.put_i32(pool_count);
    w.put_i32(model_writer_count_of(d.lod_count, d.lods));
  }
  u32 base = 0;
  for (const ModelMaterial& m : d.materials) {
    w.put_i32(model_writer_count_of(m.geometry.triangle_count, m.geometry.triangles));
    for (int c = 0; c < 3; ++c) put_floats(w, m.colors[c], 3);
    w.put_i32(m.texture_index);
    put_pool_triangles(w, m.geometry.triangles, base);
    // Moves by the vertices really in the pool, not by a given vertex_count. With 10 and 4
    // vertices the second material starts at 10.
    base += u32(m.geometry.vertices.size());
  }
  for (const ModelTextureRecord& t : d.textures) put_texture(w, t);
  for (const ModelVertex* v : pool) put_floats(w, v->uv, 2);
  for (const ModelVertex* v : pool) {
    if (skinned(d)) {
      put_skinned_vertex(w, *v, 0);
    } else {
      // Position comes before normal here, the reverse of put_static_vertex.
      put_floats(w, v->position, 3);
      put_floats(w, v->normal, 3);
    }
  }
  if (skinned(d)) return;
  for (const std::vector<ModelGeometry>& set : d.lods) {
    // Each set has its own pool, so its corner numbers start again at 0.
    std::vector<const ModelVertex*> level_pool;
    for (const ModelGeometry& g : set)
      for (const ModelVertex& v : g.vertices) level_pool.push_back(&v);
    w.put_i32(i32(level_pool.size()));
    w.put_i32(i32(level_pool.size()));
    for (const ModelVertex* v : level_pool) put_floats(w, v->uv, 2);
    for (const ModelVertex* v : level_pool) {
      put_floats(w, v->position, 3);
      put_floats(w, v->normal, 3);
    }
    u32 level_base = 0;
    for (const ModelGeometry& g : set) {
      w.put_i32(model_writer_count_of(g.triangle_count, g.triangles));
      put_pool_triangles(w, g.triangles, level_base);
      level_base += u32(g.vertices.size());
    }
  }
}

}  // namespace

std::vector<u16> strip_from_triangles(const std::vector<ModelTriangle>& triangles) {
  std::vector<u16> strip;
  for (const ModelTriangle& t : triangles) {
    const u16 a = t[0], b = t[1], c = t[2];
    if (a == b || b == c || a == c) continue;
    if (strip.empty()) {
      strip = {a, b, c};
      continue;
    }
    // Four degenerate steps repeat the last index and lead into the new
    // triangle, whose step then falls on the parity that keeps its winding.
    const u16 last = strip.back();
    // With (0,1,2) then (3,4,5) the size is 3, so 2 4 4 3 5 is appended. Step 5 sees 4 3 5, and
    // odd parity swaps it back to (3,4,5). Each join adds five indices, so the parity alternates
    // from one triangle to the next.
    if (strip.size() % 2 == 0)
      strip.insert(strip.end(), {last, a, a, b, c});
    else
      strip.insert(strip.end(), {last, b, b, a, c});
  }
  return strip;
}

std::vector<u8> write_model(const ModelDescription& d) {
  ByteWriter w;
  w.put_i32(d.version);
  if (skinned(d)) w.put_i32(d.bone_count);
  // A version other than these four gets just the header and the trailer.
  if (d.version == 0)
    put_body_0(w, d);
  else if (d.version == 50)
    put_body_50(w, d);
  else if (new_layout(d))
    put_body_500(w, d);
  w.put_bytes(d.trailer.data(), d.trailer.size());
  return w.take();
}
