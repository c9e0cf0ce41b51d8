// The device's render targets and framebuffer work: attachments, read-back, clears and fills.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gfx/gl.h"
#include "platform/gfx/gl_device.h"

namespace plat::gfx {

// ---- framebuffer work --------------------------------------------------------------

void Device::attach(u32 fbo, u32 attachment, Surface* s) {
  (void)fbo;
  // The GL call acts on whatever framebuffer is bound for drawing, not on the fbo argument, so the
  // caller has to bind it first. A null surface detaches the point; StretchRect and ColorFill rely
  // on that to drop their temporary attachments.
  if (!s) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
    return;
  }
  TexStore& st = s->store();
  // The six cube face targets are consecutive in GL, so face 2 gives
  // GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2, which is the positive Y face.
  u32 target = st.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->face() : GL_TEXTURE_2D;
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, target, st.name, GLint(s->level()));
}

// Brings fbo_ in line with rt_[0] and ds_. The fbo_color_ and fbo_depth_ fields remember what is
// attached, so GL is called only for a real change, and kDFbo is cleared at the end.
void Device::apply_fbo() {
  cache_.bind_draw_fbo(fbo_);
  Surface* rt = rt_[0];
  u32 color = rt ? rt->store().name : 0;
  u32 level = rt ? rt->level() : 0;
  // This sum is only a key that tells one face from another; attach works out the real GL target
  // itself. Without a render target all three keys are 0, so going from a target to none still
  // counts as a change.
  u32 target = rt ? rt->store().target + rt->face() : 0;
  if (color != fbo_color_ || level != fbo_color_level_ || target != fbo_color_target_) {
    attach(fbo_, GL_COLOR_ATTACHMENT0, rt);
    fbo_color_ = color, fbo_color_level_ = level, fbo_color_target_ = target;
    ++cache_.calls;
  }
  u32 depth = ds_ ? ds_->store().name : 0;
  if (depth != fbo_depth_) {
    // Both points are emptied first because the next surface may have depth only. The stencil half
    // of an earlier combined attachment would otherwise stay behind.
    if (fbo_depth_) {
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    }
    fbo_depth_stencil_ = ds_ && ds_->store().info->stencil;
    if (ds_) attach(fbo_, fbo_depth_stencil_ ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, ds_);
    fbo_depth_ = depth;
    ++cache_.calls;
  }
  dirty_ &= ~kDFbo;
}

// Copies one whole level into dst by attaching it to the read framebuffer. Compressed formats are
// refused, and dst must have room for the full level in the store's own GL format and type.
bool Device::read_pixels(TexStore& s, u32 face, u32 level, u8* dst) {
  if (!s.name || !s.info || s.info->block_bytes) return false;
  make_current();
  cache_.bind_read_fbo(read_fbo_);
  u32 target = s.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
  u32 attachment =
      s.info->depth ? (s.info->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, target, s.name, GLint(level));
  if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // The attachment is removed on failure as well as on success, so the next user of read_fbo_,
    // perhaps with a different attachment point, finds no leftover.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, target, 0, 0);
    return false;
  }
  glReadPixels(0, 0, GLsizei(s.level_width(level)), GLsizei(s.level_height(level)), s.info->gl_format, s.info->gl_type,
               dst);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, target, 0, 0);
  return true;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  // These checks come before any GL work, so a call that asks for colour and depth without a depth
  // surface clears nothing at all.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !ds_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !(ds_ && ds_->store().info->stencil)) return D3DERR_INVALIDCALL;
  make_current();
  // A pending change of targets has to be applied before glClear, or the clear would land on the
  // previous attachments.
  if (dirty_ & kDFbo) apply_fbo();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    argb_to_float4(color, c);
    if (rt_[0] && rt_[0]->format() == D3DFMT_A8) c[0] = c[1] = c[2] = 0;  // alpha only
    glClearColor(c[0], c[1], c[2], c[3]);
    // glClear obeys the write masks, so each buffer to be cleared has its mask opened first.
    // Setting kDRaster at the end marks the masks and scissor changed here as out of step with the
    // render states.
    cache_.color_mask(0xF);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepth(z);
    cache_.depth_mask(true);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    glClearStencil(GLint(stencil));
    cache_.stencil_mask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (!mask) return D3D_OK;
  // Clears cover the viewport, cut by the rectangles when given.
  cache_.enable(GlCache::kScissorTest, true);
  int vx0 = int(viewport_.X), vy0 = int(viewport_.Y);
  int vx1 = vx0 + int(viewport_.Width), vy1 = vy0 + int(viewport_.Height);
  // With the scissor test on, the box shrinks to the overlap: a viewport from 0 to 640 and a
  // scissor from 100 to 300 leave 100 to 300. If they do not meet, the box is empty and clear_box
  // skips it.
  if (rs_[D3DRS_SCISSORTESTENABLE]) {
    vx0 = std::max(vx0, int(scissor_.left)), vy0 = std::max(vy0, int(scissor_.top));
    vx1 = std::min(vx1, int(scissor_.right)), vy1 = std::min(vy1, int(scissor_.bottom));
  }
  auto clear_box = [&](int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, vx0), y0 = std::max(y0, vy0);
    x1 = std::min(x1, vx1), y1 = std::min(y1, vy1);
    // An empty overlap must leave before the scissor call, since GL rejects a negative size and
    // the clear would then use the old box.
    if (x1 <= x0 || y1 <= y0) return;
    cache_.scissor(x0, y0, x1 - x0, y1 - y0);
    glClear(mask);
  };
  if (count && rects) {
    for (DWORD i = 0; i < count; ++i) clear_box(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  } else {
    clear_box(vx0, vy0, vx1, vy1);
  }
  dirty_ |= kDRaster;
  return D3D_OK;
}

// A memory source is uploaded directly, without scaling or conversion. A GL source is blitted
// between read_fbo_ and blit_fbo_, which can scale. The destination must have a GL texture in both
// cases.
HRESULT Device::StretchRect(IDirect3DSurface9* src_i, const RECT* src_rect, IDirect3DSurface9* dst_i,
                            const RECT* dst_rect, D3DTEXTUREFILTERTYPE filter) {
  if (!src_i || !dst_i || src_i == dst_i) return D3DERR_INVALIDCALL;
  Surface* src = as_surface(src_i);
  Surface* dst = as_surface(dst_i);
  if (!dst->gl_backed()) return D3DERR_INVALIDCALL;
  RECT sr = src_rect ? *src_rect : RECT{0, 0, i32(src->width()), i32(src->height())};
  RECT dr = dst_rect ? *dst_rect : RECT{0, 0, i32(dst->width()), i32(dst->height())};
  // Both rectangles must be non-empty and lie inside their surfaces. This also refuses reversed
  // edges, which GL would take as a request to mirror.
  if (sr.left < 0 || sr.top < 0 || sr.right > i32(src->width()) || sr.bottom > i32(src->height()) || dr.left < 0 ||
      dr.top < 0 || dr.right > i32(dst->width()) || dr.bottom > i32(dst->height()) || sr.left >= sr.right ||
      sr.top >= sr.bottom || dr.left >= dr.right || dr.top >= dr.bottom)
    return D3DERR_INVALIDCALL;
  if (src->is_depth() != dst->is_depth()) return D3DERR_INVALIDCALL;
  make_current();
  if (!src->gl_backed()) {
    // From memory: same size only, straight into the texture.
    if (sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top ||
        src->format() != dst->format() || is_compressed(src->format()))
      return D3DERR_INVALIDCALL;
    TexStore& ss = src->store();
    TexStore& ds = dst->store();
    u32 bpp = ss.info->bytes_per_pixel;
    u32 pitch = format_pitch(ss.format, ss.width);
    // The row length is the full source width in pixels, so GL skips the rest of each row when
    // only part is copied. It goes back to 0 afterwards because other uploads expect tightly
    // packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(ss.width));
    device_bind_texture_for_update(this, ds.target, ds.name);
    u32 t = ds.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + dst->face() : ds.target;
    // The source pointer starts at the rectangle's corner: with a pitch of 1024, 4 bytes per
    // pixel, top 2 and left 3, it is 2 * 1024 + 3 * 4 = 2060 bytes in.
    glTexSubImage2D(t, GLint(dst->level()), dr.left, dr.top, sr.right - sr.left, sr.bottom - sr.top, ds.info->gl_format,
                    ds.info->gl_type, ss.mem[0].data() + u32(sr.top) * pitch + u32(sr.left) * bpp);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return D3D_OK;
  }
  bool depth = src->is_depth();
  u32 att =
      depth ? (src->store().info->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
  cache_.bind_read_fbo(read_fbo_);
  TexStore& ss = src->store();
  u32 st = ss.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + src->face() : GL_TEXTURE_2D;
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, att, st, ss.name, GLint(src->level()));
  cache_.bind_draw_fbo(blit_fbo_);
  attach(blit_fbo_, att, dst);
  // A blit is cut by the scissor box, so a test left on from earlier drawing would crop the copy.
  cache_.enable(GlCache::kScissorTest, false);
  cache_.color_mask(0xF);
  if (depth) cache_.depth_mask(true);
  // GL allows only nearest filtering when depth or stencil is blitted, so the requested filter
  // counts for colour alone. Anisotropic also ends up as linear.
  glBlitFramebuffer(
      sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
      depth ? (GL_DEPTH_BUFFER_BIT | (ss.info->stencil ? GL_STENCIL_BUFFER_BIT : 0)) : GL_COLOR_BUFFER_BIT,
      (!depth && filter >= D3DTEXF_LINEAR) ? GL_LINEAR : GL_NEAREST);
  attach(blit_fbo_, att, nullptr);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, att, st, 0, 0);
  // The draw framebuffer is now blit_fbo_; kDFbo makes the next Clear go through apply_fbo and
  // bind fbo_ again.
  dirty_ |= kDFbo | kDRaster;
  return D3D_OK;
}

HRESULT Device::UpdateSurface(IDirect3DSurface9* src_i, const RECT* src_rect, IDirect3DSurface9* dst_i,
                              const POINT* p) {
  if (!src_i || !dst_i) return D3DERR_INVALIDCALL;
  Surface* src = as_surface(src_i);
  if (src->gl_backed()) return D3DERR_INVALIDCALL;
  RECT sr = src_rect ? *src_rect : RECT{0, 0, i32(src->width()), i32(src->height())};
  // The destination takes its size from the source: a 64 by 32 region placed at (16, 8) becomes
  // (16, 8, 80, 40). StretchRect then checks the bounds and takes its memory path.
  RECT dr{p ? p->x : 0, p ? p->y : 0, 0, 0};
  dr.right = dr.left + (sr.right - sr.left);
  dr.bottom = dr.top + (sr.bottom - sr.top);
  return StretchRect(src_i, &sr, dst_i, &dr, D3DTEXF_NONE);
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* rt_i, IDirect3DSurface9* dst_i) {
  if (!rt_i || !dst_i) return D3DERR_INVALIDCALL;
  Surface* rt = as_surface(rt_i);
  Surface* dst = as_surface(dst_i);
  // The copy goes from GL to memory with no scaling or conversion, so size and format must match
  // exactly.
  if (!rt->gl_backed() || dst->gl_backed() || rt->width() != dst->width() || rt->height() != dst->height() ||
      rt->format() != dst->format())
    return D3DERR_INVALIDCALL;
  TexStore& d = dst->store();
  return read_pixels(rt->store(), rt->face(), rt->level(), d.mem[0].data()) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  if (!surface) return D3DERR_INVALIDCALL;
  Surface* s = as_surface(surface);
  if (!s->gl_backed() || s->is_depth() || !(s->store().usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  make_current();
  RECT r = rect ? *rect : RECT{0, 0, i32(s->width()), i32(s->height())};
  cache_.bind_draw_fbo(blit_fbo_);
  attach(blit_fbo_, GL_COLOR_ATTACHMENT0, s);
  float c[4];
  argb_to_float4(color, c);
  glClearColor(c[0], c[1], c[2], c[3]);
  cache_.color_mask(0xF);
  // glClear has no rectangle of its own, so the scissor box limits the fill to r.
  cache_.enable(GlCache::kScissorTest, true);
  cache_.scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
  glClear(GL_COLOR_BUFFER_BIT);
  attach(blit_fbo_, GL_COLOR_ATTACHMENT0, nullptr);
  dirty_ |= kDFbo | kDRaster;
  return D3D_OK;
}

}  // namespace plat::gfx
