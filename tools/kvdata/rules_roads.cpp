// Content rule for the demo road kit: RESOURCE/ROADLANE.RES.roadkit lists
// the road models; it becomes the lane file RESOURCE/ROADLANE.RES and the
// models ITEM/OBJECT/ROAD/<NAME>.SMO. A fault names the source line and
// writes nothing.
#include <filesystem>

#include "lib/content_build.h"
#include "lib/road_kit.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoadKitSuffix = ".roadkit";

}  // namespace

void register_road_rules() {
  kvtools::register_rule({"road kit",
                          [](const fs::path& p) {
                            return fs::is_regular_file(p) &&
                                   kvtools::ends_with_nocase(p.filename().string(), kRoadKitSuffix);
                          },
                          [](const fs::path& src, const fs::path& out) {
                            const std::vector<kvtools::RoadKitPiece> pieces = kvtools::read_road_kit(src);
                            const kvtools::Bytes lanes = kvtools::make_road_lane_res(pieces);
                            std::vector<kvtools::Bytes> models;
                            for (const kvtools::RoadKitPiece& piece : pieces)
                              models.push_back(kvtools::make_road_kit_model(piece));
                            kvtools::write_binary_file(out / kvtools::name_without_suffix(src, kRoadKitSuffix), lanes);
                            const fs::path model_dir = out.parent_path() / "ITEM" / "OBJECT" / "ROAD";
                            fs::create_directories(model_dir);
                            for (size_t i = 0; i < pieces.size(); ++i)
                              kvtools::write_binary_file(model_dir / (pieces[i].name + ".SMO"), models[i]);
                          }});
}
