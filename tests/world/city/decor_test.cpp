// Decor model records: name resolution, shared records and their models;
// decor pieces in the city's and the place's lists, substitutions, the
// night light and the saved form.
#include <algorithm>
#include <filesystem>
#include <string>

#include "city_fixture.h"
#include "app/sys.h"
#include "core/file.h"
#include "game/game_clock.h"
#include "mesh/actor.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/gfx/d3d9.h"
#include "lib/bdm_writer.h"
#include "lib/content_build.h"
#include "lib/texture_source.h"
#include "mesh/plane_vertex.h"
#include "world/city/building_mesh.h"
#include "lib/model_writer.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "world/city/decor.h"

namespace citytest {
namespace {

namespace fs = std::filesystem;

// Builds the smallest useful model: one material with one triangle, its vertices at the origin, 10
// along x and 10 along y.
kvtools::Bytes tiny_model() {
  kvtools::ModelDescription m;
  kvtools::ModelMaterial mat;
  mat.geometry.vertices.resize(3);
  mat.geometry.vertices[1].position[0] = 10;
  mat.geometry.vertices[2].position[1] = 10;
  mat.geometry.triangles = {{0, 1, 2}};
  m.materials.push_back(mat);
  m.bounds[3] = 10;
  return kvtools::write_model(m);
}

// One upright square, 100 by 100 in the y = 0 plane, split into two columns and one row. The two
// columns are what make the eight vertices expected when the model is loaded.
kvtools::Bytes kiosk_mesh() {
  BuildingMeshPart p;
  p.corners[0] = {0, 0, 100};
  p.corners[1] = {0, 0, 0};
  p.corners[2] = {100, 0, 100};
  p.corners[3] = {100, 0, 0};
  p.kind = 1;
  p.variant = 1;
  p.columns = 2;
  p.rows = 1;
  std::strcpy(p.texture, "BDM01");
  return kvtools::make_bdm({p}, 3);
}

// Lays out four model files so that each way of resolving has its own case: two directly in the
// default folder, one in a subfolder of it and one in another tree.
class DecorTest : public CityTest {
 protected:
  void SetUp() override {
    CityTest::SetUp();
    kvtest::write_file("MODEL/EXTERIOR/DECOR/FOUNTAIN1.SMO", tiny_model());
    kvtest::write_file("MODEL/EXTERIOR/DECOR/KIOSK1.BDM", kiosk_mesh());
    kvtest::write_file("MODEL/EXTERIOR/DECOR/PARK/STATUE1.SMO", tiny_model());
    kvtest::write_file("ITEM/OBJECT/DECOR/TREE01.SMO", tiny_model());
  }
  void TearDown() override {
    // The pieces go before the model records they point to.
    decor_array.deinit();
    decor_info_array.deinit();
    std::filesystem::remove_all("MODEL");
    std::filesystem::remove_all("ITEM");
    std::filesystem::remove("DECOR.SAV");
    CityTest::TearDown();
  }
};

TEST_F(DecorTest, ModelNamesResolveInTheirFolderOrBelowIt) {
  const std::string fallback = DecorInfoArray::kDefaultFolder;
  const struct {
    const char* name;
    const char* folder;
    bool search;
    const char* found_name;  // null: none
    std::string found_folder;
  } cases[] = {
      {"FOUNTAIN1", "", false, "FOUNTAIN1", fallback},
      {"fountain1.smo", nullptr, false, "FOUNTAIN1", fallback},  // the base name's file
      {"KIOSK1", "", false, "KIOSK1", fallback},
      {"TREE01", "ITEM\\OBJECT\\DECOR\\", false, "TREE01", "ITEM\\OBJECT\\DECOR\\"},
      {"STATUE1", "", false, nullptr, ""},
      {"STATUE1", "", true, "STATUE1", fallback + "PARK\\"},
      {"MISSING", "", true, nullptr, ""},
      {"", "", true, nullptr, ""},
  };
  // An empty or null folder means the default one, and an extension in the name is dropped.
  // STATUE1 lies one folder lower, so it is found only with the search flag, and the record then
  // keeps the folder where it was found. An empty name gives null even when searching.
  for (const auto& c : cases) {
    DecorInfo* d = decor_info_array.resolve(c.name, c.folder, c.search);
    if (!c.found_name) {
      EXPECT_EQ(d, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_STRCASEEQ(d->name, c.found_name);
    EXPECT_STRCASEEQ(d->folder, c.found_folder.c_str());
    EXPECT_FLOAT_EQ(d->shadow_width, 100.0f);
    // Looking up the resolved name and folder must give the very same record, not a second copy.
    EXPECT_EQ(decor_info_array.find(c.found_name, c.found_folder.c_str()), d);
  }
  // A record found below the folder is found only with that folder.
  EXPECT_EQ(decor_info_array.find("STATUE1", fallback.c_str()), nullptr);
  EXPECT_NE(decor_info_array.find("statue1", (fallback + "park\\").c_str()), nullptr);

  // Folders a file may name: the data's model trees only.
  for (const char* folder : {"MODEL\\EXTERIOR\\", "model/x/", "ITEM\\OBJECT\\DECOR\\"})
    EXPECT_TRUE(DecorInfoArray::is_model_folder(folder)) << folder;
  // Each of these breaks one condition: no tree named at all, a drive in front, no separator after
  // the tree name, a longer name that merely begins like a tree, or a step upwards with "..".
  for (const char* folder :
       {"\\", "", "/", "C:\\MODEL\\", "MODEL", "MODELS\\", "MODEL\\..\\..\\", "..\\MODEL\\", "ITEM\\..\\"})
    EXPECT_FALSE(DecorInfoArray::is_model_folder(folder)) << folder;

  // A folder linked to itself does not search for ever.
  std::filesystem::create_directory_symlink(".", "MODEL/EXTERIOR/DECOR/PARK/LOOP");
  // LOOP points back at PARK itself, and a name that exists nowhere forces the search through
  // everything below the folder.
  EXPECT_EQ(decor_info_array.resolve("NOWHERE", "", true), nullptr);
}

TEST_F(DecorTest, PiecesShareOneRecordAndKeepTheListsInStep) {
  u16 city = 0;
  new_city(16, 16, &city);
  std::vector<std::pair<u16, u32>> appended, removed;
  views.on_floor_is_place = [](u16 floor) { return floor == 5; };
  views.on_place_list_append = [&](u16 f, PlaceList l, u32 n) {
    if (l == PlaceList::decor) appended.push_back({f, n});
  };
  views.on_place_list_remove = [&](u16 f, PlaceList l, u32 n) {
    if (l == PlaceList::decor) removed.push_back({f, n});
  };

  DecorInfo* model = decor_info_array.resolve("FOUNTAIN1", "", false);
  // Without a model record no piece is made, and 0 stands for none.
  EXPECT_EQ(decor_array.add_decor(city, 0, nullptr), 0u);
  const u32 a = decor_array.add_decor(city, 5, model);
  const u32 b = decor_array.add_decor(city, 4, model);
  // Both pieces point to one record, which counts its users.
  EXPECT_EQ(model->use_count, 2);
  EXPECT_EQ(city_array[city]->decors, (std::vector<u32>{a, b}));
  EXPECT_EQ(appended, (std::vector<std::pair<u16, u32>>{{5, a}}));
  EXPECT_FLOAT_EQ(decor_array[a]->scale, 1.0f);
  EXPECT_FLOAT_EQ(decor_array[a]->get_extra(), 1.0f);

  decor_array.del_decor(a);
  EXPECT_EQ(model->use_count, 1);
  EXPECT_EQ(removed, (std::vector<std::pair<u16, u32>>{{5, a}}));
  EXPECT_EQ(city_array[city]->decors, (std::vector<u32>{b}));
  // On floor 0, which is no place, so deleting this piece later adds nothing to the removed list.
  EXPECT_EQ(decor_array.add_decor(city, 0, model), a);  // the slot is reused
  decor_array.del_decor(a);
  decor_array.del_decor(b);
  // Deleting the last piece that uses a record removes the record as well, so `model` must not be
  // used from here on.
  EXPECT_EQ(decor_info_array.count(), 0);
  EXPECT_EQ(decor_info_array.capacity(), 0);
  EXPECT_TRUE(city_array[city]->decors.empty());
  EXPECT_EQ(removed.size(), 1u);  // floor 4 is no place
}

// The models go to the platform's headless device.
class DecorModelTest : public DecorTest {
 protected:
  void SetUp() override {
    DecorTest::SetUp();
    video_config.set_defaults();
    video_config.windowed = 1;
    video_config.width = 320;
    video_config.height = 240;
    ASSERT_EQ(sys3d.init(), 1) << plat::gfx_last_device_error();
  }
  void TearDown() override {
    // The loaded models go while the device still exists. The base TearDown calls the same deinit
    // again, on an array that is then already empty.
    decor_info_array.deinit();
    sys3d.deinit();
    DecorTest::TearDown();
  }
};

TEST_F(DecorModelTest, ModelsLoadFromBuildingMeshesAndModelFiles) {
  DecorInfo* kiosk = decor_info_array.resolve("KIOSK1", "", false);
  ActorDef* def = kiosk->get_model();
  ASSERT_NE(def, nullptr);
  ASSERT_NE(def->model, nullptr);
  ASSERT_NE(def->model->main, nullptr);
  // Each column is a quad with its own four vertices: 2 · 4 = 8.
  EXPECT_EQ(def->model->main->vertex_count, 8);  // two columns
  EXPECT_STREQ(def->model->name, "KIOSK1");
  // The model is built on the first call and kept, so the second call returns the same pointer.
  EXPECT_EQ(kiosk->get_model(), def);

  DecorInfo* fountain = decor_info_array.resolve("FOUNTAIN1", "", false);
  ASSERT_NE(fountain->get_model(), nullptr);
  EXPECT_EQ(fountain->get_model()->loaded, 1);

  kvtest::write_file("MODEL/EXTERIOR/DECOR/BROKEN.BDM", {'B', 'D', 'M', '_', 9, 0});
  // Resolving only finds the file and succeeds; the damage shows when get_model reads it.
  DecorInfo* broken = decor_info_array.resolve("BROKEN", "", false);
  kvtest::BoxRecorder boxes;
  try {
    broken->get_model();
    // Without this a get_model that returned normally would let the test pass unnoticed.
    ADD_FAILURE() << "a damaged mesh must be fatal";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("Error reading file: \"MODEL\\EXTERIOR\\DECOR\\BROKEN.BDM\""),
              std::string::npos)
        << e.what();
  }
}

TEST_F(DecorTest, NightBrightnessAndPlacedCopies) {
  const struct {
    float minute;
    i32 brightness;
  } cases[] = {{1260, 127}, {720, 0}, {1080, 0}, {1440, 255}, {0, 255}, {180, 127}, {360, 0}};
  // Minutes of the day: dark rises from 0 at 18:00 (1080) to 255 at midnight and falls back to 0
  // at 6:00 (360). At 21:00 that is 180 / 360 · 255 = 127.5, cut to 127. Minutes 1440 and 0 are
  // both midnight and agree.
  for (const auto& c : cases) EXPECT_EQ(Decor::night_brightness(c.minute), c.brightness) << c.minute;

  // The night light reaches the decor's actor while the device's switch is on.
  Actor lamp;
  views.on_city_actor = [&](u32 id) { return id == 5 ? &lamp : nullptr; };
  Decor lit;
  lit.actor = 5;
  // The clock is shared with other tests, so its minute is saved here and put back below.
  const float minute_before = game_clock.minute;
  game_clock.minute = 1260;
  lit.update();
  EXPECT_EQ(lamp.brightness, 127);
  // The override is on while the night light is above zero and is cleared again at noon.
  EXPECT_EQ(lamp.get_brightness_override(), 1);
  sys3d.time_of_day_lighting = 0;
  // Noon would give 0, so a lamp still at 127 shows that the update did nothing.
  game_clock.minute = 720;
  lit.update();
  EXPECT_EQ(lamp.brightness, 127);  // switched off: left alone
  // The clock still stands at noon, so the same update now takes effect. This also puts the shared
  // switch back on.
  sys3d.time_of_day_lighting = 1;
  lit.update();
  EXPECT_EQ(lamp.brightness, 0);
  EXPECT_EQ(lamp.get_brightness_override(), 0);
  game_clock.minute = minute_before;

  Decor d;
  d.set_position(1, 2, 3);
  d.set_angle_x(0.5f);
  // A different value from angle x, so the heading check shows that only angle x sets the placed
  // heading.
  d.set_angle_y(0.25f);
  EXPECT_FLOAT_EQ(d.placed_position.y, 2);
  EXPECT_FLOAT_EQ(d.placed_heading, 0.5f);
  d.move_to(4, 5, 6);
  EXPECT_FLOAT_EQ(d.placed_position.z, 6);

  d.set_type(3);
  EXPECT_TRUE(d.is_shown());
  views.on_shows_firm_interior_close = [] { return true; };
  // With the close interior view reported, the flag of the decor's type decides whether it shows.
  // The flag ends at 1 again because the table is shared.
  kind_visible[3] = 0;
  EXPECT_FALSE(d.is_shown());
  kind_visible[3] = 1;
  EXPECT_TRUE(d.is_shown());
}

TEST_F(DecorTest, SubstitutionsReplaceByNameWithoutRegardToCase) {
  Decor d;
  d.set_substitution("WALL", "BRICK");
  d.set_substitution("ROOF", "TILE");
  // Same name in another case: the first entry is replaced where it stands, so the count stays 2.
  d.set_substitution("wall", "STONE");
  ASSERT_EQ(d.substitution_count(), 2);
  // Substitutions are numbered from 1.
  EXPECT_STREQ(d.substitution(1)->replacement, "STONE");
  d.remove_substitution("Roof");
  // Removing a name that is not held changes nothing.
  d.remove_substitution("DOOR");
  EXPECT_EQ(d.substitution_count(), 1);
  // Only one entry is left, and a number past the last gives null.
  EXPECT_EQ(d.substitution(2), nullptr);
  d.deinit();
  EXPECT_EQ(d.substitution_count(), 0);
}

TEST_F(DecorTest, SavedDecorReadsBackAndRefusesWhatItCannotPlace) {
  DecorInfo* statue = decor_info_array.resolve("STATUE1", "", true);
  const u32 n = decor_array.add_decor(0, 0, statue);
  Decor& d = *decor_array[n];
  d.set_position(10, 20, 30);
  d.set_angle_x(1.5f);
  // The actor is a link of the running game. It is set here so that the 0 after reading shows it
  // is not restored, while the tint is.
  d.actor = 99;
  d.tint = 1;
  d.set_substitution("A", "B");
  {
    File f;
    f.create("DECOR.SAV");
    ASSERT_TRUE(d.write(f));
    Decor none;
    EXPECT_FALSE(none.write(f));  // no model record
  }
  // This frees the piece and, with its last user gone, the model record, so reading must resolve
  // STATUE1 from the files again.
  decor_array.deinit();
  EXPECT_EQ(decor_info_array.count(), 0);

  {
    File f;
    f.open("DECOR.SAV");
    // On the heap because add_read hands the piece to the array, which deletes it in del_decor.
    auto* read = new Decor;
    Decor& back = *read;
    ASSERT_TRUE(back.read(f)) << Decor::read_fault;
    EXPECT_EQ(back.number, n);
    ASSERT_NE(back.info, nullptr);
    EXPECT_STREQ(back.info->name, "STATUE1");  // found again below the decor folder
    EXPECT_FLOAT_EQ(back.y, 20);
    EXPECT_FLOAT_EQ(back.placed_heading, 1.5f);
    EXPECT_EQ(back.actor, 0u);
    EXPECT_EQ(back.tint, 1);
    ASSERT_EQ(back.substitution_count(), 1);
    EXPECT_STREQ(back.substitution(1)->replacement, "B");
    // A piece that was read goes back under its saved number, not into the next free slot.
    EXPECT_EQ(decor_array.add_read(read), n);
    EXPECT_EQ(back.info->use_count, 1);
    decor_array.del_decor(n);  // the array frees what it holds
  }

  // A substitution count the file cannot hold is refused.
  {
    std::vector<u8> bytes = kvtest::read_file("DECOR.SAV");
    // Low byte first, 0x30 and 0x75 make 0x7530, a count of 30000 where the file holds a single
    // substitution.
    bytes[32 + 41] = 0x30;  // the count at +77 of the decor
    bytes[32 + 42] = 0x75;
    kvtest::write_file("DECOR.SAV.BAD", bytes);
    File bad;
    bad.open("DECOR.SAV.BAD");
    Decor refused;
    EXPECT_FALSE(refused.read(bad));
    // A refused read leaves the decor without a model record.
    EXPECT_EQ(refused.info, nullptr);
    EXPECT_NE(Decor::read_fault.find("substitutions"), std::string::npos) << Decor::read_fault;
    std::filesystem::remove("DECOR.SAV.BAD");
    decor_info_array.deinit();
  }

  // A saved folder outside the model trees is not searched: the model is
  // looked for in the decor folder only.
  {
    std::vector<u8> bytes = kvtest::read_file("DECOR.SAV");
    const std::string saved = std::string(DecorInfoArray::kDefaultFolder) + "PARK\\";
    // The folder is found by its text, so this block does not depend on its offset in the record.
    const auto folder_at = std::search(bytes.begin(), bytes.end(), saved.begin(), saved.end());
    ASSERT_NE(folder_at, bytes.end());
    // Clearing the text in place keeps the file's length and the offsets of all later fields; only
    // the folder becomes a lone backslash.
    std::fill(folder_at, folder_at + ptrdiff_t(saved.size()), 0);
    *folder_at = '\\';
    kvtest::write_file("DECOR.SAV.ROOT", bytes);
    File root;
    root.open("DECOR.SAV.ROOT");
    Decor back;
    ASSERT_TRUE(back.read(root)) << Decor::read_fault;
    EXPECT_STRCASEEQ(back.info->folder, (std::string(DecorInfoArray::kDefaultFolder) + "PARK\\").c_str());
    // The record is freed by the deinit below while this decor still exists, so its pointer is
    // dropped first.
    back.info = nullptr;
    std::filesystem::remove("DECOR.SAV.ROOT");
    decor_info_array.deinit();
  }

  // Without the model file anywhere the record is refused and the decor kept.
  std::filesystem::remove_all("MODEL/EXTERIOR/DECOR/PARK");
  // Forgets the records as well; one still held could satisfy the lookup without any file.
  decor_info_array.deinit();
  File f;
  f.open("DECOR.SAV");
  Decor kept;
  kept.number = 77;
  EXPECT_FALSE(kept.read(f));
  // The failed read must not leave the decor half filled: its number stays 77 and it has no
  // record.
  EXPECT_EQ(kept.number, 77u);
  EXPECT_EQ(kept.info, nullptr);
  EXPECT_NE(Decor::read_fault.find("STATUE1"), std::string::npos);
}

// The demo shop front drawn headless with the wall atlas: each merged quad
// runs from the top band through the middle band to the bottom band of its
// atlas column, and the plain part shows the band of its variant.
TEST_F(DecorModelTest, ShopFrontShowsItsAtlasBands) {
  const fs::path content = fs::path(kvtest::source_dir()) / "content";
  const kvtools::TexturePicture atlas =
      kvtools::parse_texture_source(kvtools::read_text_file(content / "TEXTURE/MISC/BDM01.TGA.texgen"));
  // The texture copy and the colour lookup below index the picture with a fixed row length of
  // 1024.
  ASSERT_EQ(atlas.width, 1024u);
  const auto src = kvtools::parse_bdm_source(kvtools::read_text_file(content / "ITEM/OBJECT/DECOR/SHOP01.BDM.bdm"));
  const kvtools::Bytes file = kvtools::make_bdm(src.parts, src.version);
  BuildingMesh shop;
  ASSERT_EQ(shop.load(file.data(), file.size(), "SHOP01.BDM"), 1u);
  Plane plane(1, 0);
  shop.build_plane(plane, 1);
  // Three quads of four vertices: two merged columns and the plain part.
  ASSERT_EQ(plane.vertex_count, 12);

  IDirect3DDevice9* d = sys3d.device;
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(d->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (u32 y = 0; y < 1024; ++y)
    for (u32 x = 0; x < 1024; ++x) {
      const u8* c = &atlas.rgba[(size_t(y) * 1024 + x) * 4];
      // The picture holds R, G, B, A bytes. Packed as 0xAARRGGBB and stored low byte first, they
      // land as B, G, R, A, the order D3DFMT_A8R8G8B8 has in memory.
      const u32 bgra = u32(c[3]) << 24 | u32(c[0]) << 16 | u32(c[1]) << 8 | c[2];
      // A locked row may be longer than 1024 · 4 bytes, so each row is placed by Pitch.
      std::memcpy(static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, &bgra, 4);
    }
  texture->UnlockRect(0);

  // The facade (x 0 to 384, z 0 to 426) fills most of the screen.
  auto clip_x = [](float x) { return x / 384 * 1.8f - 0.9f; };
  auto clip_y = [](float z) { return z / 426 * 1.8f - 0.9f; };
  // Works on a copy, so the plane keeps its own coordinates.
  std::vector<PlaneVertex1> v(plane.vertex_records<PlaneVertex1>(),
                              plane.vertex_records<PlaneVertex1>() + plane.vertex_count);
  // World z is the height, so it becomes clip y; depth is a constant 0.5. With all three matrices
  // set to identity below, these positions reach the screen unchanged: x 0, 192 and 384 give -0.9,
  // 0 and 0.9.
  for (PlaneVertex1& p : v) p.position = {clip_x(p.position.x), clip_y(p.position.z), 0.5f};
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) d->SetTransform(t, &identity);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Neither winding nor depth may hide a quad, since the positions were remapped by hand.
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetTexture(0, texture);
  // Point sampling keeps neighbouring texels from blending, which lets the test compare exact
  // colours.
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  // Takes the texture colour alone, so the vertex colour cannot tint the result.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  d->BeginScene();
  d->SetFVF(plane_vertex_fvf(1));
  ASSERT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(v.size()), UINT(plane.triangle_count),
                                      plane.triangles, D3DFMT_INDEX16, v.data(), sizeof(PlaneVertex1)),
            D3D_OK);
  d->EndScene();
  // The device holds its own reference to a bound texture, so it is unbound before the release.
  d->SetTexture(0, nullptr);
  texture->Release();

  IDirect3DSurface9* bb = nullptr;
  // GetBackBuffer adds a reference, which the Release at the end gives back.
  ASSERT_EQ(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DSURFACE_DESC desc{};
  bb->GetDesc(&desc);
  D3DLOCKED_RECT screen{};
  ASSERT_EQ(bb->LockRect(&screen, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Maps a facade point to its pixel. Clip y grows upwards and pixel rows downwards, hence 1 - y.
  // The mask drops alpha, which the atlas colour leaves out as well.
  auto pixel = [&](float x, float z) {
    const u32 px = u32((clip_x(x) + 1) / 2 * float(desc.Width));
    const u32 py = u32((1 - clip_y(z)) / 2 * float(desc.Height));
    u32 value;
    std::memcpy(&value, static_cast<u8*>(screen.pBits) + py * u32(screen.Pitch) + px * 4, 4);
    return value & 0xFFFFFF;
  };
  // Atlas columns are 128 texels wide and are read at their centre: column 2 at x 320, column 3 at
  // x 448. The row is cut to a whole texel, as point sampling does.
  auto atlas_colour = [&](i32 column, float v_texel) {
    const u8* c = &atlas.rgba[(size_t(v_texel) * 1024 + size_t(column * 128 + 64)) * 4];
    return u32(c[0]) << 16 | u32(c[1]) << 8 | c[2];
  };
  // A merged quad of atlas column 2, its V from the top band to the bottom band.
  const float v_top = 256 - 85.333336f + 0.5f, v_bottom = 591.5f;
  // f runs down from the top edge. For 0.5, z is 213 and V is 171.17 + 420.33 · 0.5 = 381.33, so
  // atlas row 381 is expected. x 64 is the middle of the first 128-unit column.
  for (float f : {0.1f, 0.5f, 0.9f}) {
    const float z = 426 * (1 - f);
    EXPECT_EQ(pixel(64, z), atlas_colour(2, v_top + (v_bottom - v_top) * f)) << f;
  }
  // Guards against a picture of one flat colour, which could satisfy the comparisons above.
  EXPECT_NE(pixel(64, 426 * 0.9f), pixel(64, 426 * 0.1f));  // two bands apart
  // The old-style part: atlas column 3, the bottom band of variant 2.
  EXPECT_EQ(pixel(320, 128), atlas_colour(3, 640));
  bb->UnlockRect();
  bb->Release();
}

}  // namespace
}  // namespace citytest
