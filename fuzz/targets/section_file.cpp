// A statistics script (a record of FSCRIPT.RES) read by the section-file
// parser into a rival restaurant's script, then its words split.
#include <string>

#include "fuzz_target.h"
#include "world/firm/ai_rest_script.h"

namespace {

// Runs two readers over the same bytes: the script parser takes the whole buffer, then next_word
// walks it from start to end with a small word buffer. Neither result is checked, so every input
// that gets through both counts as reached.
void section_file_run(const u8* data, size_t size) {
  AiRestScript script;
  const char* text = reinterpret_cast<const char*>(data);
  script.parse(text, u32(size));
  char word[16];
  for (i32 pos = 0; pos < i32(size);) {
    const i32 step = SectionFileParser::next_word(text + pos, i32(size) - pos, word, sizeof word);
    // A step of zero or less still moves one byte on, so the walk cannot stall.
    pos += step > 0 ? step : 1;
  }
  kvfuzz::reached();
}

void section_file_seeds(kvfuzz::Seeds& out) {
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/FSCRIPT.RES.scripts", true);
  auto add = [&out](const char* name, const std::string& text) {
    out.push_back({name, kvfuzz::Bytes(text.begin(), text.end())});
  };
  add("sections.txt", "[ONE] 1 2\r\n[TWO] x\r\n~\r\n[THREE] y\r\n");
  // The 40-letter key and the 300 digits are both far longer than the 16-byte word buffer, and the
  // last bracket never closes.
  add("long_line.txt", "[FIRMRAT]" + std::string(300, '9') + "\n[" + std::string(40, 'K') + "] 5\n[OPEN 4");
  add("huge_values.txt", "[SEATCO] 99999999999\n[LREVENUE] -1e400\n[OPENT] 999999999999999\n[FUPGRADE]");
}

const int section_file_registered = kvfuzz::add_target({"section_file", section_file_run, section_file_seeds, nullptr});

}  // namespace
