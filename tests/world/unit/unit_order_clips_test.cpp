// Every clip the person order-name table names is found in the PERSON set
// of the built demo data, as a unit's actor looks its orders' clips up.
#include <gtest/gtest.h>
#include <unistd.h>

#include "game/tables/anim_order_names.h"
#include "gfx/texture_fixture.h"
#include "game/tables/animation_res.h"
#include "mesh/anim_def.h"
#include "support/demo_city.h"
#include "support/test_support.h"

namespace {

// The tables' models hold textures: the device is up.
class UnitOrderClips : public textest::DeviceSuite {};

TEST_F(UnitOrderClips, EveryPersonOrderClipResolvesInTheBuiltPersonSet) {
  if (!kvtest::enter_demo_data("unit_order_clips")) GTEST_SKIP() << "no demo data: make data";
  kvtest::load_demo_tables();
  animation_res.init();
  const i16 person = animation_res.search("PERSON");
  ASSERT_GT(person, 0);
  const AnimDef* def = animation_res(person);
  ASSERT_NE(def, nullptr);
  i32 missing = 0;
  for (i32 code = 0; code < anim_order_names::kPersonCount; ++code) {
    const char* name = anim_order_names::kPerson[code];
    if (!*name) continue;
    u16 number = 0, sub = 0;
    def->find_animation(number, sub, name, 0, nullptr);
    EXPECT_NE(number, 0) << name << " (code " << code << ")";
    missing += number == 0;
    if (number) {
      EXPECT_NE(def->get_animation(number, sub), nullptr) << name;
    }
  }
  EXPECT_EQ(missing, 0);
  animation_res.deinit();
  kvtest::release_demo_city();
  ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
}

}  // namespace
