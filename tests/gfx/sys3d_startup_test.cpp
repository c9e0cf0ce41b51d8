// Device wrapper start-up: levels, vertex processing, multisampling, the
// back-buffer and depth format searches, capability flags, clip planes and
// the dynamic buffers.
#include <cstdio>
#include <memory>

#include "core/screen_mode.h"
#include "gfx/format_tables.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/vertex_shader_builder.h"
#include "sys3d_fixture.h"

using namespace sys3dtest;

namespace {
// Names of the scene hooks that ran, in order. The list lives at file scope and so outlasts a
// single test; a test that reads it has to clear it first.
std::vector<std::string> calls;
}

TEST_F(Sys3DTest, StartUpBuildsTheDeviceAndCallsLaterAreasInOrder) {
  calls.clear();
  // Answers yes for X8R8G8B8 alone, so the hdr_usable check below also depends on the format that
  // start-up passes in.
  scene.on_hdr_supported = [](IDirect3D9*, const D3DCAPS9&, D3DFORMAT f) {
    calls.push_back("hdr");
    return f == D3DFMT_X8R8G8B8;
  };

  // Start-up is taken in two steps here: this call stops at kReady with no device, and start()
  // must then work on a wrapper that already stands at that level.
  EXPECT_EQ(s.init_direct3d(), 1);
  EXPECT_EQ(s.level, Sys3D::kReady);
  start();
  EXPECT_EQ(s.level, Sys3D::kDevice);
  EXPECT_EQ(s.initialised, 1u);
  // A single entry after both steps: the HDR question is asked once, not once per level.
  EXPECT_EQ(calls, (std::vector<std::string>{"hdr"}));
  // The shader owners, made as the device has vertex and pixel shaders.
  ASSERT_NE(s.vertex_shaders, nullptr);
  EXPECT_EQ(&s.vertex_shaders->owner, &s);
  EXPECT_GT(s.hardware_bone_limit, 0);
  ASSERT_NE(s.pixel_shaders, nullptr);
  EXPECT_EQ(s.pixel_shaders->sys, &s);
  EXPECT_EQ(s.hdr_usable, 1);
  // -1 stands for no shader, so the first draw that wants one sees a changed id and binds it.
  EXPECT_EQ(s.applied_vs_id, -1);
  EXPECT_EQ(s.requested_ps_id, -1);
  // Both sides of the request hold the start-up values, which no draw
  // asks for, and the request is dirty.
  EXPECT_EQ(s.dirty, 1u);
  for (const MaterialState* m : {&s.applied, &s.request}) {
    EXPECT_EQ(m->blend_mode, 242u);
    EXPECT_EQ(m->stage_mode, 0x3000002u);
    // Presets run from 0 to 7, so 8 is one past the last. The applied preset takes the same value
    // when a preset entry changes, to have the filters sent again.
    EXPECT_EQ(m->filter_preset, 8u);
    EXPECT_EQ(m->flags, 0xFF000000u);
    EXPECT_EQ(m->vertex_format, 255);
    EXPECT_EQ(m->draw_options, -1);
    EXPECT_EQ(m->specular, -1);
  }
  EXPECT_NE(s.log_current, nullptr);
  EXPECT_NE(s.log_previous, nullptr);
  EXPECT_FLOAT_EQ(shadow_model_limit, 1000.0f);

  // The headless device: shader model 2.0, eight textures, every operation.
  EXPECT_EQ(s.vs_major, 2);
  EXPECT_EQ(s.ps_major, 2);
  EXPECT_EQ(s.use_vertex_shaders, 1u);
  EXPECT_EQ(s.use_hardware_skinning, 1u);
  EXPECT_EQ(s.shader_model_pair, 1);
  EXPECT_EQ(s.pixel_shader_2, 1);
  EXPECT_EQ(s.use_cube_maps, 1u);
  EXPECT_EQ(s.ps20_path, 1);
  EXPECT_EQ(s.rt_g16r16, 1);

  EXPECT_EQ(s.present_params.BackBufferWidth, 640u);
  EXPECT_EQ(s.present_params.SwapEffect, D3DSWAPEFFECT_DISCARD);
  // With the discard effect the length is the back-buffer count plus one, here 2 + 1 = 3. The
  // clear and present counts below follow from it.
  EXPECT_EQ(s.swap_chain_length(), 3u);
  EXPECT_EQ(screen_layout.index, 0);
  EXPECT_EQ(s.depth_format, D3DFMT_D24S8);
  EXPECT_EQ(s.stencil_bits, 8u);
  EXPECT_NE(s.back_buffer, nullptr);
  EXPECT_NE(s.depth_surface, nullptr);
  EXPECT_FLOAT_EQ(s.contrast, 1.0f);
  EXPECT_FLOAT_EQ(s.gamma, 1.0f);
  // Every buffer of the flip chain starts black.
  EXPECT_EQ(dev()->clears, 3u);
  EXPECT_EQ(dev()->presents, 3u);
  EXPECT_EQ(dev()->last_clear_flags, D3DCLEAR_TARGET);
  EXPECT_EQ(dev()->last_clear_color, 0xFF000000u);
  // No material has been applied yet, so these states come from start-up itself.
  EXPECT_EQ(dev()->last_render_state(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
  EXPECT_EQ(dev()->last_render_state(D3DRS_ALPHAREF), 128u);
  EXPECT_EQ(dev()->last_render_state(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATEREQUAL));

  s.deinit();
  // Tear-down has to null the pointers as well as release what they hold, because the second
  // deinit below goes over the same members.
  EXPECT_EQ(s.vertex_shaders, nullptr);
  EXPECT_EQ(s.pixel_shaders, nullptr);
  EXPECT_EQ(s.log_current, nullptr);
  EXPECT_EQ(s.level, Sys3D::kNothing);
  EXPECT_EQ(s.device, nullptr);
  EXPECT_EQ(s.vertex_buffers[0], nullptr);
  s.deinit();  // safe again
}

TEST_F(Sys3DTest, DynamicBuffersFollowTheVertexFormats) {
  start();
  for (i8 f = 0; f < kVertexFormatCount; ++f) {
    ASSERT_NE(s.vertex_buffers[f], nullptr);
    D3DVERTEXBUFFER_DESC d;
    ASSERT_EQ(s.vertex_buffers[f]->GetDesc(&d), D3D_OK);
    // Room for 12288 vertices whatever the format: a stride of 32 bytes, for example, would give
    // 393216 bytes.
    EXPECT_EQ(d.Size, vertex_format_info(f)->stride * 12288) << int(f);
    EXPECT_EQ(d.Pool, D3DPOOL_DEFAULT);
    // Format 5 is made with a zero FVF, which in Direct3D 9 means a buffer not tied to an FVF
    // code.
    EXPECT_EQ(d.FVF, f == 5 ? 0u : vertex_format_info(f)->fvf) << int(f);
    // 0x208 is D3DUSAGE_DYNAMIC (0x200) with D3DUSAGE_WRITEONLY (0x8). Format 6 adds
    // D3DUSAGE_POINTS (0x40), which gives 0x248.
    EXPECT_EQ(d.Usage, f == 6 ? 0x248u : 0x208u) << int(f);
  }
  D3DINDEXBUFFER_DESC id;
  ASSERT_EQ(s.index_buffer->GetDesc(&id), D3D_OK);
  // At two bytes an index this holds 16384 indices.
  EXPECT_EQ(id.Size, 32768u);
  EXPECT_EQ(id.Format, D3DFMT_INDEX16);
  // 127 lies above every index the loop reaches, so it cannot be mistaken for a format already in
  // use.
  EXPECT_EQ(s.last_vertex_format, 127u);
}

// The software file wins over the mixed one when both exist, and a card without hardware transform
// ends up with software processing even with no file at all.
TEST_F(Sys3DTest, VertexProcessingFollowsFlagFilesAndHardware) {
  struct Case {
    bool mixed, soft, hw_tnl;
    DWORD behavior;
  } cases[] = {
      {false, false, true, D3DCREATE_HARDWARE_VERTEXPROCESSING},
      {true, false, true, D3DCREATE_MIXED_VERTEXPROCESSING},
      {false, true, true, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
      {true, true, true, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
      {false, false, false, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
  };
  for (const Case& c : cases) {
    // Declared inside the loop body so that the flag files last through start() and deinit() of
    // this case and do not leak into the next one.
    std::unique_ptr<FlagFile> mixed, soft;
    if (c.mixed) mixed = std::make_unique<FlagFile>("MIXEDVP.SYS");
    if (c.soft) soft = std::make_unique<FlagFile>("SOFTVP.SYS");
    fake->edit_adapter_caps = [&](D3DCAPS9& caps) {
      if (!c.hw_tnl) caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    };
    start();
    EXPECT_EQ(fake->last_behavior, c.behavior) << c.mixed << c.soft << c.hw_tnl;
    bool software = c.behavior == D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Software processing adds D3DUSAGE_SOFTWAREPROCESSING (0x10) to the usual usage: 0x208 + 0x10
    // = 0x218.
    EXPECT_EQ(s.vertex_buffer_usage, software ? 0x218u : 0x208u);
    // Shaders and skinning need hardware or mixed processing.
    EXPECT_EQ(s.use_vertex_shaders, software ? 0u : 1u);
    s.deinit();
  }
  // The hook captured the loop's case by reference, so it must not outlive the loop.
  fake->edit_adapter_caps = nullptr;
}

TEST_F(Sys3DTest, SoftBoneFlagFileTurnsHardwareSkinningOff) {
  FlagFile softbone("SOFTBONE.SYS");
  start();
  EXPECT_EQ(s.use_hardware_skinning, 0u);
  EXPECT_EQ(s.use_vertex_shaders, 1u);
}

TEST_F(Sys3DTest, AdapterDescriptionOfOneWeakCardDisablesVertexShaders) {
  struct Case {
    const char* description;
    u32 shaders;
  } cases[] = {
      {"GeForce4 MX 440 with AGP8X", 0}, {"GeForce4 Ti 4200", 1}, {"GeForce4 440 Go", 1},  // no "mx"
  };
  for (const Case& c : cases) {
    fake->description = c.description;
    start();
    EXPECT_EQ(s.use_vertex_shaders, c.shaders) << c.description;
    EXPECT_EQ(s.use_dot3_bump, c.shaders) << c.description;
    // Skinning is a switch of its own: it stays on even in the row that loses vertex shaders and
    // bump mapping.
    EXPECT_EQ(s.use_hardware_skinning, 1u) << c.description;
    s.deinit();
  }
}

// Qualities count from 0, so 2 levels allow 0 and 1 and a request for 2 is refused. That happens
// before CreateDevice is ever called.
TEST_F(Sys3DTest, MultisampleQualityAtTheLevelCountFailsStartUp) {
  kvtest::BoxRecorder boxes;
  fake->multisample_levels = 2;
  video_config.multisample = 1;
  video_config.multisample_level = 2;
  EXPECT_EQ(s.init(), 0);
  // One failure gives two boxes: the step that failed names its cause first, then init() reports
  // the driver error.
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "sys3d multisample init error");
  EXPECT_EQ(boxes.calls[1].text, "sys3de init driver error");
  // The refused setting is also wiped from the configuration, so a later start does not ask for it
  // again.
  EXPECT_EQ(video_config.multisample, 0u);
  EXPECT_EQ(video_config.multisample_level, 0);
  EXPECT_EQ(fake->create_calls, 0);
}

TEST_F(Sys3DTest, MultisampleQualityBelowTheLevelsOrWithoutAnswerStarts) {
  // Quality 1 of 2 levels; then a device that gives no answer (0 levels).
  for (DWORD levels : {2u, 0u}) {
    // A count of 0 has to be treated as no answer. Compared like any other count it would refuse
    // quality 1, since 1 >= 0.
    fake->multisample_levels = levels;
    video_config.multisample = 1;
    video_config.multisample_level = 1;
    start();
    EXPECT_EQ(s.ms_type_applied, 1u);
    EXPECT_EQ(s.ms_quality_applied, 1u);
    EXPECT_EQ(fake->last_params.MultiSampleType, D3DMULTISAMPLE_NONMASKABLE);
    EXPECT_EQ(fake->last_params.BackBufferCount, 1u);
    s.deinit();
  }
}

TEST_F(Sys3DTest, BackBufferCountNeverExceedsWhatTheDeviceTakes) {
  fake->multisample_levels = 5;
  video_config.multisample = 1;
  video_config.multisample_level = 4;
  start();
  // Level 1 in the test above gives one back buffer, but level 4 gives 3, the most Direct3D 9
  // accepts. The single create call shows that the limit is applied beforehand and not through the
  // retry.
  EXPECT_EQ(fake->last_params.BackBufferCount, 3u);
  EXPECT_EQ(fake->create_calls, 1);
}

TEST_F(Sys3DTest, CreateDeviceIsRetriedOnceWithTheLoweredBackBufferCount) {
  fake->create_failures = 1;
  // CreateDevice may write a smaller back-buffer count into the parameters as it fails. That
  // changed count is what makes a second try worthwhile.
  fake->lower_back_buffers_to = 1;
  start();
  EXPECT_EQ(fake->create_calls, 2);
  EXPECT_EQ(fake->last_params.BackBufferCount, 1u);
  EXPECT_EQ(s.requested_back_buffers, 1u);
}

TEST_F(Sys3DTest, CreateDeviceFailureWithoutALoweredCountIsReported) {
  kvtest::BoxRecorder boxes;
  fake->create_failures = 2;
  EXPECT_EQ(s.init(), 0);
  // The fake would fail twice, but the count came back unchanged, so there is no second try.
  EXPECT_EQ(fake->create_calls, 1);
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "Create Device fails (D3DERR_NOTAVAILABLE)");
  EXPECT_EQ(s.device, nullptr);
  // The graphics object was made before the device failed, so deinit() still has to release it.
  s.deinit();
  EXPECT_EQ(s.d3d, nullptr);
}

TEST_F(Sys3DTest, ClipPlanesAreCountedWhenTheDeviceDoesNotSay) {
  fake->edit_device_caps = [](D3DCAPS9& caps) { caps.MaxUserClipPlanes = 0; };
  fake->clip_planes_taken = 3;
  start();
  EXPECT_EQ(s.clip_planes, 3);
  // Counting tries planes on the device, so the enable mask must end at 0 or a plane would stay on
  // for the first draw.
  EXPECT_EQ(dev()->last_render_state(D3DRS_CLIPPLANEENABLE), 0u);

  s.deinit();
  fake->edit_device_caps = nullptr;
  start();
  EXPECT_EQ(s.clip_planes, 6);
  EXPECT_EQ(dev()->last_render_state(D3DRS_CLIPPLANEENABLE), 0xDEADBEEFu);  // no probe
}

TEST_F(Sys3DTest, MissingGraphicsObjectFailsWithItsMessage) {
  kvtest::BoxRecorder boxes;
  d3d_seam.on_create_direct3d = [](UINT) -> IDirect3D9* { return nullptr; };
  EXPECT_EQ(s.init_direct3d(), E_FAIL);
  EXPECT_EQ(s.init(), 0);
  // Both calls failed but only one box appeared: init_direct3d() just returns its error, and
  // init() is the one that reports it.
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "sys3d init engine error");
  EXPECT_EQ(s.level, 0);
}

TEST_F(Sys3DTest, NoUsableModeFailsDeviceCreation) {
  kvtest::BoxRecorder boxes;
  fake->modes.clear();
  fake->offer(D3DFMT_X8R8G8B8, {{1152, 864, 60}});  // not a screen mode
  EXPECT_EQ(s.init(), 0);
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "sys3d select display mode error");
  // The graphics object exists, so the level stays at kReady and does not fall back to nothing.
  EXPECT_EQ(s.level, Sys3D::kReady);
}

// ---- format searches (no device needed) ----

class FormatSearchTest : public Sys3DTest {
 protected:
  D3DFORMAT back(D3DFORMAT adapter_format, BOOL windowed = FALSE) {
    return choose_back_buffer_format(fake, D3DDEVTYPE_HAL, 0, adapter_format, windowed);
  }
  D3DFORMAT depth(D3DFORMAT back_format) {
    return choose_depth_format(fake, D3DDEVTYPE_HAL, 0, D3DFMT_X8R8G8B8, back_format);
  }
};

// The steps build on each other: a format removed or mismatched here stays so for the checks that
// follow.
TEST_F(FormatSearchTest, BackBufferCandidatesFollowTheAdapterFormat) {
  fake->back_buffers = {D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                        D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8};
  EXPECT_EQ(back(D3DFMT_R5G6B5), D3DFMT_R5G6B5);
  EXPECT_EQ(back(D3DFMT_X1R5G5B5), D3DFMT_X1R5G5B5);
  // The adapter's own format is on offer too, yet X1R5G5B5 is preferred.
  EXPECT_EQ(back(D3DFMT_A1R5G5B5), D3DFMT_X1R5G5B5);
  EXPECT_EQ(back(D3DFMT_X8R8G8B8), D3DFMT_A8R8G8B8);
  EXPECT_EQ(back(D3DFMT_R8G8B8), D3DFMT_R8G8B8);
  // A candidate without any matching depth format is skipped.
  fake->depth_mismatch[D3DFMT_R5G6B5] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32, D3DFMT_D16};
  EXPECT_EQ(back(D3DFMT_R5G6B5), D3DFMT_X1R5G5B5);
  // A candidate the device cannot render to is skipped.
  fake->back_buffers.erase(D3DFMT_A8R8G8B8);
  EXPECT_EQ(back(D3DFMT_X8R8G8B8), D3DFMT_X8R8G8B8);
  // Only 2-byte formats offered for a 4-byte mode in full screen: none fits.
  fake->back_buffers = {D3DFMT_R5G6B5};
  EXPECT_EQ(back(D3DFMT_X8R8G8B8), D3DFMT_UNKNOWN);
}

TEST_F(FormatSearchTest, WindowedTakesTheDesktopFormatAlone) {
  // The desktop differs from the adapter format passed in, which shows that the argument is
  // ignored in a window.
  fake->desktop.Format = D3DFMT_R5G6B5;
  EXPECT_EQ(back(D3DFMT_X8R8G8B8, TRUE), D3DFMT_R5G6B5);
  fake->back_buffers.erase(D3DFMT_R5G6B5);
  EXPECT_EQ(back(D3DFMT_X8R8G8B8, TRUE), D3DFMT_UNKNOWN);
}

TEST_F(FormatSearchTest, DepthCandidatesInOrder) {
  EXPECT_EQ(depth(D3DFMT_X8R8G8B8), D3DFMT_D24S8);
  fake->depth_mismatch[D3DFMT_X8R8G8B8] = {D3DFMT_D24S8};
  EXPECT_EQ(depth(D3DFMT_X8R8G8B8), D3DFMT_D24X4S4);
  fake->depths = {D3DFMT_D16, D3DFMT_D32};
  // D16 is offered as well, so this places D32 ahead of it.
  EXPECT_EQ(depth(D3DFMT_X8R8G8B8), D3DFMT_D32);
  fake->depths = {D3DFMT_D15S1};
  // D15S1 is not a candidate, so a device offering nothing else gets no depth format.
  EXPECT_EQ(depth(D3DFMT_X8R8G8B8), D3DFMT_UNKNOWN);
}

TEST_F(Sys3DTest, LightSlotsFillGapsBelowTheCountFirst) {
  D3DLIGHT9 light{};
  for (i32 i = 0; i < 8; ++i) {
    ASSERT_EQ(s.alloc_light_slot(), i);
    // A null pointer marks a slot as free, so the caller stores its light here. Setting slot 2
    // back to null below is enough to have it handed out again.
    s.light_slots[i] = &light;
  }
  EXPECT_EQ(s.alloc_light_slot(), -1);
  s.light_slots[2] = nullptr;
  EXPECT_EQ(s.alloc_light_slot(), 2);
}

TEST(Sys3DText, ErrorTextNamesCodesOrGivesTheirDigits) {
  EXPECT_STREQ(Sys3D::error_text(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
  EXPECT_STREQ(Sys3D::error_text(255), "ff");
  EXPECT_STREQ(Sys3D::error_text(HRESULT(0x8000FFFFu)), "8000ffff");
  // One shared buffer: two calls in one message give the same text.
  EXPECT_EQ(Sys3D::error_text(1), Sys3D::error_text(2));
}
