// Texture controls: reading the scripts and the blink test against the
// effect's scroll rates.
#include <cstdio>

#include "core/err.h"
#include "support/recording_seams.h"
#include "gfx/tex_ctrl_res.h"
#include "gfx/tex_effect_res.h"
#include "tex_script_fixture.h"

namespace {

class TexCtrlTest : public texscript::ScriptTest {
 protected:
  void TearDown() override {
    tex_ctrl_res.deinit();
    // The effects pointer aims at an array owned by a test, so the global is emptied here and the
    // next test cannot look effects up in it.
    tex_effect_res.effects = nullptr;
    tex_effect_res.count = 0;
    ScriptTest::TearDown();
  }
};

}  // namespace

TEST_F(TexCtrlTest, ScriptsAndLookup) {
  // The records cover two layouts, one field per line and one line with colons, equals signs and
  // commas. The third gives only a name, so its period must read as 0. Numbers start at 1, which
  // makes 0 the "not found" answer of find.
  write_archive("textctrl.res",
                {"Name Blink_Fast\nPeriod 1000\nPhase 250\n",
                 "Name: a_control_with_a_name_over_32_chars, Period=3000, Phase=-500\n", "Name lonely\n"});
  tex_ctrl_res.init();
  ASSERT_EQ(tex_ctrl_res.count, 3);
  const TexCtrl* a = tex_ctrl_res.get(1);
  EXPECT_EQ(a->id, 1);
  EXPECT_STREQ(a->name, "Blink_Fast");
  EXPECT_EQ(a->period, 1000);
  EXPECT_EQ(a->phase, 250);
  const TexCtrl* b = tex_ctrl_res.get(2);
  // The name has 35 characters and 32 are kept; comparing as a std::string also proves that the
  // terminator follows directly.
  EXPECT_EQ(std::string(b->name), "a_control_with_a_name_over_32_ch");
  EXPECT_EQ(b->period, 3000);
  EXPECT_EQ(b->phase, -500);
  EXPECT_EQ(tex_ctrl_res.get(3)->period, 0);
  EXPECT_EQ(tex_ctrl_res.get(0), nullptr);
  EXPECT_EQ(tex_ctrl_res.get(4), nullptr);
  EXPECT_EQ(tex_ctrl_res.find("blink_fast"), 1);
  EXPECT_EQ(tex_ctrl_res.find("LONELY"), 3);
  EXPECT_EQ(tex_ctrl_res.find("none"), 0);

  tex_ctrl_res.deinit();
  EXPECT_EQ(tex_ctrl_res.get(1), nullptr);
  EXPECT_EQ(tex_ctrl_res.loaded, 0);
  // With the file gone, a second init has nothing to open and must end in the fatal error.
  std::remove("RESOURCE/textctrl.res");
  EXPECT_FATAL(tex_ctrl_res.init(), "Error opening file");
}

TEST_F(TexCtrlTest, MaterialsBlinkWhileTheirEffectScrolls) {
  static TexEffect effects[3] = {};
  effects[0].u_speed[0][0] = 2;      // Linear U at 2 a second: period 500 ms
  effects[1].v_curve[0][0] = 1;      // Sin V ...
  effects[1].v_params[0][0][1] = 4;  // ... at 4 a second: 250 ms
  effects[1].v_speed[0][0] = 100;    // (not the rate of a Sin curve)
  tex_effect_res.effects = effects;
  tex_effect_res.count = 3;

  TexCtrl c{1, "c", 1000, 0};
  // Effect numbers start at 1, so effect 1 is effects[0]. The clock plus phase is taken modulo the
  // control's period, and the material shows while the remainder is at most the effect's period:
  // for effect 1, 1501 leaves 501, past 500, so it is hidden.
  struct Case {
    i32 effect;
    i32 period, phase;
    u32 time;
    bool visible;
  } cases[] = {
      {1, 1000, 0, 0, true},    {1, 1000, 0, 500, true},  {1, 1000, 0, 501, false},
      {1, 1000, 0, 999, false}, {1, 1000, 0, 1000, true}, {1, 1000, 0, 1501, false},
      {1, 1000, 600, 0, false}, {1, 1000, -600, 0, true},                           // the phase moves the clock
      {2, 1000, 0, 250, true},  {2, 1000, 0, 251, false}, {3, 1000, 0, 700, true},  // neither axis scrolls
      {1, 0, 0, 700, true},     {1, -5, 0, 700, true},                              // no period: nothing to hide
      {4, 1000, 0, 0, false},                                                       // no such effect
  };
  for (const Case& k : cases) {
    c.period = k.period;
    c.phase = k.phase;
    EXPECT_EQ(c.is_visible_at(k.effect, k.time), k.visible)
        << "effect " << k.effect << " period " << k.period << " phase " << k.phase << " at " << k.time;
  }

  // The game clock of the system object.
  static u32 now;
  RecordingGfxShellSeam shell;
  // The lambda captures nothing and can read the clock only because it is static.
  shell.on_game_ms = [] { return now; };
  SeamSwap<GfxShellSeam> swap(gfx_shell_seam, install_gfx_shell_seam, shell);
  c.period = 1000;
  c.phase = 0;
  // 2700 leaves 700, past the effect's 500 ms; 2300 leaves 300, within it.
  now = 2700;
  EXPECT_FALSE(c.is_visible(1));
  now = 2300;
  EXPECT_TRUE(c.is_visible(1));
}
