#include <gtest/gtest.h>

#include <cstring>

#include "game/tables/car_res.h"
#include "game/tables/table_model.h"
#include "gfx/texture.h"
#include "lib/model_source.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "table_fixture.h"

namespace {

using tabletest::TexturedTablesTest;

std::string car_rows(const std::string& csv, const std::vector<std::string>& rows) {
  std::string out = csv.substr(0, csv.find('\n') + 1);
  for (const std::string& r : rows) out += r + ",10" + std::string(27, ',') + "\n";
  return out;
}

const char* stage_name(const Plane& mesh, int material) {
  const Texture* t = mesh.materials[material].textures[0];
  return t ? t->name : "";
}

TEST_F(TexturedTablesTest, DerivedCarTypesShareTheMeshAndSwapOnlyMatchingTextures) {
  put("CAR", car_rows(csv["CAR"],
                      {"CAR1.SMO,,CARBODY1,CARWIN", "CAR2.SMO,CAR1.SMO,CARBODY2,CARWIN", "CAR3.SMO,CAR1.SMO,NOSUCH,",
                       "CAR4.SMO,CAR1.SMO,,OTHERWIN", "CAR5.SMO,,PAINT,GLASS", "CAR6.SMO,CAR5.SMO,CARBODY2,CARWIN"}));
  for (const char* t : {"CARBODY1", "CARBODY2", "CARWIN", "OTHERWIN"}) put_image(std::string("TEXTURE/") + t + ".tga");
  start_textures();
  const auto model = kvtools::build_model_source(gametest::source_dir() / "content/ITEM/OBJECT/CAR/CAR1.SMO.model");
  kvtest::write_file("ITEM/OBJECT/CAR/CAR1.SMO", model);
  kvtest::write_file("ITEM/OBJECT/CAR/CAR5.SMO", model);
  car_res.init();
  ASSERT_EQ(car_res.count(), 6);
  kvtest::BoxRecorder boxes;
  const Plane* parent = table_model::mesh(car_res[1].get_model());
  const Plane* derived = table_model::mesh(car_res[2].get_model());
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(derived, nullptr);
  EXPECT_NE(parent, derived);
  EXPECT_NE(std::strstr(stage_name(*derived, 0), "CARBODY2"), nullptr) << stage_name(*derived, 0);
  EXPECT_NE(std::strstr(stage_name(*derived, 1), "CARWIN"), nullptr) << stage_name(*derived, 1);
  EXPECT_NE(std::strstr(stage_name(*parent, 0), "CARBODY1"), nullptr) << stage_name(*parent, 0);
  EXPECT_EQ(car_res[2].get_model(), car_res[2].get_model());
  EXPECT_TRUE(boxes.calls.empty());
  // A texture that cannot be found: one notice, the parent's texture stays.
  const Plane* missing = table_model::mesh(car_res[3].get_model());
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("Texture NOSUCH not found"), std::string::npos);
  EXPECT_NE(std::strstr(stage_name(*missing, 0), "CARBODY1"), nullptr);
  // Second names on both sides swap the second texture alone.
  const Plane* other = table_model::mesh(car_res[4].get_model());
  EXPECT_NE(std::strstr(stage_name(*other, 0), "CARBODY1"), nullptr);
  EXPECT_NE(std::strstr(stage_name(*other, 1), "OTHERWIN"), nullptr);
  // A parent whose names match none of its stages: its textures stay.
  const Plane* kept = table_model::mesh(car_res[6].get_model());
  EXPECT_NE(std::strstr(stage_name(*kept, 0), "CARBODY1"), nullptr);
  EXPECT_NE(std::strstr(stage_name(*kept, 1), "CARWIN"), nullptr);
  car_res[2].release_model();
  EXPECT_EQ(car_res[2].model, nullptr);
  car_res.deinit();
}

TEST_F(TexturedTablesTest, CarTypesWhoseParentsFormACycleAreFatal) {
  put("CAR", car_rows(csv["CAR"], {"A.SMO,B.SMO,,", "B.SMO,A.SMO,,", "C.SMO,C.SMO,,"}));
  start_textures();
  car_res.init();
  EXPECT_FATAL(car_res[1].get_model(), "CAR row 1 (A.SMO)");
  EXPECT_FATAL(car_res[3].get_model(), "CAR row 3 (C.SMO)");
  car_res.deinit();
}

}  // namespace
