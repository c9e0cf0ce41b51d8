// The hover-help file: entries read by code line, title and text, then
// every entry looked up by its code and its text read whole.
#include <cstring>
#include <filesystem>

#include "fuzz_target.h"
#include "game/help.h"
#include "lib/content_build.h"
#include "lib/help_writer.h"

namespace {

// Loads the input as the game's help file and checks that each entry is consistent with itself:
// strings within their limits, text as long as recorded, and code findable. The help object is
// global, so it is released before loading and again after the checks. The seeds are built with
// the help writer.
void help_file_run(const u8* data, size_t size) {
  std::filesystem::create_directories("RESOURCE");
  kvfuzz::write_input("RESOURCE/HELP.RES", data, size);
  help.release();
  help.load("HELP.RES");
  for (i32 i = 0; i < help.entry_count(); ++i) {
    const HelpEntry& e = help.entry(i);
    if (std::strlen(e.code) > size_t(HelpEntry::kCodeLen) || std::strlen(e.title) > size_t(HelpEntry::kTitleLen))
      std::abort();
    // Equal lengths show that the text ends where text_len says and has no zero byte inside it.
    if (std::strlen(help.entry_text(e)) != e.text_len) std::abort();
    // An entry without a code cannot be looked up. For duplicate codes any match will do, since
    // the entry found is not compared with this one.
    if (e.code[0] && !help.find_entry(e.code)) std::abort();
  }
  help.release();
  kvfuzz::reached();
}

void help_file_seeds(kvfuzz::Seeds& out) {
  std::vector<kvtools::HelpSourceEntry> entries = {
      {"PopUpOk", "OK", "Accept and close."},
      {"9th", "No code", "A line\nand the next\vafter a break."},
      {"Long", "  Many   blanks  ", "   spaced    out   text   "},
  };
  out.push_back({"help.res", kvtools::write_help(entries)});
  out.push_back({"empty.res", kvtools::write_help({})});
  std::string demo = kvtools::read_text_file(kvfuzz::source_path("content/RESOURCE/HELP.RES.help"));
  out.push_back({"demo.res", kvtools::write_help(kvtools::parse_help_source(demo))});
}

const int help_file_registered = kvfuzz::add_target({"help_file", help_file_run, help_file_seeds, nullptr});

}  // namespace
