// Content rules of the city's decor and map item types: NAME.BDM.bdm is a
// readable part list that becomes the building mesh file NAME.BDM; a folder
// NAME.res.maptext/ becomes the ResLx archive NAME.res, one upper-case
// record per file, CR LF. Each text is read back with the game's reader: a
// property text must name a known kind, a type and a model; a kind text
// must give every line a key and a value. NAME.BMR.plan and NAME.FLR.plan
// are storey floor plans that become the bitmap NAME.BMR or the FLIC
// NAME.FLR.
#include <filesystem>

#include "lib/bdm_writer.h"
#include "lib/content_build.h"
#include "lib/map_item_text_writer.h"
#include "lib/scene_map_source.h"
#include "lib/storey_plan.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBdmSuffix = ".bdm";
constexpr const char* kMapTextSuffix = ".maptext";
constexpr const char* kSceneMapSuffix = ".scenemap";
constexpr const char* kPlanSuffix = ".plan";

}  // namespace

void register_city_rules() {
  kvtools::register_rule({"building mesh",
                          [](const fs::path& p) {
                            return fs::is_regular_file(p) &&
                                   kvtools::ends_with_nocase(p.filename().string(), std::string(".BDM") + kBdmSuffix);
                          },
                          [](const fs::path& src, const fs::path& out) {
                            const kvtools::BdmSource bdm = kvtools::parse_bdm_source(kvtools::read_text_file(src));
                            kvtools::write_binary_file(out / kvtools::name_without_suffix(src, kBdmSuffix),
                                                       kvtools::make_bdm(bdm.parts, bdm.version));
                          }});
  kvtools::register_rule({"map item texts",
                          [](const fs::path& p) {
                            return fs::is_directory(p) &&
                                   kvtools::ends_with_nocase(p.filename().string(),
                                                             std::string(".res") + kMapTextSuffix);
                          },
                          [](const fs::path& src, const fs::path& out) {
                            kvtools::write_binary_file(out / kvtools::name_without_suffix(src, kMapTextSuffix),
                                                       kvtools::make_map_text_archive(src));
                          }});
  // NAME.scenemap/ becomes the scene map's archives in NAME/.
  kvtools::register_rule({"scene map",
                          [](const fs::path& p) {
                            return fs::is_directory(p) &&
                                   kvtools::ends_with_nocase(p.filename().string(), kSceneMapSuffix);
                          },
                          [](const fs::path& src, const fs::path& out) {
                            const kvtools::SceneMapSource map = kvtools::read_scene_map_source(src);
                            for (const auto& [file, bytes] : kvtools::make_scene_map_archives(map))
                              kvtools::write_binary_file(out / map.name / file, bytes);
                          }});
  for (const bool animation : {false, true})
    kvtools::register_rule({animation ? "storey plan animation" : "storey plan bitmap",
                            [animation](const fs::path& p) {
                              return fs::is_regular_file(p) &&
                                     kvtools::ends_with_nocase(p.filename().string(),
                                                               std::string(animation ? ".FLR" : ".BMR") + kPlanSuffix);
                            },
                            [animation](const fs::path& src, const fs::path& out) {
                              const kvtools::StoreyPlan plan =
                                  kvtools::parse_storey_plan(kvtools::read_text_file(src), src.string(), animation);
                              kvtools::write_binary_file(
                                  out / kvtools::name_without_suffix(src, kPlanSuffix),
                                  animation ? kvtools::storey_plan_flic(plan) : kvtools::storey_plan_bmp(plan));
                            }});
}
