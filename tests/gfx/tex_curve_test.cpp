// Texture transform curves and transforms, and the texture-effect layer curves.
#include "gfx/tex_curve.h"

#include <limits>

#include "gfx/tex_effect_res.h"
#include "sys3d_fixture.h"

using namespace sys3dtest;

TEST(TexCurve, ValuesOfEachKind) {
  TexCurveLinear linear(0, 0, 1, 1000);
  TexCurveConst constant(0.5f, 2, 0);
  TexCurveSin sine(0, 1, 1, 1000, 0);
  TexCurveCos cosine(0, 1, 1, 1000, 0);
  TexCurveLinear flat(1, 3, 9, 0);  // no duration: it stays at its start
  struct Case {
    const TexCurve& curve;
    u32 t;
    float value;
  } cases[] = {
      {linear, 500, 0.5f}, {linear, 1000, 1.0f}, {linear, 7000, 1.0f}, {constant, 0, 2.5f},  {constant, 123456, 2.5f},
      {sine, 0, 0.0f},     {sine, 250, 1.0f},    {cosine, 0, 1.0f},    {cosine, 500, -1.0f}, {flat, 100, 4.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve.value(c.t), c.value, 1e-5f) << c.t;
  EXPECT_EQ(constant.duration, 0u);
  EXPECT_EQ(sine.duration, 1000u);
}

TEST(TexCurve, ComposeRunsItsPartsInTurn) {
  TexCurveCompose empty;
  EXPECT_EQ(empty.value(10), 0.0f);
  TexCurveLinear first(0, 0, 1, 1000);
  TexCurveLinear second(0, 10, 12, 2000);
  TexCurveCompose both;
  both.add(&first);
  both.add(&second);
  EXPECT_EQ(both.duration, 3000u);
  EXPECT_EQ(both.parts.size(), 2);
  EXPECT_FLOAT_EQ(both.value(1000), 1.0f);     // still the first part
  EXPECT_FLOAT_EQ(both.value(1001), 10.001f);  // the second at 1 ms
  EXPECT_FLOAT_EQ(both.value(3000), 12.0f);
  EXPECT_FLOAT_EQ(both.value(9000), 12.0f);  // held at its end
}

TEST_F(Sys3DTest, TransformsWrapEachAxisByItsOwnCurve) {
  start();
  static u32 now;
  shell.on_game_ms = [] { return now; };
  TexCurveLinear u(0, 0, 1, 1000);
  TexCurveLinear v(0, 0, 3, 3000);
  TexTransform t(&u, &v);
  t.address_v = D3DTADDRESS_CLAMP;
  const D3DMATRIX& m = dev()->transforms[D3DTS_TEXTURE0 + 2];

  // The looping U curve restarts every second; the V curve runs its own three.
  now = 2500;
  t.apply(2, 0, s);
  EXPECT_FLOAT_EQ(m._31, 0.5f);
  EXPECT_FLOAT_EQ(m._32, 2.5f);
  EXPECT_EQ(s.stage_states[2].value[StageStateBlock::kAddressV], u32(D3DTADDRESS_CLAMP));
  EXPECT_EQ(s.stage_states[2].value[StageStateBlock::kTransformFlags], u32(D3DTTFF_COUNT2));
  now = 1000;  // at the end, not past it: no wrap
  t.apply(2, 0, s);
  EXPECT_FLOAT_EQ(m._31, 1.0f);

  // Without looping the curve holds its end; the offset is taken off the clock.
  t.loop_u = 0;
  now = 4700;
  t.apply(2, 3000, s);
  EXPECT_FLOAT_EQ(m._31, 1.0f);
  EXPECT_FLOAT_EQ(m._32, 1.7f);

  // A constant curve never wraps.
  TexCurveConst c(0, 0.25f, 0);
  TexTransform still(&c, nullptr);
  still.apply(2, 0, s);
  EXPECT_FLOAT_EQ(m._31, 0.25f);
  EXPECT_FLOAT_EQ(m._32, 0.0f);

  u32 sets = dev()->transform_sets;
  t.apply(8, 0, s);
  t.clear(8, s);
  EXPECT_EQ(dev()->transform_sets, sets);

  t.clear(2, s);
  EXPECT_EQ(s.stage_states[2].value[StageStateBlock::kAddressV], u32(D3DTADDRESS_WRAP));
  EXPECT_EQ(s.stage_states[2].value[StageStateBlock::kTransformFlags], u32(D3DTTFF_DISABLE));
  EXPECT_FLOAT_EQ(m._31, 0.0f);
  EXPECT_FLOAT_EQ(m._11, 1.0f);
}

TEST(TexCurve, PrototypesStandFromProgramStart) {
  const TexCurvePrototypes& p = tex_curve_prototypes;
  for (int i = 0; i < 3; ++i) {
    const u32 period = 1000 * u32(i + 1);
    EXPECT_EQ(p.linear[i].duration, period);
    EXPECT_FLOAT_EQ(p.linear[i].value(period / 2), 0.5f);
    EXPECT_FLOAT_EQ(p.linear[i].value(period * 2), 1.0f);
    EXPECT_EQ(p.sine[i].duration, period);
    EXPECT_NEAR(p.sine[i].value(period / 4), 1.0f, 1e-5f);
  }
  const TexCurve* u_curves[3] = {&p.linear[1], &p.sine[1], &p.sine[2]};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.transforms[i].curve_u, u_curves[i]);
    EXPECT_EQ(p.transforms[i].curve_v, nullptr);
    EXPECT_EQ(p.transforms[i].loop_u, 1);
    EXPECT_EQ(p.transforms[i].address_u, 1u);
  }
}

TEST(TexEffectRes, NumbersAreCheckedAndCurvesEvaluated) {
  TexEffect effects[2] = {};
  TexEffectRes res;
  EXPECT_EQ(res.get(1), nullptr);
  res.effects = effects;
  res.count = 2;
  EXPECT_EQ(res.get(0), nullptr);
  EXPECT_EQ(res.get(2), &effects[1]);
  EXPECT_EQ(res.get(3), nullptr);

  TexEffect& e = effects[0];
  e.u_speed[0][1] = 2;  // Linear at two periods a second
  e.v_curve[0][1] = 4;  // Sin^2: one hump a period
  e.v_params[0][1][0] = 2;
  e.v_params[0][1][1] = 1;
  e.alpha_params[0][1][0] = 2000;  // a rate past 1,000 a second has no period
  // Rates a file may hold: a period past any clock value, a period of -1
  // (with a clock past 2^31 ms), no number, an endless one.
  e.u_speed[0][2] = 1e-30f;
  e.u_speed[0][3] = -1000;
  e.u_speed[0][4] = std::numeric_limits<float>::quiet_NaN();
  e.u_speed[1][0] = std::numeric_limits<float>::infinity();
  struct Case {
    float (*curve)(const TexEffect&, i32, i32, i32);
    i32 t, variant, layer;
    float value;
  } cases[] = {
      {TexEffectRes::u_shift, 750, 0, 1, 0.5f},       {TexEffectRes::u_shift, 0, 0, 1, 0.0f},
      {TexEffectRes::v_shift, 500, 0, 1, 2.0f},       {TexEffectRes::v_shift, 1000, 0, 1, 0.0f},
      {TexEffectRes::alpha_change, 300, 0, 1, 0.0f},  {TexEffectRes::u_shift, 750, 0, 5, 0.0f},  // no such layer
      {TexEffectRes::u_shift, 750, 9, 1, 0.0f},       {TexEffectRes::u_shift, 1000, 0, 2, 0.0f},
      {TexEffectRes::u_shift, INT32_MIN, 0, 3, 0.0f}, {TexEffectRes::u_shift, 1000, 0, 4, 0.0f},
      {TexEffectRes::u_shift, INT32_MAX, 1, 0, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve(e, c.t, c.variant, c.layer), c.value, 1e-5f) << c.t;
}
