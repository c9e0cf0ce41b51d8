// Content rules for the text resources: readable interface text sources
// (*.TXR), the code-page file, the translation table and the dialogue texts
// (SCRIPT/EXTRACTED/*.res), each compiled into the exact bytes their readers
// expect.
#include <filesystem>

#include "lib/code_page_writer.h"
#include "lib/content_build.h"
#include "lib/dialog_text_writer.h"
#include "lib/help_writer.h"
#include "lib/translat_writer.h"
#include "lib/txr_writer.h"

namespace fs = std::filesystem;

namespace {

// Compares the whole file name without regard to case: equal length plus a matching suffix leaves
// no room for a prefix. For CODEPAGE.RES (12 characters), codepage.res matches, while
// MYCODEPAGE.RES has the right ending but 14 characters and fails.
bool is_file_named(const fs::path& p, const char* name) {
  return fs::is_regular_file(p) && p.filename().string().size() == std::char_traits<char>::length(name) &&
         kvtools::ends_with_nocase(p.filename().string(), name);
}

}  // namespace

// Each rule pairs a test on the source path with a builder that reads the whole text, converts it
// in memory and then writes one file. A converter that throws therefore leaves before the write.
// The tests overlap for a CODEPAGE.RES or TRANSLAT.RES lying directly in an EXTRACTED folder,
// which the dialogue test accepts as well; keep that in mind when adding .res rules.
void register_text_rules() {
  kvtools::register_rule({"help texts",
                          [](const fs::path& p) {
                            return fs::is_regular_file(p) && kvtools::ends_with_nocase(p.filename().string(), ".help");
                          },
                          [](const fs::path& src, const fs::path& out) {
                            // The source carries the output's full name in front of the suffix, so
                            // X.RES.help is written as X.RES.
                            kvtools::write_binary_file(
                                out / kvtools::name_without_suffix(src, ".help"),
                                kvtools::write_help(kvtools::parse_help_source(kvtools::read_text_file(src))));
                          }});
  kvtools::register_rule({"interface texts",
                          [](const fs::path& p) {
                            return fs::is_regular_file(p) && kvtools::ends_with_nocase(p.filename().string(), ".TXR");
                          },
                          [](const fs::path& src, const fs::path& out) {
                            // Source and result share one name here, so only the folder tells the
                            // readable text from the compiled file.
                            kvtools::write_binary_file(out / src.filename(),
                                                       kvtools::txr_from_source(kvtools::read_text_file(src)));
                          }});
  kvtools::register_rule({"credits script",
                          [](const fs::path& p) {
                            return fs::is_regular_file(p) &&
                                   kvtools::ends_with_nocase(p.filename().string(), ".credits");
                          },
                          [](const fs::path& src, const fs::path& out) {
                            // The script is not parsed here: only its line ends are changed, so a
                            // mistake in its content does not stop the build at this point.
                            const std::string text = kvtools::to_crlf(kvtools::read_text_file(src));
                            kvtools::write_binary_file(out / kvtools::name_without_suffix(src, ".credits"),
                                                       kvtools::Bytes(text.begin(), text.end()));
                          }});
  kvtools::register_rule({"code page", [](const fs::path& p) { return is_file_named(p, "CODEPAGE.RES"); },
                          [](const fs::path& src, const fs::path& out) {
                            kvtools::write_binary_file(out / src.filename(),
                                                       kvtools::codepage_res_from_source(kvtools::read_text_file(src)));
                          }});
  kvtools::register_rule({"dialogue texts",
                          [](const fs::path& p) {
                            // The extension .res alone is too common to claim, so the folder
                            // decides. The length of 9 makes the suffix test a whole-name test:
                            // OLDEXTRACTED ends the same way but has 12 characters. Only the
                            // direct parent is looked at, so files in deeper subfolders do not
                            // match.
                            return fs::is_regular_file(p) && kvtools::ends_with_nocase(p.filename().string(), ".res") &&
                                   kvtools::ends_with_nocase(p.parent_path().filename().string(), "EXTRACTED") &&
                                   p.parent_path().filename().string().size() == 9;
                          },
                          [](const fs::path& src, const fs::path& out) {
                            kvtools::write_binary_file(out / src.filename(),
                                                       kvtools::dialog_texts_from_source(kvtools::read_text_file(src)));
                          }});
  kvtools::register_rule({"translation table", [](const fs::path& p) { return is_file_named(p, "TRANSLAT.RES"); },
                          [](const fs::path& src, const fs::path& out) {
                            kvtools::write_binary_file(out / src.filename(),
                                                       kvtools::translat_res_from_source(kvtools::read_text_file(src)));
                          }});
}
