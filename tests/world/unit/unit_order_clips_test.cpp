// Every clip the person order-name table names is found in the animation set
// a unit of the built demo data plays from, as a unit's actor looks its
// orders' clips up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/tables/anim_order_names.h"
#include "game/tables/animation_res.h"
#include "game/tables/cust_anim_res.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "game/script_res.h"
#include "gfx/texture_fixture.h"
#include "mesh/anim_def.h"
#include "support/demo_city.h"
#include "support/test_support.h"
#include "world/unit/unit_fixture.h"

namespace {

// The tables' models hold textures: the device is up.
class UnitOrderClips : public textest::DeviceSuite {
 protected:
  bool enter(const char* name) { return entered_ = kvtest::enter_demo_data(name); }
  void TearDown() override {
    if (!entered_) return;
    cust_anim_res.deinit();
    script_res.release();
    animation_res.deinit();
    model_head_body_res.deinit();
    kvtest::release_demo_city();
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  bool entered_ = false;
};

// The person order names (and `also`) that `set` lacks.
std::string missing_person_clips(const AnimDef* set, const std::vector<std::string>& also = {}) {
  std::string missing;
  auto look_up = [&](const char* name, const std::string& what) {
    u16 number = 0, sub = 0;
    set->find_animation(number, sub, name, 0, nullptr);
    if (!number || !set->get_animation(number, sub)) missing += std::string(" ") + name + " (" + what + ")";
  };
  for (i32 code = 0; code < anim_order_names::kPersonCount; ++code)
    if (*anim_order_names::kPerson[code]) look_up(anim_order_names::kPerson[code], std::to_string(code));
  for (const std::string& name : also) look_up(name.c_str(), "custom");
  return missing;
}

TEST_F(UnitOrderClips, EveryPersonOrderClipResolvesInTheBuiltPersonSet) {
  if (!enter("unit_order_clips")) GTEST_SKIP() << "no demo data: make data";
  kvtest::load_demo_tables();
  animation_res.init();
  const i16 person = animation_res.search("PERSON");
  ASSERT_GT(person, 0);
  const AnimDef* def = animation_res(person);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(missing_person_clips(def), "");
}

// Every body and unique model of the demo, and a player's own body of every
// staff kind (whose class gives it the second set), worn by a unit: the set
// the unit chooses holds every order's clip. A missing one leaves the unit
// in its bind pose.
TEST_F(UnitOrderClips, EveryLookAUnitCanWearFindsEveryOrderClipInItsChosenSet) {
  if (!enter("unit_order_look_clips")) GTEST_SKIP() << "no demo data: make data";
  {
    ByteWriter w;
    const char* const codes[] = {"UCHEF", "UCAPTAIN", "USERVER", "UPORTER", "URECEPT", "UCUSTOM"};
    ModelHeadBodyRes::write_header(w, i16(std::size(codes) * 2));
    for (const char* code : codes)
      for (char gender : {'M', 'F'}) {
        HeadBodyRecord r;
        std::strncpy(r.body, "OWN_BODY", sizeof r.body);
        std::strncpy(r.head, "OWN_HEAD", sizeof r.head);
        std::strncpy(r.unit_code, code, sizeof r.unit_code);
        r.gender = gender;
        r.write(w);
      }
    kvtest::write_file("USERDATA/HEADBODY/HEADBODY.RES", w.take());
  }
  // As the game loads them: the sets and the combinations before the models.
  kvtest::load_demo_tables();
  animation_res.deinit();
  animation_res.init();
  model_head_body_res.init();
  model_res.init();
  ASSERT_TRUE(ModelHeadBodyRes::file_exists());
  // The custom animations' clips (eating, serving, performing) play on the
  // unit's own set too.
  script_res.init();
  cust_anim_res.init();
  std::vector<std::string> custom;
  for (i32 i = 1; i <= cust_anim_res.arg_count(); ++i) {
    const CustAnimArg& a = *cust_anim_res.get_arg(i);
    if (const CustAnimName* n = a.sequence_data() ? a.sequence_data() : a.stop_data()) custom.push_back(n->name);
  }
  EXPECT_GT(custom.size(), 3u);
  ASSERT_GT(model_head_body_res.count(), 0);
  RecordingUnit unit;
  i32 user_bodies = 0;
  struct Look {
    std::string what;
    UnitLook look;
  };
  std::vector<Look> looks;
  for (i32 i = 1; i <= model_res.body_count(); ++i) {
    const ModelBodyInfo& b = *model_res.get_body(i);
    UnitLook look;
    look.model_class = u16(b.model_class);
    look.model = u16(i);
    user_bodies += b.source == kUserModel;
    looks.push_back({std::string(b.source == kUserModel ? "own body " : "body ") + b.name + " of class " +
                         model_res.get_model_class(b.model_class)->name,
                     look});
  }
  for (i32 i = 1; i <= model_res.unique_count(); ++i) {
    const ModelUniqueInfo& u = *model_res.get_unique(i);
    UnitLook look;
    look.model_class = u16(u.model_class);
    look.unique_model = u16(i);
    looks.push_back({std::string("unique ") + u.name, look});
  }
  EXPECT_GT(user_bodies, 0);
  for (const Look& l : looks) {
    unit.f.look = l.look;
    unit.choose_anim_set();
    ASSERT_NE(unit.anim_set, nullptr) << l.what;
    EXPECT_EQ(missing_person_clips(unit.anim_set, custom), "") << l.what;
  }
}

}  // namespace
