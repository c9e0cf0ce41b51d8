// The particle script compiler: token kinds, the errors of the grammar as
// a table of scripts and messages, and what the properties store.
#include <cstring>

#include "particle_fixture.h"
#include "scene/particle_event.h"
#include "scene/particle_tokenizer.h"

using namespace particletest;

// A leading digit or minus sign makes a number, whatever follows, so "2abc" counts while "+2" and
// ".5" do not. Keywords match in any case. A word starting with COLOR_ or ALPHA_ gets the op mode
// kind even when the mode does not exist; the compiler rejects "COLOR_FOO" later with its own
// message. "LOOP=1" is one word here, since classify does not split its input.
TEST(ParticleTokenizer, ClassifiesByFirstCharacterAndKeyword) {
  const struct {
    const char* text;
    i32 kind;
  } cases[] = {
      {"12", ptok::kNumber},
      {"-3", ptok::kNumber},
      {"2abc", ptok::kNumber},
      {"+2", ptok::kOther},
      {".5", ptok::kOther},
      {"Quux", ptok::kOther},
      {"/", ptok::kOther},
      {":", ptok::kOther},
      {"=", ptok::kEquals},
      {",", ptok::kComma},
      {"(", ptok::kOpen},
      {")", ptok::kClose},
      {"{", ptok::kOpenBrace},
      {"}", ptok::kCloseBrace},
      {"\"a\"", ptok::kString},
      {"particleSystem", ptok::kParticleSystem},
      {"FADE", ptok::kFade},
      {"so", ptok::kSo},
      {"Color_Foo", ptok::kColorOpMode},
      {"alpha_x", ptok::kAlphaOpMode},
      {"POSITION", ptok::kSystemVector},
      {"Rotation_Speed", ptok::kNumberProperty},
      {"offset", ptok::kVectorProperty},
      {"ColorOp", ptok::kColorOp},
      {"ALPHAOP", ptok::kAlphaOp},
      {"VelocityZ", ptok::kTimedNumber},
      {"velocity", ptok::kTimedVector},
      {"color", ptok::kTimedColor},
      {"COLORRED", ptok::kTimedNumber},
      {"LOOP=1", ptok::kOther},
      {"Zebra", ptok::kOther},
      {"at", ptok::kAt},
      {"XYZ", ptok::kXyz},
  };
  for (const auto& c : cases) EXPECT_EQ(ParticleTokenizer::classify(c.text), c.kind) << c.text;
}

TEST(ParticleTokenizer, KeepsLinesAndDropsEmptyTokens) {
  particle_tokenizer.reset();
  particle_tokenizer.tokenize("ParticleSystem \"x\" // note\n1.00\n{ }");
  ASSERT_EQ(particle_tokenizer.count(), 5);
  EXPECT_STREQ(particle_tokenizer.at(2)->text, "\"x\"");
  EXPECT_EQ(particle_tokenizer.at(3)->line, 2u);
  // An empty text is dropped without an error, so the count stays at 5.
  particle_tokenizer.add_token("", 9);
  EXPECT_EQ(particle_tokenizer.count(), 5);
}

namespace {

struct ErrorCase {
  const char* script;
  const char* message;
};

std::string seq(const char* body) { return one_sequence(body); }

}  // namespace

// Each row pairs a script with the exact message it must give. The rows run roughly in the order
// of the grammar: header, system block, sequence block, time specifiers, then numbers, vectors,
// colours and op modes. When a message or the order of the compiler's checks changes, the matching
// rows must change too.
TEST(ParticleCompiler, ReportsEachSyntaxErrorWithItsMessage) {
  // Rows built with seq have a valid header and an enclosing sequence, so the message comes from
  // the body alone. Rows written out in full test the parts that seq supplies. Texture and Model
  // share one message for a missing file name.
  const std::string cases[][2] = {
      {"ParticleSystem", "This script is too small to be valid."},
      {"\"x\" ParticleSystem 1.00 { }", "First word must be ParticleSystem."},
      {"ParticleSystem x 1.00 { }", "Must name particle system."},
      {"ParticleSystem \"x\" { }", "Must have version number."},
      {"ParticleSystem \"x\" 1.0 { }", "Version number mismatched.  The program currently supports version 1.00."},
      {"ParticleSystem \"x\" 1.00 ( }", "Missing opening brace for ParticleSystem block."},
      {"ParticleSystem \"x\" 1.00 {", "Unexpected end-of-file."},
      {"ParticleSystem \"x\" 1.00 { EventSequence \" s \" { }", "Unexpected end-of-file."},
      {"ParticleSystem \"x\" 1.00 { Quux }", "Unexpected \"Quux\" in Particle System Block!"},
      {"ParticleSystem \"x\" 1.00 { Position XYZ(0, 0, 0) }", "Expected equals sign!"},
      {"ParticleSystem \"x\" 1.00 { Lifetime = 3 }", "Unknown particle system property!"},
      {"ParticleSystem \"x\" 1.00 { EventSequence \" s \" { } Position = XYZ(0, 0, 0) }",
       "Cannot specify any particle system properties after specifying sequences."},
      {"ParticleSystem \"x\" 1.00 { EventSequence s { } }", "Must name particle sequence block!"},
      {"ParticleSystem \"x\" 1.00 { EventSequence \" s \" ( } }",
       "Expected opening brace for particle sequence block!"},
      {seq("LOOP=1"), "Unexpected \"LOOP=1\" in Sequence Block!"},
      {seq("Initial Size = 1 Lifetime = 3"), "Cannot specify any sequence properties after specifying events."},
      {seq("Fade So Initial Size = 1"), "Cannot use \"fade so\" modifier on \"initial\" times."},
      {seq("Fade So At 1 EventTimer = 0"), "Fading is not supported on this event."},
      {seq("Fade At 1 Size = 2"), "Expecting \"so\" after \"fade\"."},
      {seq("Size = 2"), "Unexpected \"Size\" in Sequence Block!"},
      {seq("So"), "Unexpected \"So\" in Sequence Block!"},
      {seq("At 1 Lifetime = 2"), "Expecting particle property after time specifier!"},
      {seq("At 1 Size 2"), "Expecting = after Size."},
      {seq("At 1 Color RGBA(1, 2, 3, 4)"), "Expecting = after Color."},
      {seq("At 1 EventTimer 0"), "Expecting = after EventTimer."},
      {seq("At 1 Velocity XYZ(1, 2, 3)"), "Expecting = after Velocity."},
      {seq("Initial ColorAlpha 3"), "Expecting = after ColorAlpha."},
      {seq("Fade So Quux"), "Expected time specifier: \"[fade so] at\", \"initial\", or \"[fade so] final\""},
      {seq("Texture = puff"), "Expected filename after texture sequence property."},
      {seq("Model = 3"), "Expected filename after texture sequence property."},
      {seq("SourceBlending = 2"), "Unknown sequence numeric property!"},
      {seq("Lifetime = +2"), "Expecting either Random(...) or a number value."},
      {seq("Lifetime = .5"), "Expecting either Random(...) or a number value."},
      {seq("Lifetime = Random 1, 2)"), "Expecting opening paren after Random keyword."},
      {seq("Lifetime = Random(x, 2)"), "Expecting first number within Random(...)."},
      {seq("Lifetime = Random(1 2)"), "Expecting comma within Random(...)."},
      {seq("Lifetime = Random(1, )"), "Expecting second number within Random(...)."},
      {seq("Lifetime = Random(1, 2, 3)"), "Missing close paren on Random(...)."},
      {seq("Offset = 3"), "Expecting XYZ(...)!"},
      {seq("Offset = XYZ 1, 2, 3)"), "Expecting ( after XYZ!"},
      {seq("Offset = XYZ(1, 2 3)"), "Vector components must be seperated by a comma."},
      {seq("Offset = XYZ(1, 2, 3, 4)"), "Expecting ) to close vector."},
      {seq("At 1 Color = XYZ(1, 2, 3)"), "Expecting RGBA(...)!"},
      {seq("At 1 Color = RGBA 1, 2, 3, 4)"), "Expecting ( after RGBA!"},
      {seq("At 1 Color = RGBA(1, 2, 3 4)"), "Color components must be seperated by a comma."},
      {seq("ColorOp = TEXTURE"), "Expecting color op mode (COLOR_MODULATE, COLOR_VERTEX or COLOR_TEXTURE)."},
      {seq("ColorOp = COLOR_FOO"), "Invalid color op mode!"},
      {seq("AlphaOp = ALPHA"), "Expecting alpha op mode (ALPHA_MODULATE, ALPHA_VERTEX or ALPHA_TEXTURE)."},
      {seq("AlphaOp = ALPHA_FOO"), "Invalid alpha op mode!"},
  };
  for (const auto& c : cases) {
    // A new emitter for each row keeps a result from leaning on the row before it. The message is
    // read through the class, not through the emitter, so it must be checked before another
    // compile replaces it.
    ParticleEmitter e;
    e.init();
    EXPECT_FALSE(e.compile(c[0].c_str())) << c[0];
    EXPECT_STREQ(ParticleEmitter::message(), c[1].c_str()) << c[0];
    // Many rows fail after their sequence has been opened, and even then no half-built sequence
    // may remain.
    EXPECT_EQ(e.sequence_count(), 0) << c[0];
  }
}

// An empty system block is valid: the message reports zero errors, and a script that sets no
// Position leaves it at the origin. The system name loses only its quotes, unlike sequence names,
// which are cut further.
TEST(ParticleCompiler, SmallestScriptHasNoSequences) {
  ParticleEmitter e;
  ASSERT_TRUE(e.compile("ParticleSystem \"Plain name\" 1.00 { }"));
  EXPECT_STREQ(ParticleEmitter::message(), "0 error(s), you're good to go!");
  EXPECT_EQ(e.sequence_count(), 0);
  EXPECT_STREQ(e.name, "Plain name");
  EXPECT_EQ(e.position.x, 0);
  EXPECT_EQ(e.position.y, 0);
  EXPECT_EQ(e.position.z, 0);
  // Tokens after the system block are ignored.
  EXPECT_TRUE(e.compile("ParticleSystem \"x\" 1.00 { } trailing words"));
}

// One script sets nearly every property, in mixed case, and the checks below pin how each value is
// converted. A Random(...) is stored in different ways: some properties keep both bounds, others
// keep just one of them.
TEST(ParticleCompiler, PropertiesStoreWhatTheScriptSays) {
  auto e = compiled(
      "particlesystem \"Sys\" 1.00 {\n"
      "  POSITION = XYZ(1, Random(2, 2), 3)\n"
      "  SourceBlending = 5.9\n"
      "  DestBlending = Random(6, 9)\n"
      "  EventSequence \" first \" {\n"
      "    FINAL Size = 1\n"
      "  }\n"
      "  EventSequence \"  second  \" {\n"
      "    Texture = \" nothing.TGA \"\n"
      "    Model = \" box.SMO \"\n"
      "    Lifetime = Random(5, 1)\n"
      "    lifetime = Random(2, 4)\n"
      "    EmitRate = 2abc\n"
      "    NumParticles = Random(10, 20)\n"
      "    Loop = Random(1, 2)\n"
      "    TimeDelay = 0.5\n"
      "    FollowCamera = 3.7\n"
      "    SelfRotation = 1\n"
      "    SelfRotSpeed = Random(0.5, 1.5)\n"
      "    Has_Rotation = 1\n"
      "    Rotation_Speed = 2\n"
      "    IsSmo = 1\n"
      "    RChange = 1\n"
      "    TextureNumber = 4\n"
      "    TexturePeriod = 0.25\n"
      "    Orir = 45\n"
      "    SpawnDir = XYZ(Random(-1, 1), 2, 3)\n"
      "    EmitRadius = XYZ(4, 5, 6)\n"
      "    Gravity = XYZ(0, 0, -9)\n"
      "    Orientation = XYZ(Random(7, 8), 0, 1)\n"
      "    SelfRotAxis = XYZ(0, 1, 0)\n"
      "    Rotation_Center = XYZ(1, 1, 1)\n"
      "    Rotation_Axis = XYZ(0, 0, 1)\n"
      "    Offset = XYZ(0, 0, 2)\n"
      "    ColorOp = color_texture\n"
      "    AlphaOp = Alpha_Vertex\n"
      "    Initial Color = RGBA(255.9, 300, -1, 0)\n"
      "    Final Size = 2\n"
      "  }\n"
      "}\n");
  EXPECT_STREQ(e->name, "Sys");
  EXPECT_EQ(e->position.x, 1);
  EXPECT_EQ(e->position.y, 2);
  EXPECT_EQ(e->position.z, 3);
  // Blend values are cut to whole numbers, 5.9 to 5, and a random one stores its first bound, here
  // 6 of Random(6, 9).
  EXPECT_EQ(e->source_blend, 5);
  EXPECT_EQ(e->dest_blend, 6);
  ASSERT_EQ(e->sequence_count(), 2);
  // FINAL before any LIFETIME is time 0.
  EXPECT_EQ(e->sequence(1)->event(1)->chosen_time, 0);
  EXPECT_STREQ(e->sequence(1)->name, "first");
  const ParticleSequence& s = *e->sequence(2);
  // Besides the quotes, one more character goes from each end of a sequence name. With two spaces
  // on each side, one space on each side is left; with one, as in " first ", none is. Texture and
  // model names are cut the same way, which is why the scripts pad them with spaces.
  EXPECT_STREQ(s.name, " second ");
  EXPECT_STREQ(s.texture_name, "nothing.TGA");
  // The name is kept although no texture is attached to the sequence.
  EXPECT_EQ(s.texture, nullptr);
  EXPECT_STREQ(s.model_name, "box.SMO");
  // Lifetime is written twice in the script, and the later Random(2, 4) replaces Random(5, 1) as a
  // whole.
  EXPECT_EQ(s.life.lo, 2);
  EXPECT_EQ(s.life.hi, 4);
  // The token "2abc" passes as a number, and its leading digits give the value 2.
  EXPECT_EQ(s.emit_rate.lo, 2);
  // The particle limit takes the second bound, 20 of Random(10, 20), where the blend values take
  // the first.
  EXPECT_EQ(s.max_particles, 20);
  EXPECT_EQ(s.limited, 1);
  // TimeDelay is written in seconds and stored in milliseconds, so 0.5 becomes 500.
  EXPECT_FLOAT_EQ(s.start_delay, 500);
  EXPECT_EQ(s.facing, 3);
  EXPECT_EQ(s.spin_on, 1);
  EXPECT_FLOAT_EQ(s.spin_speed.hi, 1.5f);
  EXPECT_EQ(s.orbit_on, 1);
  EXPECT_EQ(s.orbit_speed.lo, 2);
  EXPECT_EQ(s.model_particles, 1);
  EXPECT_EQ(s.random_frames, 1);
  EXPECT_EQ(s.frame_count, 4);
  EXPECT_FLOAT_EQ(s.frame_period, 0.25f);
  EXPECT_EQ(s.extra_roll, 45);
  // Random(-1, 1) in one component spreads over min.x and max.x. A fixed component stands in both
  // ends, so the radius can be read from max and the gravity from min.
  EXPECT_EQ(s.spawn_velocity.min.x, -1);
  EXPECT_EQ(s.spawn_velocity.max.x, 1);
  EXPECT_EQ(s.spawn_radius.max.z, 6);
  EXPECT_EQ(s.gravity.min.z, -9);
  // Orientation is a single vector without a range, so Random(7, 8) leaves its first bound, 7.
  EXPECT_EQ(s.orientation.x, 7);
  EXPECT_EQ(s.spin_axis.y, 1);
  EXPECT_EQ(s.orbit_centre.z, 1);
  EXPECT_EQ(s.orbit_axis.z, 1);
  EXPECT_EQ(s.offset.z, 2);
  EXPECT_EQ(s.colour_op, 2u);
  EXPECT_EQ(s.alpha_op, 16u);
  ASSERT_EQ(s.event_count(), 2);
  // The cast is unchecked and holds because the Initial colour, at time 0, comes before the Final
  // size at time 4. The count is asserted first so that event 1 surely exists.
  const auto* colour = static_cast<const ColorEvent*>(s.event(1));
  // The fraction is dropped before the low byte is taken: 255.9 gives 255, and -1 wraps to 255 in
  // the blue channel.
  EXPECT_EQ(colour->value.first.r, 255);
  EXPECT_EQ(colour->value.first.g, 44);  // 300 keeps its low byte
  EXPECT_EQ(colour->value.first.b, 255);
  // FINAL takes the upper bound of the life written so far.
  EXPECT_EQ(s.event(2)->chosen_time, 4);
}

TEST(ParticleCompiler, RandomKeepsWrittenOrderAndNamesAreCut) {
  const std::string long_name(80, 'n');
  auto e = compiled("ParticleSystem \"" + long_name + "\" 1.00 { EventSequence \"ab\" { Lifetime = Random(5, 1)\n" +
                    "Texture = \" " + long_name + " \"\nModel = \"ab\" } }");
  // The 80 letters are cut to 32 for the system name, while texture names keep up to 64.
  EXPECT_EQ(std::strlen(e->name), 32u);
  const ParticleSequence& s = *e->sequence(1);
  // The bounds are not sorted, so lo can be greater than hi, and code that uses the range must
  // cope with that.
  EXPECT_EQ(s.life.lo, 5);
  EXPECT_EQ(s.life.hi, 1);
  // Both letters of "ab" fall to the cut at each end, which leaves an empty name. The model name
  // below ends up empty in the same way.
  EXPECT_STREQ(s.name, "");
  EXPECT_EQ(std::strlen(s.texture_name), 64u);
  EXPECT_STREQ(s.model_name, "");
}

TEST(ParticleCompiler, FailedCompileKeepsNoSequencesAndRecompileReplacesThem) {
  auto e = compiled(one_sequence("At 1 Size = 1"));
  ASSERT_EQ(e->sequence_count(), 1);
  // Lifetime after an event is an error, found once the new sequence already holds one. The
  // sequence from the earlier successful compile is gone too, so a failure does not fall back to
  // the old script.
  EXPECT_FALSE(e->compile(one_sequence("At 1 Size = 1 Lifetime = 2").c_str()));
  EXPECT_EQ(e->sequence_count(), 0);
  // The same emitter compiles again without another init, and the count of 1 shows that sequences
  // are replaced, not added.
  EXPECT_TRUE(e->compile(one_sequence("Initial Size = 1").c_str()));
  EXPECT_EQ(e->sequence_count(), 1);
}
