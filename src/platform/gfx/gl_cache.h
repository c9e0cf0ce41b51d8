/*
 * Passes state changes on to OpenGL when they differ from a private copy of what was sent before,
 * and counts the calls made. The copy is right only while the state is changed through this object
 * and in one context, so invalidate() has to run before the first use and after other code has
 * touched GL. Binding a texture on a given unit or setting an attribute pointer goes through the
 * setters for the active unit and the array buffer, which keeps those entries in step. Names of
 * deleted textures and buffers have to go to the forget methods, because GL may hand them out
 * again.
 */
#pragma once
// GL state as last sent, so that a state set to the value it already has
// costs a comparison and no GL call.
#include <cstring>

#include "platform/gfx/gl.h"
#include "platform/types.h"

namespace plat::gfx {

class GlCache {
 public:
  enum Cap {
    kDepthTest,
    kBlend,
    kCullFace,
    kStencilTest,
    kScissorTest,
    kPolygonOffsetFill,
    kPointSprite,
    kClip0,
    // Room for six user clip planes: kClip0 + i stands for plane i, 0 to 5.
    kCapCount = kClip0 + 6,
  };

  u64 calls = 0;  // GL state calls actually made

  // All bits set reads as -1 in the i8 flags, which matches neither on nor off, and as NaN in the
  // floats, which equals nothing, so those are sent again at the next call. The count survives.
  // This works only while the members are plain data.
  void invalidate() {
    u64 c = calls;
    std::memset(static_cast<void*>(this), 0xFF, sizeof *this);
    calls = c;
  }

  void enable(Cap c, bool on) {
    i8 v = on ? 1 : 0;
    if (caps_[c] == v) return;
    caps_[c] = v;
    ++calls;
    GLenum e = cap_enum(c);
    on ? glEnable(e) : glDisable(e);
  }
  void depth_func(u32 f) {
    if (depth_func_ == f) return;
    depth_func_ = f, ++calls;
    glDepthFunc(f);
  }
  void depth_mask(bool m) {
    // depth_mask_ is a u32 so that it can hold the unknown pattern besides 0 and 1.
    if (depth_mask_ == u32(m)) return;
    depth_mask_ = m, ++calls;
    glDepthMask(m ? GL_TRUE : GL_FALSE);
  }
  void cull_face(u32 mode) {
    if (cull_face_ == mode) return;
    cull_face_ = mode, ++calls;
    glCullFace(mode);
  }
  void front_face(u32 mode) {
    if (front_face_ == mode) return;
    front_face_ = mode, ++calls;
    glFrontFace(mode);
  }
  void blend_func(u32 s, u32 d, u32 sa, u32 da) {
    if (blend_[0] == s && blend_[1] == d && blend_[2] == sa && blend_[3] == da) return;
    blend_[0] = s, blend_[1] = d, blend_[2] = sa, blend_[3] = da, ++calls;
    glBlendFuncSeparate(s, d, sa, da);
  }
  void blend_equation(u32 c, u32 a) {
    if (blend_eq_[0] == c && blend_eq_[1] == a) return;
    blend_eq_[0] = c, blend_eq_[1] = a, ++calls;
    glBlendEquationSeparate(c, a);
  }
  void blend_color(u32 argb) {
    if (blend_color_ == argb) return;
    blend_color_ = argb, ++calls;
    // Unpacks 0xAARRGGBB into red, green, blue, alpha: 0x80FF0000 becomes 1, 0, 0 and about 0.5.
    glBlendColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                 (argb >> 24) / 255.0f);
  }
  void color_mask(u32 mask) {
    if (color_mask_ == mask) return;
    color_mask_ = mask, ++calls;
    // Bits 0 to 3 are red, green, blue and alpha, so 7 writes the colour and leaves alpha alone.
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                mask & 8 ? GL_TRUE : GL_FALSE);
  }
  void stencil_func(u32 face, u32 f, u32 ref, u32 mask) {
    // `face` has to be GL_FRONT or GL_BACK, as each has its own record; anything else would be
    // noted as the back.
    u32* s = face == GL_FRONT ? st_func_[0] : st_func_[1];
    if (s[0] == f && s[1] == ref && s[2] == mask) return;
    s[0] = f, s[1] = ref, s[2] = mask, ++calls;
    glStencilFuncSeparate(face, f, GLint(ref), mask);
  }
  void stencil_op(u32 face, u32 fail, u32 zfail, u32 pass) {
    u32* s = face == GL_FRONT ? st_op_[0] : st_op_[1];
    if (s[0] == fail && s[1] == zfail && s[2] == pass) return;
    s[0] = fail, s[1] = zfail, s[2] = pass, ++calls;
    glStencilOpSeparate(face, fail, zfail, pass);
  }
  void stencil_mask(u32 m) {
    if (stencil_mask_ == m) return;
    stencil_mask_ = m, ++calls;
    glStencilMask(m);
  }
  void polygon_offset(float factor, float units) {
    if (offset_[0] == factor && offset_[1] == units) return;
    offset_[0] = factor, offset_[1] = units, ++calls;
    glPolygonOffset(factor, units);
  }
  void polygon_mode(u32 m) {
    if (polygon_mode_ == m) return;
    polygon_mode_ = m, ++calls;
    glPolygonMode(GL_FRONT_AND_BACK, m);
  }
  void shade_model(u32 m) {
    if (shade_model_ == m) return;
    shade_model_ = m, ++calls;
    glShadeModel(m);
  }
  void viewport(int x, int y, int w, int h) {
    if (vp_[0] == x && vp_[1] == y && vp_[2] == w && vp_[3] == h) return;
    vp_[0] = x, vp_[1] = y, vp_[2] = w, vp_[3] = h, ++calls;
    glViewport(x, y, w, h);
  }
  void scissor(int x, int y, int w, int h) {
    if (sc_[0] == x && sc_[1] == y && sc_[2] == w && sc_[3] == h) return;
    sc_[0] = x, sc_[1] = y, sc_[2] = w, sc_[3] = h, ++calls;
    glScissor(x, y, w, h);
  }
  void depth_range(float n, float f) {
    if (dr_[0] == n && dr_[1] == f) return;
    dr_[0] = n, dr_[1] = f, ++calls;
    glDepthRange(n, f);
  }
  void use_program(u32 p) {
    if (program_ == p) return;
    program_ = p, ++calls;
    glUseProgram(p);
  }
  void active_texture(u32 unit) {
    if (active_unit_ == unit) return;
    active_unit_ = unit, ++calls;
    glActiveTexture(GL_TEXTURE0 + unit);
  }
  // Binds on the current unit.
  void bind_texture(u32 target, u32 name) {
    u32 t = target_index(target);
    // After invalidate() the active unit is unknown and past the 16 records, so the bind is sent
    // without being noted.
    if (active_unit_ < 16 && bound_[active_unit_][t] == name) return;
    if (active_unit_ < 16) bound_[active_unit_][t] = name;
    ++calls;
    glBindTexture(target, name);
  }
  // An early return leaves the active unit as it was, so callers cannot count on `unit` being
  // current afterwards. `unit` indexes bound_ and must be below 16.
  void bind_texture_unit(u32 unit, u32 target, u32 name) {
    u32 t = target_index(target);
    if (bound_[unit][t] == name) return;
    active_texture(unit);
    bind_texture(target, name);
  }
  // Without this, a new texture given the number of a deleted one would pass for bound and its
  // bind would be skipped.
  void forget_texture(u32 name) {
    for (auto& unit : bound_)
      for (u32& b : unit)
        if (b == name) b = 0xFFFFFFFF;
  }
  void bind_array_buffer(u32 b) {
    if (array_buffer_ == b) return;
    array_buffer_ = b, ++calls;
    glBindBuffer(GL_ARRAY_BUFFER, b);
  }
  void bind_element_buffer(u32 b) {
    // This binding and the attribute state belong to the bound vertex array object, so binding
    // another one makes the copy stale.
    if (element_buffer_ == b) return;
    element_buffer_ = b, ++calls;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b);
  }
  void forget_buffer(u32 b) {
    if (array_buffer_ == b) array_buffer_ = 0xFFFFFFFF;
    if (element_buffer_ == b) element_buffer_ = 0xFFFFFFFF;
    // Attribute pointers remember their buffer, so a reused number must not match them either.
    for (auto& a : attr_)
      if (a.buffer == b) a.buffer = 0xFFFFFFFF;
  }
  void bind_draw_fbo(u32 f) {
    if (draw_fbo_ == f) return;
    draw_fbo_ = f, ++calls;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f);
  }
  void bind_read_fbo(u32 f) {
    if (read_fbo_ == f) return;
    read_fbo_ = f, ++calls;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, f);
  }
  void attrib_enable(u32 loc, bool on) {
    i8 v = on ? 1 : 0;
    if (attr_on_[loc] == v) return;
    attr_on_[loc] = v, ++calls;
    on ? glEnableVertexAttribArray(loc) : glDisableVertexAttribArray(loc);
  }
  void attrib_pointer(u32 loc, u32 buffer, int size, u32 type, bool norm, int stride, uintptr_t offset) {
    Attr& a = attr_[loc];
    if (a.buffer == buffer && a.size == size && a.type == type && a.norm == u32(norm) && a.stride == stride &&
        a.offset == offset)
      return;
    // glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
    // the bind has to come first; `offset` is then a byte position within it.
    bind_array_buffer(buffer);
    a.buffer = buffer, a.size = size, a.type = type, a.norm = norm, a.stride = stride;
    a.offset = offset, ++calls;
    glVertexAttribPointer(loc, size, type, norm ? GL_TRUE : GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  }
  u32 program() const { return program_; }
  u32 draw_fbo() const { return draw_fbo_; }

 private:
  static GLenum cap_enum(Cap c) {
    switch (c) {
      case kDepthTest:
        return GL_DEPTH_TEST;
      case kBlend:
        return GL_BLEND;
      case kCullFace:
        return GL_CULL_FACE;
      case kStencilTest:
        return GL_STENCIL_TEST;
      case kScissorTest:
        return GL_SCISSOR_TEST;
      case kPolygonOffsetFill:
        return GL_POLYGON_OFFSET_FILL;
      case kPointSprite:
        return GL_POINT_SPRITE;
      default:
        return GL_CLIP_PLANE0 + (c - kClip0);
    }
  }
  // A unit has a separate binding for each target; targets other than cube and 3D share column 0.
  static u32 target_index(u32 target) { return target == GL_TEXTURE_CUBE_MAP ? 1 : target == GL_TEXTURE_3D ? 2 : 0; }
  struct Attr {
    u32 buffer;
    int size;
    u32 type;
    u32 norm;
    int stride;
    uintptr_t offset;
  };
  i8 caps_[kCapCount];
  u32 depth_func_, depth_mask_, cull_face_, front_face_;
  u32 blend_[4], blend_eq_[2], blend_color_, color_mask_;
  u32 st_func_[2][3], st_op_[2][3], stencil_mask_;
  float offset_[2];
  u32 polygon_mode_, shade_model_;
  int vp_[4], sc_[4];
  float dr_[2];
  u32 program_, active_unit_;
  u32 bound_[16][3];
  u32 array_buffer_, element_buffer_, draw_fbo_, read_fbo_;
  i8 attr_on_[16];
  Attr attr_[16];
};

}  // namespace plat::gfx
