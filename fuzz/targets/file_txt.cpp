// The text reader that the script and table readers walk files with.
#include <vector>

#include "core/file_txt.h"
#include "fuzz_target.h"

namespace {

// Walks the same bytes three times, each with a fresh reader: by tokens, floats and line counts,
// then by lines, then by paragraphs followed by a rewind and a search. The loops are capped at
// 200, 200 and 50 rounds, so a reader that stops advancing still ends.
void file_txt_run(const u8* data, size_t size) {
  {
    FileTxt t(data, u32(size));
    u32 offset = 0;
    for (int n = 0; n < 200 && t.get_token(); ++n) {
      t.get_float();
      t.count_lines(offset);
    }
  }
  {
    FileTxt t(data, u32(size));
    char line[40];
    // A zero from read_line ends the walk only when next_line fails too.
    for (int n = 0; n < 200 && !t.is_eof(); ++n)
      if (t.read_line(line, 39) == 0 && !t.next_line()) break;
  }
  FileTxt t(data, u32(size));
  std::vector<char> para(64);
  for (int n = 0; n < 50 && !t.is_eof(); ++n) {
    int got = t.read_paragraph(para.data(), int(para.size()));
    if (got <= 0) break;
  }
  t.rewind();
  t.find("[CURVE]");
  t.get_line_token();
  t.get_char();
  kvfuzz::reached();
}

void file_txt_seeds(kvfuzz::Seeds& out) {
  const std::string text = "[HEADER]\r\nversion = 1.1\r\nname: fan, 3.5e2\r\n; comment\r\nA paragraph~\r\nend\x1A";
  out.push_back({"text.txt", kvfuzz::Bytes(text.begin(), text.end())});
}

const int file_txt_registered = kvfuzz::add_target({"file_txt", file_txt_run, file_txt_seeds, nullptr});

}  // namespace
