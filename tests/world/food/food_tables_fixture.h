#pragma once
// What the recipe tests share: the demo catalogue (ingredients, suppliers,
// recipes) loaded, and the company's recipes and their ingredient
// instances emptied afterwards.
#include "game/table_fixture.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "world/food/ingredient_array.h"
#include "world/food/recipe_array.h"

namespace foodtest {

class CatalogueTest : public tabletest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    write_set();
    ingred_res.init();
    supplier_res.init();
    recipe_res.init();
  }
  void TearDown() override {
    recipe_array.deinit();
    ingredient_array.deinit();
    recipe_res.deinit();
    supplier_res.deinit();
    ingred_res.deinit();
    TablesTest::TearDown();
  }
};

}  // namespace foodtest
