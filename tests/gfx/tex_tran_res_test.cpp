// The texture transform resource: descriptions from the archive and the
// .TTI files, their curves and animations, the lookups, and the errors of a
// bad description.
#include <cstdio>

#include "core/err.h"
#include "gfx/tex_curve.h"
#include "gfx/tex_tran_res.h"
#include "tex_script_fixture.h"

namespace {

class TexTranTest : public texscript::ScriptTest {
 protected:
  void TearDown() override {
    tex_tran_res.deinit();
    ScriptTest::TearDown();
  }
};

const char* const kFan =
    "; A fan: two named animations.\n"
    "[HEADER]\n"
    "Version 1.1\n"
    "[MODEL]\n"
    "Name Fan\n"
    "; the kind word only counts by its first letter\n"
    "Kind static\n"
    "[CURVE]\n"
    "{ CONST 0.5 0.25 }\n"
    "; a comment between items\n"
    "{ CONST2 0 1 400 }\n"
    "{ LINEAR 0 0 1 1000 }\n"
    "{ sin 0 1 1 1000 0 }\n"
    "{ COS 0 1 1 1000 0 }\n"
    "{ COMPOSE 2 4 9 -1 }\n"
    "[/CURVE]\n"
    "[ANIMUV]\n"
    "( anim walk )\n"
    "{ 1 0 2 3 1 0 clamp MIRRORONCE }\n"
    "{ 2 1 -1 5 0 0 odd wrap }\n"
    "( anim run )\n"
    "{ 3 2 4 4 1 1 BORDER wrap }\n"
    "[/ANIMUV]\n";

const char* const kBelt =
    "[HEADER]\nVersion 1.0\n[MODEL]\nName belt\nKind Dynamic\n"
    "[CURVE]\n{ LINEAR 0 0 1 1000 }\n[/CURVE]\n"
    "[ANIMUV]\n{ 1 0 0 7 }\n{ 2 0 0 0 }\n[/ANIMUV]\n";

}  // namespace

TEST_F(TexTranTest, DescriptionsFromTheArchiveAndTheFolders) {
  write_archive("textran.res", {kFan, kBelt});
  kvtest::write_text("RESOURCE/zz.TTI", "[HEADER]\r\nVersion 1.0\r\n[MODEL]\r\nName fan\r\nKind S\r\n");
  kvtest::write_text("RESOURCE/SUB/a.tti", "[MODEL]\r\nName sub\r\nKind X\r\n");
  kvtest::write_text("RESOURCE/notes.txt", "[MODEL]\r\nName notes\r\n");
  tex_tran_res.init();

  // The archive's records, then the folder's files, then its subfolders.
  ASSERT_EQ(tex_tran_res.models.size(), 4);
  TexTranModel* fan = tex_tran_res.model(1);
  EXPECT_STREQ(fan->name, "Fan");
  EXPECT_EQ(fan->kind, 0);
  EXPECT_FLOAT_EQ(fan->version, 1.1f);
  EXPECT_EQ(fan->index, 1u);
  EXPECT_STREQ(tex_tran_res.model(3)->name, "fan");
  EXPECT_STREQ(tex_tran_res.model(4)->name, "sub");
  EXPECT_EQ(tex_tran_res.model(4)->kind, 1);
  EXPECT_EQ(tex_tran_res.model(4)->index, 4u);

  // Curves in file order, with their arguments.
  ASSERT_EQ(fan->curves.size(), 6);
  EXPECT_FLOAT_EQ(fan->curves[0]->value(123), 0.75f);
  EXPECT_EQ(fan->curves[0]->duration, 0u);
  EXPECT_EQ(fan->curves[1]->duration, 400u);
  EXPECT_FLOAT_EQ(fan->curves[2]->value(500), 0.5f);
  EXPECT_NEAR(fan->curves[3]->value(250), 1.0f, 1e-5f);
  EXPECT_NEAR(fan->curves[4]->value(0), 1.0f, 1e-5f);
  auto* compose = dynamic_cast<TexCurveCompose*>(fan->curves[5]);
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->parts.size(), 2);  // 9 and -1 name no earlier curve
  EXPECT_EQ(compose->duration, 2000u);

  // Animations: sorted by sub-name within the model.
  ASSERT_EQ(fan->anim_ids.size(), 2);
  TexAnimUV* walk = fan->get_anim(5, "WALK");
  TexAnimUV* run = fan->get_anim(0, "run");
  ASSERT_NE(walk, nullptr);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(walk->index, 1u);
  EXPECT_EQ(run->index, 2u);
  EXPECT_EQ(tex_tran_res.anim(1), walk);
  EXPECT_STREQ(walk->name, "Fan");
  EXPECT_EQ(walk->kind, 0);
  EXPECT_EQ(fan->get_anim(0, nullptr), nullptr);
  ASSERT_EQ(walk->entries.size(), 2);
  EXPECT_EQ(walk->material[0], 1u);
  EXPECT_EQ(walk->stage[1], 1u);
  const TexTransform* t0 = walk->entries[0];
  EXPECT_EQ(t0->curve_u, fan->curves[2]);
  EXPECT_EQ(t0->curve_v, fan->curves[3]);
  EXPECT_EQ(t0->loop_u, 1);
  EXPECT_EQ(t0->loop_v, 0);
  EXPECT_EQ(t0->address_u, 3u);
  EXPECT_EQ(t0->address_v, 5u);
  const TexTransform* t1 = walk->entries[1];
  EXPECT_EQ(t1->curve_u, nullptr);
  EXPECT_EQ(t1->curve_v, fan->curves[5]);
  EXPECT_EQ(t1->address_u, 1u);  // an unknown word
  EXPECT_EQ(run->entries[0]->address_u, 4u);

  // Version 1.0: an entry right after the section starts an unnamed
  // animation; entries keep the defaults; a curve number past the end gives
  // no curve.
  TexTranModel* belt = tex_tran_res.model(2);
  EXPECT_EQ(belt->kind, 1);
  ASSERT_EQ(belt->anim_ids.size(), 1);
  TexAnimUV* only = belt->get_anim(1, "anything");
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(belt->get_anim(0, nullptr), only);
  EXPECT_EQ(belt->get_anim(2, nullptr), nullptr);
  ASSERT_EQ(only->entries.size(), 2);
  EXPECT_STREQ(only->sub_name, "");
  EXPECT_EQ(only->entries[0]->curve_v, nullptr);
  EXPECT_EQ(only->entries[0]->loop_u, 1);
  EXPECT_EQ(only->entries[0]->address_v, 1u);

  // Lookups by name, without regard to case.
  // Two descriptions of one model are both kept; either may answer.
  TexTranModel* found = tex_tran_res.find_model("FAN", 0);
  EXPECT_TRUE(found == tex_tran_res.model(1) || found == tex_tran_res.model(3));
  EXPECT_EQ(tex_tran_res.find_model("Sub", 0), tex_tran_res.model(4));
  EXPECT_EQ(tex_tran_res.find_model("notes", 0), nullptr);
  EXPECT_EQ(tex_tran_res.find_anim("fan", 0, "Walk"), walk);
  EXPECT_EQ(tex_tran_res.find_anim("BELT", 0, nullptr), only);
  EXPECT_EQ(tex_tran_res.find_anim("belt", 0, "run"), nullptr);

  tex_tran_res.deinit();
  EXPECT_EQ(tex_tran_res.models.size(), 0);
  EXPECT_EQ(tex_tran_res.anims.size(), 0);
  EXPECT_EQ(tex_tran_res.find_model("fan", 0), nullptr);
}

TEST_F(TexTranTest, ExtraFieldsInAVersionOneFileEndTheAnimations) {
  kvtest::write_text("RESOURCE/old.TTI",
                     "[HEADER]\r\nVersion 1.0\r\n[MODEL]\r\nName old\r\nKind S\r\n"
                     "[CURVE]\r\n{ CONST 0 1 }\r\n[/CURVE]\r\n"
                     "[ANIMUV]\r\n( a one )\r\n{ 1 0 0 0 1 1 WRAP WRAP }\r\n{ 2 0 0 0 }\r\n"
                     "( a two )\r\n{ 3 0 0 0 }\r\n[/ANIMUV]\r\n");
  tex_tran_res.init();
  ASSERT_EQ(tex_tran_res.models.size(), 1);
  // "1" closes the first entry; the next "1" starts neither an entry nor an
  // animation, so the list ends there.
  ASSERT_EQ(tex_tran_res.anims.size(), 1);
  EXPECT_EQ(tex_tran_res.anim(1)->entries.size(), 1);
  EXPECT_STREQ(tex_tran_res.anim(1)->sub_name, "one");
}

TEST_F(TexTranTest, BadDescriptionsAreFatal) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[MODEL]\r\nName m\r\nKind S\r\n[CURVE]\r\n{ SQUARE 0 1 }\r\n[/CURVE]\r\n",
       "unknown token in RESOURCE\\bad.TTI"},
      {"[CURVE]\r\n{ CONST 0 1 }\r\n[ANIMUV]\r\n", "syntax error in RESOURCE\\bad.TTI"},
      {"[ANIMUV]\r\n{ 1 0 0 0 }\r\n[END]\r\n", "syntax error in RESOURCE\\bad.TTI"},
  };
  for (const Case& c : cases) {
    kvtest::write_text("RESOURCE/bad.TTI", c.text);
    EXPECT_FATAL(tex_tran_res.init(), c.message);
    tex_tran_res.deinit();
  }
  // Neither the archive nor any description: nothing to load, no error.
  std::remove("RESOURCE/bad.TTI");
  tex_tran_res.init();
  EXPECT_EQ(tex_tran_res.models.size(), 0);
  EXPECT_EQ(tex_tran_res.find_model("m", 0), nullptr);
}
