// Content rule: shader sources (*.psh, *.vsh) become the byte code files the
// game loads (*.pso, *.vso); shader include files (*.shi) are read by them
// and not copied.
#include "lib/content_build.h"
#include <stdexcept>

#include "lib/shader_source.h"

namespace fs = std::filesystem;

void register_shader_rules() {
  kvtools::register_rule({"shader",
                          [](const fs::path& src) {
                            std::string n = src.filename().string();
                            // Include files match too, so the builder below tells the kinds apart
                            // by name again.
                            return fs::is_regular_file(src) &&
                                   (kvtools::ends_with_nocase(n, ".psh") || kvtools::ends_with_nocase(n, ".vsh") ||
                                    kvtools::ends_with_nocase(n, ".shi"));
                          },
                          [](const fs::path& src, const fs::path& out) {
                            std::string n = src.filename().string();
                            // An include file ends here with no output and no error, since it is
                            // not compiled on its own.
                            if (kvtools::ends_with_nocase(n, ".shi")) return;
                            std::vector<u8> code =
                                kvtools::compile_shader_source(kvtools::read_text_file(src), n, src.parent_path());
                            bool pixel = kvtools::ends_with_nocase(n, ".psh");
                            // The extension picks the output name, so pixel code from a .vsh file
                            // throws here, before anything is written.
                            if (pixel != kvtools::is_pixel_shader_code(code))
                              throw std::runtime_error("the code's version does not match the file's extension");
                            // Past the checks above, a name that is not .psh is .vsh. stem() drops
                            // only the last extension, so a.b.psh gives a.b.pso.
                            kvtools::write_binary_file(out / (src.stem().string() + (pixel ? ".pso" : ".vso")), code);
                          }});
}
