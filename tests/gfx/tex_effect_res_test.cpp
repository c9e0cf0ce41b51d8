// Texture effect scripts: the two formats, optional items and their order,
// flip-book frames, counts beyond the record, lookup by name.
#include "core/err.h"
#include "gfx/tex_effect_res.h"
#include "tex_script_fixture.h"

namespace {

// The items of a format-1 layer after its combine operations.
std::string plain_layer_tail(const char* texture) {
  // Items stand in the order the reader takes them, and the values leave the layer plain: no
  // frames, no movement, scale 1. "Bump false" has no matrix or luminance items after it; those
  // follow "Bump true" alone, as in FormatOneLayers.
  return std::string("FrameDuration 0\nFrameCount 0\nTexture ") + texture +
         "\nUSpeed 0\nUWrap true\nVSpeed 0\nVWrap true\nBump false\nEnvMap false\n"
         "Projected false\nUOffset 0\nVOffset 0\nUScale 1\nVScale 1\n";
}

// The tests share the global tex_effect_res. Each writes its own texteff.res into a fresh folder,
// loads it with init and checks the records; TearDown empties the resource so that the next test
// starts from nothing.
class TexEffectTest : public texscript::ScriptTest {
 protected:
  void TearDown() override {
    // This also runs after a test that has already called deinit, and after the failed init of the
    // missing archive test, so deinit has to accept an empty resource.
    tex_effect_res.deinit();
    // The base class goes back to the starting folder, so it has to run even though this class
    // overrides TearDown.
    ScriptTest::TearDown();
  }
};

}  // namespace

TEST_F(TexEffectTest, FormatOneLayers) {
  write_archive("texteff.res",
                {"Effect 1.0\nVariants 1\nName Neon_Sign\nVariantKey 7\nLayers 2\nBaseAlpha 200\nVariantParam 1.5\n"
                 // Layer 1: every optional item but ResultArg.
                 "AlphaArg1 texture\nAlphaArg2 diffuse\nAlphaArg3 TFACTOR\nAlphaOp modulate\n"
                 "ColorArg1 complement\nColorArg2 Current\nColorOp lerp\nExtraArg temp\n"
                 "FrameDuration 40\nFrameCount 3\nTexture sign_01\n"
                 "AlphaChangeType Sin^2\nAlphaChangePara1 30\nAlphaChangePara2 4\n"
                 "UShiftType cos\nUShiftPara1 0.5\nUShiftPara2 2\nUShiftPara3 9\nUSpeed 1.5\nUWrap true\n"
                 "VSpeed 0.25\nVWrap True\n"
                 "Bump true\nM00 0.5\nM01 -0.5\nM10 0.25\nM11 1\nLScale 2\nLOffset 0.1\n"
                 "EnvMap true\nProjected no\nUOffset 0.1\nVOffset 0.2\nUScale 3\nVScale 4\n"
                 // Layer 2: its own frame times; a second alpha parameter without the
                 // first ends the list and is read as the U speed item.
                 "AlphaArg1 texture\nAlphaArg2 diffuse\nAlphaOp arg1\nColorArg1 texture\nColorArg2 diffuse\n"
                 "ColorOp bogus\nResultArg temp\nExtraArg current\n"
                 "FrameDuration 100\nFrameCount 3\nTexture flip\n"
                 "LayerSecondsPerFrameCustomBegin 0.5 1 2 End\n"
                 "AlphaChangeType Linear\nAlphaChangePara2 5\nUWrap false\n"
                 "VSpeed 0\nVWrap true\nBump false\nEnvMap false\nProjected true\n"
                 "UOffset 0\nVOffset 0\nUScale 1\nVScale 1\n"});
  tex_effect_res.init();
  ASSERT_EQ(tex_effect_res.count, 1);
  const TexEffect* e = tex_effect_res.get(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, 1);
  EXPECT_STREQ(e->name, "Neon_Sign");
  EXPECT_EQ(e->variant_count, 1);
  EXPECT_EQ(e->variant_key[0], 7);
  EXPECT_EQ(e->layer_count[0], 2);
  EXPECT_EQ(e->base_alpha[0], 200);
  EXPECT_FLOAT_EQ(e->variant_param[0], 1.5f);

  // Arguments and operations are stored as Direct3D 9 values: texture 2, diffuse 0, TFACTOR 3,
  // modulate 4. The script mixes upper and lower case because these names match without regard to
  // case.
  EXPECT_EQ(e->alpha_arg1[0][0], 2u);
  EXPECT_EQ(e->alpha_arg2[0][0], 0u);
  EXPECT_EQ(e->alpha_arg3[0][0], 3u);
  EXPECT_EQ(e->alpha_op[0][0], 4u);
  // 18 is D3DTA_COMPLEMENT (16) plus D3DTA_TEXTURE (2).
  EXPECT_EQ(e->color_arg1[0][0], 18u);  // complement of the texture
  EXPECT_EQ(e->color_arg2[0][0], 1u);
  // The script has no ColorArg3, so the field keeps 0, which is also the value of diffuse; the two
  // cases look alike in the record.
  EXPECT_EQ(e->color_arg3[0][0], 0u);
  EXPECT_EQ(e->color_op[0][0], 26u);
  EXPECT_EQ(e->result_arg[0][0], 1u);  // "current" without the item
  EXPECT_EQ(e->extra_arg[0][0], 5u);
  EXPECT_STREQ(e->texture_name[0][0], "sign_01");
  ASSERT_EQ(e->frame_count[0][0], 3);
  // Without a custom list, the one FrameDuration of 40 is copied to every frame.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(e->frame_times[0][0][i], 40.0f);
  EXPECT_EQ(e->alpha_curve[0][0], 4);
  EXPECT_FLOAT_EQ(e->alpha_params[0][0][1], 4.0f);
  // Parameter N is stored at index N - 1. The script gives two alpha parameters, so the third
  // stays 0.
  EXPECT_FLOAT_EQ(e->alpha_params[0][0][2], 0.0f);
  EXPECT_EQ(e->u_curve[0][0], 2);
  EXPECT_FLOAT_EQ(e->u_params[0][0][2], 9.0f);
  EXPECT_FLOAT_EQ(e->u_speed[0][0], 1.5f);
  EXPECT_EQ(e->u_address[0][0], 1u);
  // The word is "True" here: unlike operation names, the wrap flag is compared with regard to
  // case. 1 is D3DTADDRESS_WRAP and 3 is D3DTADDRESS_CLAMP.
  EXPECT_EQ(e->v_address[0][0], 3u);  // only "true" wraps
  EXPECT_EQ(e->bump[0][0], 1u);
  EXPECT_FLOAT_EQ(e->bump_mat01[0][0], -0.5f);
  EXPECT_FLOAT_EQ(e->bump_loffset[0][0], 0.1f);
  EXPECT_EQ(e->env_map[0][0], 1u);
  EXPECT_EQ(e->projected[0][0], 0u);
  EXPECT_FLOAT_EQ(e->v_offset[0][0], 0.2f);
  EXPECT_FLOAT_EQ(e->v_scale[0][0], 4.0f);

  EXPECT_EQ(e->color_op[0][1], 0u);  // an unknown name
  EXPECT_EQ(e->result_arg[0][1], 5u);
  ASSERT_EQ(e->frame_count[0][1], 3);
  // The custom list 0.5 1 2 replaces the FrameDuration of 100 given before it.
  EXPECT_FLOAT_EQ(e->frame_times[0][1][0], 0.5f);
  EXPECT_FLOAT_EQ(e->frame_times[0][1][2], 2.0f);
  // Linear is curve 0, the same number an unknown curve name gets.
  EXPECT_EQ(e->alpha_curve[0][1], 0);
  for (float p : e->alpha_params[0][1]) EXPECT_EQ(p, 0.0f);
  // The 5 comes from the AlphaChangePara2 line. Layer 2 therefore has no USpeed line of its own,
  // and UWrap follows directly.
  EXPECT_FLOAT_EQ(e->u_speed[0][1], 5.0f);
  EXPECT_EQ(e->u_address[0][1], 3u);
  EXPECT_EQ(e->v_address[0][1], 1u);
  EXPECT_EQ(e->bump[0][1], 0u);
  EXPECT_EQ(e->projected[0][1], 1u);
  EXPECT_FLOAT_EQ(e->u_scale[0][1], 1.0f);
}

TEST_F(TexEffectTest, FormatTwoOtherVersionsAndNames) {
  // Belt lists layer 2 before layer 1, the second script has a version the reader doesn't know,
  // and the third shows that loading carries on after it.
  write_archive(
      "texteff.res",
      {"Effect 2.0\nVariants 1\nName Belt\nVariantKey 3\nLayers 2\n"
       "Layer 2\nTexture top\nUSpeed 0\nUWrap true\nVSpeed 0\nVWrap true\nUOffset 0\nVOffset 0\nUScale 1\nVScale 1\n"
       "Layer 1\nTexture base\nUShiftType Sin\nUShiftPara1 0.1\nUShiftPara2 2\nUSpeed 0\n"
       "UWrap true\nVShiftType Tan\nVSpeed 3\nVWrap false\nUOffset 0.5\nVOffset 0\nUScale 2\nVScale 1\n",
       "Effect 3.0\nVariants 1\nName Future\n",
       "Effect 1.0\nVariants 1\nName apple\nVariantKey 0\nLayers 1\nBaseAlpha 255\nVariantParam 0\n"
       "AlphaArg1 texture\nAlphaArg2 diffuse\nAlphaOp modulate\nColorArg1 texture\nColorArg2 diffuse\n"
       "ColorOp modulate\nExtraArg current\n" +
           plain_layer_tail("a")});
  tex_effect_res.init();
  ASSERT_EQ(tex_effect_res.count, 3);

  const TexEffect* belt = tex_effect_res.get(1);
  EXPECT_EQ(belt->layer_count[0], 2);
  // The number after "Layer" picks the slot, not the position in the script: "Layer 1" comes
  // second but fills index 0.
  EXPECT_STREQ(belt->texture_name[0][0], "base");
  EXPECT_STREQ(belt->texture_name[0][1], "top");
  EXPECT_EQ(belt->u_curve[0][0], 1);
  EXPECT_FLOAT_EQ(belt->u_params[0][0][1], 2.0f);
  // A curve type may come without parameters; VSpeed follows it at once and is still read as 3.
  EXPECT_EQ(belt->v_curve[0][0], 3);
  EXPECT_FLOAT_EQ(belt->v_speed[0][0], 3.0f);
  EXPECT_EQ(belt->v_address[0][0], 3u);
  EXPECT_FLOAT_EQ(belt->u_offset[0][0], 0.5f);
  EXPECT_FLOAT_EQ(belt->u_scale[0][0], 2.0f);
  EXPECT_EQ(belt->result_arg[0][0], 0u);  // format 2 has no combine items
  EXPECT_EQ(belt->base_alpha[0], 0);

  // A script of an unknown version still takes up a record, with its id set and the rest empty.
  // That keeps ids equal to archive positions, so apple is 3 and not 2.
  const TexEffect* future = tex_effect_res.get(2);
  EXPECT_EQ(future->id, 2);
  EXPECT_STREQ(future->name, "");
  EXPECT_EQ(future->variant_count, 0);

  // find_effect ignores case and returns an id counted from 1, which leaves 0 free to mean "not
  // found".
  EXPECT_EQ(tex_effect_res.find_effect("BELT"), 1);
  EXPECT_EQ(tex_effect_res.find_effect("Apple"), 3);
  EXPECT_EQ(tex_effect_res.find_effect("pear"), 0);
  EXPECT_EQ(tex_effect_res.get(4), nullptr);

  // Lookups have to keep working on the emptied resource and answer null or 0. Pointers such as
  // belt are not used past this point.
  tex_effect_res.deinit();
  EXPECT_EQ(tex_effect_res.count, 0);
  EXPECT_EQ(tex_effect_res.loaded, 0);
  EXPECT_EQ(tex_effect_res.get(1), nullptr);
  EXPECT_EQ(tex_effect_res.find_effect("belt"), 0);
}

TEST_F(TexEffectTest, CountsBeyondTheRecordAreReadAndDropped) {
  std::string f2 = "Effect 2.0\nVariants 6\nName a_name_that_is_longer_than_thirty_two_characters\n";
  // Variant 1: six layers, the sixth beyond the record.
  f2 += "VariantKey 1\nLayers 6\n";
  // Writing the layers from 6 down to 1 puts the one without a slot first. Its items must still be
  // consumed, or layers 5 to 1 would be read out of step.
  for (int l = 6; l >= 1; --l)
    f2 += "Layer " + std::to_string(l) + "\nTexture t" + std::to_string(l) +
          "\nUSpeed 0\nUWrap true\nVSpeed 0\nVWrap true\nUOffset 0\nVOffset 0\nUScale 1\nVScale 1\n";
  for (int v = 2; v <= 6; ++v)
    f2 += "VariantKey " + std::to_string(v) + "\nLayers 1\nLayer 1\nTexture v" + std::to_string(v) +
          "\nUSpeed 0\nUWrap true\nVSpeed 0\nVWrap true\nUOffset 0\nVOffset 0\nUScale 1\nVScale 1\n";
  // Format 1: a flip-book longer than the record keeps, then a normal one.
  std::string f1 = "Effect 1.0\nVariants 1\nName frames\nVariantKey 0\nLayers 2\nBaseAlpha 0\nVariantParam 0\n";
  // The item names are shortened to single letters because these items are taken by position and
  // only their values count. AlphaArg3 and ResultArg are optional and left out.
  const char* ops = "A texture\nA diffuse\nA modulate\nC texture\nC diffuse\nC modulate\nX current\n";
  // The huge count must be limited before it sizes or fills anything; the layer after it shows
  // that reading stays in step.
  f1 += std::string(ops) +
        "FrameDuration 5\nFrameCount 2000000000\nTexture many\n"
        "USpeed 0\nUWrap true\nVSpeed 0\nVWrap true\nBump false\nEnvMap false\nProjected false\n"
        "UOffset 0\nVOffset 0\nUScale 1\nVScale 1\n";
  // A negative count is treated as no frames: the count becomes 0 and no time array is made.
  f1 += std::string(ops) +
        "FrameDuration 5\nFrameCount -3\nTexture after\n"
        "USpeed 0\nUWrap true\nVSpeed 0\nVWrap true\nBump false\nEnvMap false\nProjected false\n"
        "UOffset 0\nVOffset 0\nUScale 1\nVScale 1\n";
  // A custom frame list cut short by the end of the text.
  std::string cut = "Effect 1.0\nVariants 1\nName cut\nVariantKey 0\nLayers 1\nBaseAlpha 0\nVariantParam 0\n" +
                    std::string(ops) + "FrameDuration 30\nFrameCount 4\nTexture t\nLayerSecondsPerFrameCustomBegin 7 8";
  write_archive("texteff.res", {f2, f1, "Effect 1.0\nVariants 2\nName short\n", cut});
  tex_effect_res.init();

  const TexEffect* e = tex_effect_res.get(1);
  // The 48-character name is cut to its first 32. The comparison also needs a terminator right
  // after them, since std::string reads up to the zero.
  EXPECT_EQ(std::string(e->name), "a_name_that_is_longer_than_thirt");
  EXPECT_EQ(e->variant_count, 5);
  EXPECT_EQ(e->layer_count[0], 5);
  EXPECT_STREQ(e->texture_name[0][0], "t1");
  EXPECT_STREQ(e->texture_name[0][4], "t5");
  // Variant index v holds key v + 1, so index 1 has key 2 and texture "v2". The sixth variant is
  // read and dropped.
  for (int v = 1; v < 5; ++v) {
    EXPECT_EQ(e->variant_key[v], v + 1);
    EXPECT_EQ(e->texture_name[v][0], "v" + std::to_string(v + 1));
  }

  const TexEffect* f = tex_effect_res.get(2);
  EXPECT_EQ(f->frame_count[0][0], TexEffectRes::kMaxFrames);
  // The last kept frame is checked to show that the times are filled right up to the limit.
  EXPECT_FLOAT_EQ(f->frame_times[0][0][TexEffectRes::kMaxFrames - 1], 5.0f);
  EXPECT_STREQ(f->texture_name[0][1], "after");
  EXPECT_EQ(f->frame_count[0][1], 0);
  EXPECT_EQ(f->frame_times[0][1], nullptr);

  // A script that stops early leaves the rest at zero.
  const TexEffect* s = tex_effect_res.get(3);
  EXPECT_STREQ(s->name, "short");
  // The script announces two variants but ends after its name, so no layer count was ever read.
  EXPECT_EQ(s->layer_count[0], 0);
  const TexEffect* c = tex_effect_res.get(4);
  ASSERT_EQ(c->frame_count[0][0], 4);
  EXPECT_FLOAT_EQ(c->frame_times[0][0][1], 8.0f);
  // The list supplies 7 and 8 for frames 0 and 1; frames 2 and 3 keep the FrameDuration of 30.
  EXPECT_FLOAT_EQ(c->frame_times[0][0][3], 30.0f);
}

TEST_F(TexEffectTest, NamesOfOperationsAndCurves) {
  EXPECT_EQ(TexEffectRes::op_value("DISABLE"), 1u);
  EXPECT_EQ(TexEffectRes::op_value("modulateinvcolor_addalpha"), 21u);
  EXPECT_EQ(TexEffectRes::op_value("force_dword"), 0x7FFFFFFFu);
  EXPECT_EQ(TexEffectRes::op_value("alphareplicate"), 32u);
  // Argument names share this lookup with operations: specular gives 4, the same number as
  // modulate, and alphareplicate above gives its flag value 32.
  EXPECT_EQ(TexEffectRes::op_value("specular"), 4u);
  // Digits are not parsed as numbers; text that is no known name gives 0.
  EXPECT_EQ(TexEffectRes::op_value("2"), 0u);
  EXPECT_EQ(TexEffectRes::curve_type("1/x^2"), 6);
  EXPECT_EQ(TexEffectRes::curve_type("SIN"), 1);
  // The whole word has to match: "sine" is not taken for "sin" and falls back to 0.
  EXPECT_EQ(TexEffectRes::curve_type("sine"), 0);
}

// The fixture's folder is new and nothing is written to it, so init finds no texteff.res.
TEST_F(TexEffectTest, AMissingArchiveIsFatal) { EXPECT_FATAL(tex_effect_res.init(), "Error opening file"); }
