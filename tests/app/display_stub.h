/*
 * Runs display code against surfaces and a device held in ordinary memory, so a test can check
 * pixels, locks and device calls without real graphics hardware. The fixture points sys3d.device
 * at its own StubDevice; code under test then reaches the stub through that wrapper, and any
 * surface it creates there is a heap MemSurface that lives until its last Release. Tests steer the
 * stub through its public fields before a call and read its counters, vectors and pixels
 * afterwards. Device methods that are not simulated mostly answer D3DERR_INVALIDCALL. At the end
 * the buffers are released before the device pointer is cleared.
 */
#pragma once
// A stand-in graphics device for the display-surface and cursor tests: its
// surfaces are plain memory (with guard bytes around every row), it answers
// the display-mode question as the test says, and it records the cursor
// calls and presentations. The fixture puts it into the device wrapper in
// place of a started device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/cursor_guard.h"
#include "app/mouse_cursor.h"
#include "app/vga.h"
#include "app/vga_buf.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/gfx/d3d9.h"

namespace displaytest {

// Differs from the zero that pixels start with, so a cleared pixel and a guard byte can be told
// apart. A stray write of this same value would go unnoticed.
constexpr u8 kGuard = 0xA5;

// The block holds one guard row, then the pixel rows with 8 guard bytes after each, then another
// guard row. For 4x2 pixels of 4 bytes the pitch is 24 and the block 96 bytes: row 0 is bytes 24
// to 39, row 1 is bytes 48 to 63, and the rest is guard.
class MemSurface final : public IDirect3DSurface9 {
 public:
  // On the heap (made by the device) the surface deletes itself at its last
  // release; a test's own surface lives on the stack.
  MemSurface(u32 w, u32 h, D3DFORMAT f, bool heap = false)
      : width(w), height(h), format(f), bytes(d3d_format_bytes_per_pixel(f)), heap_(heap) {
    // The pitch is wider than the pixels of a row, so code that steps by width times bytes instead
    // of the pitch writes into the guard bytes or the wrong pixels.
    pitch = w * bytes + 8;
    // The two extra rows catch writes above the first row and below the last one.
    memory.assign(size_t(pitch) * (h + 2), kGuard);
    // Clears the pixels row by row; one memset over the whole area would wipe the guard bytes
    // between rows.
    for (u32 y = 0; y < h; ++y) std::memset(first() + y * pitch, 0, w * bytes);
  }

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // The count is copied first because the object may be gone after the delete, and reading refs
  // then would touch freed memory. A surface on the stack only counts down.
  ULONG Release() override {
    ULONG n = --refs;
    if (n == 0 && heap_) delete this;
    return n;
  }
  HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  // The description is cleared first, so fields not set here, such as usage and pool, read as
  // zero.
  HRESULT GetDesc(D3DSURFACE_DESC* d) override {
    *d = D3DSURFACE_DESC{};
    d->Format = format;
    d->Type = D3DRTYPE_SURFACE;
    d->Width = width;
    d->Height = height;
    return D3D_OK;
  }
  // Each attempt is counted and its flags kept, even when the lock is refused. A nonzero fail_lock
  // is returned before the locked state is looked at, and a second lock without an unlock is
  // refused. The rectangle is ignored: pBits is the top left pixel of the whole surface even for a
  // partial lock.
  HRESULT LockRect(D3DLOCKED_RECT* lr, const RECT*, DWORD flags) override {
    ++locks;
    last_lock_flags = flags;
    if (fail_lock) return fail_lock;
    if (locked) return D3DERR_INVALIDCALL;
    locked = true;
    lr->pBits = first();
    lr->Pitch = INT(pitch);
    return D3D_OK;
  }
  // Counted before the check, so an unlock without a lock still shows in unlocks although it
  // fails.
  HRESULT UnlockRect() override {
    ++unlocks;
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    return D3D_OK;
  }

  // Reads without a lock and without a range check. Starting from zero leaves the upper bytes
  // clear for formats narrower than 4 bytes, so a 16-bit pixel comes back as a value up to 0xFFFF.
  u32 pixel(u32 x, u32 y) const {
    u32 v = 0;
    std::memcpy(&v, first() + y * pitch + x * bytes, bytes);
    return v;
  }
  // Copies only the first bytes of v, which are its low ones on a little-endian machine; higher
  // bits that the format has no room for are dropped.
  void set_pixel(u32 x, u32 y, u32 v) { std::memcpy(first() + y * pitch + x * bytes, &v, bytes); }
  // Every byte outside the pixel area still holds the guard value.
  bool guards_intact() const {
    for (size_t i = 0; i < memory.size(); ++i) {
      // Offsets count from the first pixel and must be signed, since the leading guard row lies at
      // negative ones.
      i64 off = i64(i) - i64(pitch);
      // The sign test is needed: for a pitch of 24, offset -24 has remainder 0 and quotient -1,
      // and would otherwise pass as a pixel. In a row of 16 pixel bytes, offset 16 gives row 0 and
      // column byte 16, which is not below 16, so it is guard.
      bool inside = off >= 0 && off / pitch < height && u64(off % pitch) < u64(width) * bytes;
      if (!inside && memory[i] != kGuard) return false;
    }
    return true;
  }

  u32 width, height;
  D3DFORMAT format;
  u32 bytes;
  u32 pitch = 0;
  // The whole block including the guards; the pixels begin one pitch into it.
  std::vector<u8> memory;
  // The creator holds the first reference, as with a real Direct3D surface.
  ULONG refs = 1;
  bool locked = false;
  int locks = 0, unlocks = 0;
  DWORD last_lock_flags = 0;
  // Set to a failure code to make each LockRect fail with it; the surface then stays unlocked.
  HRESULT fail_lock = D3D_OK;

 private:
  u8* first() { return memory.data() + pitch; }
  const u8* first() const { return memory.data() + pitch; }
  bool heap_;
};

// Keeps what it is told in public fields instead of drawing. The vectors hold calls in the order
// they came, so a test can check sequence as well as content.
class StubDevice final : public IDirect3DDevice9 {
 public:
  // The surface pointer is kept without a reference of its own, so it may be followed only while
  // someone else still holds the surface.
  struct CursorImage {
    UINT hot_x, hot_y;
    IDirect3DSurface9* surface;
  };
  struct CursorMove {
    int x, y;
    DWORD flags;
  };

  StubDevice() {
    // A straight-line ramp over the full 16-bit range: 0 gives 0, 128 gives 32896 and 255 gives
    // 65535.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(i * 257);
  }

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes: the device is a member of the fixture, so the count is only there to be read.
  ULONG Release() override { return --refs; }

  // A failing display_result is returned as it stands; a swap chain other than 0 gives
  // D3DERR_INVALIDCALL while display_result is D3D_OK. The mode is written only on success, with a
  // fixed size and rate and the format the test chose.
  HRESULT GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* m) override {
    if (swap_chain != 0 || FAILED(display_result)) return display_result ? display_result : D3DERR_INVALIDCALL;
    *m = D3DDISPLAYMODE{640, 480, 60, display_format};
    return D3D_OK;
  }
  HRESULT SetCursorProperties(UINT hot_x, UINT hot_y, IDirect3DSurface9* image) override {
    cursor_images.push_back({hot_x, hot_y, image});
    return D3D_OK;
  }
  void SetCursorPosition(int x, int y, DWORD flags) override { cursor_moves.push_back({x, y, flags}); }
  // Answers the state before the call, as Direct3D does, and records repeated calls that change
  // nothing too.
  BOOL ShowCursor(BOOL show) override {
    BOOL was = cursor_shown;
    cursor_shown = show;
    cursor_shows.push_back(show);
    return was;
  }
  HRESULT Present(const RECT*, const RECT*, HWND, const void*) override {
    ++presents;
    return D3D_OK;
  }
  HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT f, D3DPOOL pool, IDirect3DSurface9** out,
                                      void*) override {
    // Noted before the failure check, so a refused creation also shows which pool was asked for.
    last_pool = pool;
    // A format without a byte size is refused as well, since a surface of zero-byte pixels could
    // hold nothing.
    if (fail_create || d3d_format_bytes_per_pixel(f) == 0) {
      *out = nullptr;
      return D3DERR_INVALIDCALL;
    }
    *out = new MemSurface(w, h, f, true);
    return D3D_OK;
  }
  // The swap chain number is ignored; the answer is whatever ramp the test left in the field.
  void GetGammaRamp(UINT, D3DGAMMARAMP* r) override { *r = ramp; }

  // The methods from here on have no behaviour. They refuse and leave output arguments unwritten,
  // except that texture memory is reported as 0 and SetGammaRamp drops its ramp without changing
  // the one GetGammaRamp returns.
  HRESULT TestCooperativeLevel() override { return D3DERR_INVALIDCALL; }
  UINT GetAvailableTextureMem() override { return 0; }
  HRESULT GetDirect3D(IDirect3D9**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDeviceCaps(D3DCAPS9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
  HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
  void SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) override {}
  HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, void*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, void*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, void*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, void*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**,
                             void*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**,
                                    void*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const POINT*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
  HRESULT StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*, D3DTEXTUREFILTERTYPE) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override { return D3DERR_INVALIDCALL; }
  HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetRenderTarget(DWORD, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
  HRESULT BeginScene() override { return D3DERR_INVALIDCALL; }
  HRESULT EndScene() override { return D3DERR_INVALIDCALL; }
  HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetViewport(const D3DVIEWPORT9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetViewport(D3DVIEWPORT9*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetMaterial(const D3DMATERIAL9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetMaterial(D3DMATERIAL9*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetLight(DWORD, D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
  HRESULT LightEnable(DWORD, BOOL) override { return D3DERR_INVALIDCALL; }
  HRESULT GetLightEnable(DWORD, BOOL*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetClipPlane(DWORD, const float*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetClipPlane(DWORD, float*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetScissorRect(const RECT*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetScissorRect(RECT*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetTexture(DWORD, IDirect3DBaseTexture9**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*,
                                 UINT) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetFVF(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetFVF(DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShader(IDirect3DVertexShader9**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetVertexShaderConstantF(UINT, const float*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderConstantF(UINT, float*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetVertexShaderConstantI(UINT, const int*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderConstantI(UINT, int*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetVertexShaderConstantB(UINT, const BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderConstantB(UINT, BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetIndices(IDirect3DIndexBuffer9**) override { return D3DERR_INVALIDCALL; }
  HRESULT CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPixelShader(IDirect3DPixelShader9**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPixelShaderConstantF(UINT, const float*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPixelShaderConstantF(UINT, float*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPixelShaderConstantI(UINT, const int*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPixelShaderConstantI(UINT, int*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPixelShaderConstantB(UINT, const BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPixelShaderConstantB(UINT, BOOL*, UINT) override { return D3DERR_INVALIDCALL; }

  ULONG refs = 1;
  D3DFORMAT display_format = D3DFMT_X8R8G8B8;
  // A failure code here makes GetDisplayMode fail with that code.
  HRESULT display_result = D3D_OK;
  bool fail_create = false;
  D3DPOOL last_pool = D3DPOOL_DEFAULT;
  D3DGAMMARAMP ramp{};
  std::vector<CursorImage> cursor_images;
  std::vector<CursorMove> cursor_moves;
  std::vector<BOOL> cursor_shows;
  // Starts hidden, so the first ShowCursor call answers FALSE.
  BOOL cursor_shown = FALSE;
  int presents = 0;
};

// The stand-in device in place of a started device wrapper, windowed; every
// display global is released again after the test.
class DisplayTest : public ::testing::Test {
 protected:
  // Puts the wrapper into the state of a started device without starting one. Only the address of
  // dev is stored, so sys3d must let go of it before the fixture is destroyed. Capabilities are
  // cleared, and a test that needs one sets it afterwards.
  void SetUp() override {
    saved_windowed = video_config.windowed;
    video_config.windowed = 1;
    sys3d.device = &dev;
    sys3d.level = Sys3D::kDevice;
    sys3d.caps = D3DCAPS9{};
    sys3d.present_params = D3DPRESENT_PARAMETERS{};
    sys3d.swap_position = 0;
    saved_blit_format = blit_asm.get_format();
  }
  // Runs before the fixture's members are destroyed, so dev is still alive while the cursor and
  // buffers give up their surfaces. Clearing the device pointer comes after those releases.
  void TearDown() override {
    mouse_cursor.deinit();
    mouse_cursor.hidden = 0;
    mouse_cursor.custom_image = {};
    mouse_cursor.set_drag_mode(0);
    back_buffer.release();
    depth_buffer.release();
    vga.release();
    // Set by hand so that no pixel format carries over into the next test.
    vga.format = -1;
    sys3d.device = nullptr;
    sys3d.level = Sys3D::kNothing;
    sys3d.caps = D3DCAPS9{};
    video_config.windowed = saved_windowed;
    // With -1 saved there was no format to go back to, and the blitter keeps the one the test
    // left.
    if (saved_blit_format != -1) blit_asm.set_format(saved_blit_format);
  }

  // The surface a buffer holds, as the stand-in made it.
  static MemSurface* mem_of(const VgaBuf& b) { return static_cast<MemSurface*>(b.surface); }

  StubDevice dev;
  decltype(video_config.windowed) saved_windowed{};
  int saved_blit_format = -1;
};

}  // namespace displaytest
