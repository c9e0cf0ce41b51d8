// Content rules for the light files of the city maps: `NAME.lights` becomes
// the keyframes `NAME.lgt` and their scattering blocks `NAME.sca`;
// `NAME.day.lights` becomes the day schedule text `NAME.DAY`, the record a
// city's scene archive carries.
#include <filesystem>
#include <string>

#include "lib/content_build.h"
#include "lib/light_file_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLights = ".lights";
constexpr const char* kDay = ".day.lights";

bool is_file_with(const fs::path& p, const char* suffix) {
  return fs::is_regular_file(p) && kvtools::ends_with_nocase(p.filename().string(), suffix);
}

}  // namespace

void register_light_rules() {
  kvtools::register_rule({"day schedule", [](const fs::path& p) { return is_file_with(p, kDay); },
                          [](const fs::path& src, const fs::path& out) {
                            const kvtools::DaySource day = kvtools::day_from_source(kvtools::read_text_file(src));
                            kvtools::write_binary_file(out / (kvtools::name_without_suffix(src, kDay) + ".DAY"),
                                                       kvtools::write_day_schedule(day));
                          }});
  kvtools::register_rule(
      {"light keyframes", [](const fs::path& p) { return is_file_with(p, kLights); },
       [](const fs::path& src, const fs::path& out) {
         const std::string name = kvtools::name_without_suffix(src, kLights);
         const kvtools::LightFileSource source = kvtools::lights_from_source(kvtools::read_text_file(src));
         kvtools::write_binary_file(out / (name + ".lgt"), kvtools::write_light_lgt(source, source.special));
         kvtools::write_binary_file(out / (name + ".sca"), kvtools::write_light_sca(source));
       }});
}
