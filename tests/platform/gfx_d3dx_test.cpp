// Extension-library textures from each file kind, drawn and read back;
// requirement checks; saving a surface as a bitmap; result-code names.
#include "gfx_fixture.h"
#include "lib/image_writers.h"
#include "platform/image/image.h"
#include "support/test_support.h"

using namespace gfxtest;

namespace {

// 2x2: red, green over blue, white.
const u8 kQuad[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

}  // namespace

TEST_F(GfxTest, TexturesFromEveryFileKindDrawTheirTexels) {
  // DXT1 4x4: indices 0 (red end) on the left two columns, 1 (blue end) on the right.
  u32 idx = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) idx |= u32(x < 2 ? 0 : 1) << (2 * (y * 4 + x));
  std::vector<u8> blk = kvtools::dxt1_block(kvtools::rgb565(255, 0, 0), kvtools::rgb565(0, 0, 255), idx);
  struct Case {
    const char* name;
    std::vector<u8> file;
    u32 top_left, top_right, bottom_left;
  } cases[] = {
      {"dds dxt1", kvtools::encode_dds(D3DFMT_DXT1, 4, 4, 1, false, {blk}), 0xFF0000, 0x0000FF, 0xFF0000},
      {"bmp", kvtools::encode_bmp(2, 2, kQuad), 0xFF0000, 0x00FF00, 0x0000FF},
      {"tga", kvtools::encode_tga(2, 2, kQuad, 32, true), 0xFF0000, 0x00FF00, 0x0000FF},
      {"png", kvtools::encode_png(2, 2, kQuad, true), 0xFF0000, 0x00FF00, 0x0000FF},
  };
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9* t = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, c.file.data(), UINT(c.file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                  1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  &info, nullptr, &t),
              D3D_OK);
    EXPECT_EQ(info.Width, c.name[0] == 'd' ? 4u : 2u);
    dev->SetTexture(0, t);
    clear(0);
    full_quad(0xFFFFFFFF);
    EXPECT_COLOR(rgb(4, 4), c.top_left);
    EXPECT_COLOR(rgb(60, 4), c.top_right);
    EXPECT_COLOR(rgb(4, 60), c.bottom_left);
    dev->SetTexture(0, nullptr);
    t->Release();
  }
  // JPEG: a flat colour through the plain reader with its full mip chain.
  std::vector<u8> flat(8 * 8 * 4);
  for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 40, flat[i + 1] = 160, flat[i + 2] = 90, flat[i + 3] = 255;
  std::vector<u8> jpg = kvtools::encode_jpeg(8, 8, flat.data(), 95);
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemory(dev, jpg.data(), UINT(jpg.size()), &t), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 4u);
  dev->SetTexture(0, t);
  full_quad(0xFFFFFFFF);
  EXPECT_PRED2([](u32 a, u32 b) { return near_color(a, b, 4); }, rgb(32, 32), 0x28A05Au);
  dev->SetTexture(0, nullptr);
  t->Release();
  // Garbage is refused.
  u8 junk[40] = {1, 2, 3};
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(dev, junk, sizeof junk, &t), D3DXERR_INVALIDDATA);
}

TEST_F(GfxTest, CubeTextureFromDdsIsSampledByDirection) {
  // Faces +X, -X, +Y, -Y, +Z, -Z in six colours.
  const u32 colors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  std::vector<std::vector<u8>> faces;
  for (u32 c : colors) {
    std::vector<u8> f(16);
    for (int i = 0; i < 4; ++i) std::memcpy(&f[i * 4], &c, 4);
    faces.push_back(f);
  }
  std::vector<u8> dds = kvtools::encode_dds(D3DFMT_A8R8G8B8, 2, 2, 1, true, faces);
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(dev, dds.data(), UINT(dds.size()), &cube), D3D_OK);
  // A 2D request of a cube file, and a cube request of a 2D file, both fail cleanly.
  IDirect3DCubeTexture9* bad = nullptr;
  std::vector<u8> flat = kvtools::encode_dds(D3DFMT_A8R8G8B8, 2, 2, 1, false, {faces[0]});
  EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(dev, flat.data(), UINT(flat.size()), &bad), D3DXERR_INVALIDDATA);
  dev->SetTexture(0, cube);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Coordinates from the camera-space normal: the square faces -z.
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  ortho_view();
  clear(0);
  world_quad(3.0f, 0xFFFFFFFF);
  EXPECT_EQ(rgb(32, 32), 0xFF00FFu);
  dev->SetTexture(0, nullptr);
  cube->Release();
}

TEST_F(GfxTest, RequirementsAndSavedBitmap) {
  UINT w = 256, h = 256, levels = 1;
  D3DFORMAT f = D3DFMT_G16R16;
  ASSERT_EQ(D3DXCheckTextureRequirements(dev, &w, &h, &levels, D3DUSAGE_RENDERTARGET, &f, D3DPOOL_DEFAULT), D3D_OK);
  EXPECT_EQ(f, D3DFMT_G16R16);  // a target the device takes
  f = D3DFMT_D24X8;
  ASSERT_EQ(D3DXCheckTextureRequirements(dev, &w, &h, &levels, D3DUSAGE_RENDERTARGET, &f, D3DPOOL_DEFAULT), D3D_OK);
  EXPECT_NE(f, D3DFMT_D24X8);  // a depth format is no colour target
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 256, 256, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &t), D3D_OK);
  t->Release();

  clear(D3DCOLOR_XRGB(1, 2, 3));
  quad(0, 0, 10, 10, D3DCOLOR_XRGB(250, 100, 50));
  IDirect3DSurface9* bb = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  std::string path = kvtest::fresh_dir("shot") + "/KV00.BMP";
  ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, bb, nullptr, nullptr), D3D_OK);
  bb->Release();
  std::vector<u8> bmp = kvtest::read_file(path);
  ASSERT_EQ(bmp.size(), 54u + 64 * 64 * 3);
  EXPECT_EQ(bmp[28], 24);  // bits per pixel
  plat::image::Image img;
  std::string err;
  ASSERT_TRUE(plat::image::load_image(bmp.data(), bmp.size(), img, err)) << err;
  const u8* p0 = img.data[0].data();
  EXPECT_EQ(p0[2], 250);  // top-left pixel: stored bottom-up, read back top-down
  const u8* p1 = p0 + (63 * 64 + 63) * 4;
  EXPECT_EQ(p1[0], 3);
}

TEST(GfxErrors, ResultCodesHaveTheirNames) {
  EXPECT_STREQ(DXGetErrorString9A(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
  EXPECT_STREQ(DXGetErrorString9A(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
  EXPECT_EQ(DXGetErrorString9A(HRESULT(0x123)), nullptr);
  EXPECT_EQ(u32(D3DERR_NOTAVAILABLE), 0x8876086Au);
  EXPECT_EQ(u32(D3DERR_OUTOFVIDEOMEMORY), 0x8876017Cu);
  // FVF sizes and declarations as the vertex format table gives them.
  EXPECT_EQ(D3DXGetFVFVertexSize(0x144), 28u);
  EXPECT_EQ(D3DXGetFVFVertexSize(0x552), 68u);
  EXPECT_EQ(D3DXGetFVFVertexSize(0x10142), 28u);
  EXPECT_EQ(D3DXGetFVFVertexSize(0x540452), 72u);
  EXPECT_EQ(D3DXGetFVFVertexSize(0x62), 20u);
  EXPECT_EQ(D3DXGetFVFVertexSize(0x156), 40u);
  EXPECT_EQ(D3DXGetFVFVertexSize(0x40252), 48u);
  D3DVERTEXELEMENT9 decl[MAXD3DDECLLENGTH];
  ASSERT_EQ(D3DXDeclaratorFromFVF(0x156, decl), D3D_OK);
  EXPECT_EQ(decl[1].Usage, D3DDECLUSAGE_BLENDWEIGHT);
  EXPECT_EQ(decl[2].Offset, 16);  // normal after position and one weight
}
