// Dynamic buffers, drawing, frame counters and the render log; last, one
// real headless draw through the whole pipeline, read back from the screen.
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "gfx/format_tables.h"
#include "sys3d_fixture.h"

using namespace sys3dtest;

TEST_F(Sys3DTest, VertexAppendsWrapOnlyWhenTheyDoNotFit) {
  start();
  const u32 stride = vertex_format_info(1)->stride;
  std::vector<u8> data(100 * stride, 0);
  struct Case {
    u32 fill, count, base, fill_after;
  } cases[] = {
      {0, 10, 0, 10},              // the first append after creation starts at 0
      {12188, 100, 12188, 12288},  // exactly up to the end
      {12200, 100, 0, 100},        // would pass the end: back to the front
  };
  for (const Case& c : cases) {
    s.vertex_fill[1] = c.fill;
    EXPECT_EQ(s.append_vertices(1, data.data(), c.count), c.base) << c.fill;
    EXPECT_EQ(s.vertex_fill[1], c.fill_after) << c.fill;
    EXPECT_EQ(s.last_base_vertex, c.base);
    EXPECT_EQ(s.last_vertex_count, c.count);
    EXPECT_EQ(s.last_vertex_stride, stride);
  }
  EXPECT_EQ(s.last_vertex_format, 1u);
  EXPECT_EQ(s.request.vertex_format, 1);  // the draw's vertex format
  EXPECT_EQ(s.vertex_fill[0], 0u);        // each format has its own buffer

  // More than a buffer holds is refused rather than written past its end.
  std::vector<u8> big((Sys3D::kDynamicVertices + 1) * stride, 0);
  EXPECT_FATAL(s.append_vertices(1, big.data(), Sys3D::kDynamicVertices + 1), "Cannot lock vertex buffer");
}

TEST_F(Sys3DTest, IndexAppendsAddTheirBaseIn16Bits) {
  start();
  const u16 indices[3] = {65530, 0, 7};
  s.index_fill = 5;
  EXPECT_EQ(s.append_indices(indices, 3, 10), 5u);
  EXPECT_EQ(s.index_fill, 8u);
  u16* stored = nullptr;
  ASSERT_EQ(s.index_buffer->Lock(10, 6, reinterpret_cast<void**>(&stored), D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(stored[0], 4);
  EXPECT_EQ(stored[1], 10);
  EXPECT_EQ(stored[2], 17);
  s.index_buffer->Unlock();

  // Nothing to append changes nothing.
  EXPECT_EQ(s.append_indices(indices, 0, 0), 8u);
  EXPECT_EQ(s.last_index_count, 3u);
  // A batch that does not fit starts at the front.
  s.index_fill = 16383;
  EXPECT_EQ(s.append_indices(indices, 3, 0), 0u);
  EXPECT_EQ(s.index_fill, 3u);
}

TEST_F(Sys3DTest, DrawsUseTheLatestAppendsAndCountTriangles) {
  start();
  const u16 indices[6] = {0, 1, 2, 2, 1, 3};
  std::vector<u8> quad(4 * vertex_format_info(0)->stride, 0);
  std::vector<u8> other(4 * vertex_format_info(2)->stride, 0);
  s.index_fill = 30;
  s.append_indices(indices, 6, 0);
  s.vertex_fill[2] = 7;
  s.append_vertices(2, other.data(), 4);
  s.vertex_fill[0] = 40;
  s.append_vertices(0, quad.data(), 4);

  s.begin_frame();
  s.draw_indexed_primitive(4, 3, 1);
  s.draw_primitive(5, 1, 10);
  s.draw_primitive(5, 0, 10);
  s.draw_primitive(6, 0, 2);  // fan
  s.draw_primitive(2, 0, 3);  // lines
  const auto& draws = dev()->draws;
  ASSERT_EQ(draws.size(), 5u);
  EXPECT_TRUE(draws[0].indexed);
  EXPECT_EQ(draws[0].type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(draws[0].base_vertex, 40);
  EXPECT_EQ(draws[0].min_index, 0u);
  EXPECT_EQ(draws[0].vertex_count, 4u);
  EXPECT_EQ(draws[0].start, 33u);
  EXPECT_EQ(draws[1].type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(draws[1].start, 41u);
  s.end_frame();
  EXPECT_EQ(s.stats_last[0], 1u + 20u);
}

TEST(Sys3DStats, FramesAverageOverThreeSeconds) {
  static u32 now;
  RecordingGfxShellSeam shell;
  shell.on_last_ms = [] { return now; };
  SeamSwap<GfxShellSeam> swap(gfx_shell_seam, install_gfx_shell_seam, shell);
  Sys3D s;
  s.reset_stats();
  const u32 triangles[4] = {10, 20, 30, 8};
  const u32 ends[4] = {1000, 2000, 3100, 4000};
  for (int i = 0; i < 4; ++i) {
    s.begin_frame();
    s.add_stat(0, triangles[i]);
    s.add_stat(11, 5);  // no such counter
    now = ends[i];
    s.end_frame();
    EXPECT_EQ(s.stats_last[0], triangles[i]);
    if (i < 2) {
      EXPECT_EQ(s.stats_average[0], 0u) << i;
    }
  }
  // The window closed at 3,100 ms over three frames; the fourth starts the next.
  EXPECT_EQ(s.stats_average[0], 20u);
  EXPECT_EQ(s.stats_time, 3100u);
  EXPECT_EQ(s.stats_frames, 1u);
  EXPECT_EQ(s.stats_sum[0], 8u);
  s.delete_render_logs();
}

namespace {

std::string text_of(const char* path) {
  std::vector<unsigned char> bytes = kvtest::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(Sys3DStats, RenderLogOfThePreviousFrame) {
  Sys3D s;
  s.reset_stats();
  s.begin_frame();
  s.log_texture("0123456789012345678901234567890123456789");
  s.log_texture(nullptr);
  s.log_texture("");
  s.log_draw(7);
  s.end_frame();
  ASSERT_EQ(s.write_render_log("render.log"), 1);
  EXPECT_EQ(text_of("render.log"),
            "SetTexture :01234567890123456789012345678901\r\n"
            "SetTexture :NULL\r\n"
            "SetTexture :(unnamed)\r\n"
            "DrawPrimitive :7\r\n\r\n");

  // A frame that logged nothing leaves an empty file.
  s.begin_frame();
  s.end_frame();
  ASSERT_EQ(s.write_render_log("render.log"), 1);
  EXPECT_EQ(text_of("render.log"), "");
  s.delete_render_logs();
  EXPECT_EQ(s.write_render_log("none.log"), 0);
}

namespace {

struct Sys3dBuffersScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
static_assert(sizeof(Sys3dBuffersScreenVertex) == 28);  // engine vertex format 0

void screen_quad(Sys3dBuffersScreenVertex (&q)[4], float x0, float y0, float x1, float y1, D3DCOLOR c) {
  q[0] = {x0, y0, 0.5f, 1, c, 0, 0};
  q[1] = {x1, y0, 0.5f, 1, c, 1, 0};
  q[2] = {x0, y1, 0.5f, 1, c, 0, 1};
  q[3] = {x1, y1, 0.5f, 1, c, 1, 1};
}

u32 screen_pixel(IDirect3DDevice9* device, u32 x, u32 y) {
  IDirect3DSurface9* bb = nullptr;
  u32 v = 0;
  if (device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return v;
  D3DLOCKED_RECT lr;
  if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    std::memcpy(&v, static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, 4);
    bb->UnlockRect();
  }
  bb->Release();
  return v & 0xFFFFFF;
}

}  // namespace

TEST_F(Sys3DTest, MaterialRequestsDrawThroughTheWholePipeline) {
  d3d_seam.on_create_direct3d = nullptr;  // the platform's own device
  ASSERT_EQ(s.init(), 1);
  IDirect3DTexture9* green = nullptr;
  ASSERT_EQ(s.device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &green, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(green->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 2; ++x)
      std::memcpy(static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, "\x00\xFF\x00\xFF", 4);
  green->UnlockRect(0);

  s.device->BeginScene();
  s.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  Sys3dBuffersScreenVertex q[4];
  s.set_draw_options(0x0002);  // no culling

  // Red on the left half: vertex colour only, no blending.
  screen_quad(q, 0, 0, 320, 480, 0xFFFF0000u);
  s.append_vertices(0, q, 4);
  s.set_blend_mode(0x02);
  s.set_stage_mode(0x00);
  s.set_material_flags(0);
  s.apply_material();
  s.draw_primitive(5, 0, 2);

  // Blue added over everything.
  screen_quad(q, 0, 0, 640, 480, 0xFF0000FFu);
  s.append_vertices(0, q, 4);
  s.set_blend_mode(0x06);
  s.apply_material();
  s.draw_primitive(5, 0, 2);

  // A texture times the white vertex colour in the lower right corner.
  screen_quad(q, 480, 360, 640, 480, 0xFFFFFFFFu);
  s.append_vertices(0, q, 4);
  s.set_texture(0, green);
  s.set_blend_mode(0x02);
  s.set_stage_mode(0x01);
  s.apply_material();
  s.draw_primitive(5, 0, 2);
  s.device->EndScene();

  EXPECT_EQ(screen_pixel(s.device, 100, 100), 0xFF00FFu);
  EXPECT_EQ(screen_pixel(s.device, 400, 100), 0x0000FFu);
  EXPECT_EQ(screen_pixel(s.device, 600, 450), 0x00FF00u);
  EXPECT_EQ(s.stats_current[0], 6u);
  s.set_texture(0, nullptr);
  green->Release();
}
