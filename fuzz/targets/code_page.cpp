// The code page file, and text walked under the character set it selects.
#include <cstring>
#include <filesystem>

#include "core/code_page.h"
#include "fuzz_target.h"
#include "lib/code_page_writer.h"

namespace {

void code_page_run(const u8* data, size_t size) {
  std::filesystem::create_directories("RESOURCE");
  kvfuzz::write_input("RESOURCE/CODEPAGE.RES", data, size);
  // The destructor runs on every way out of the function, so the character set chosen by one input
  // does not carry over to the next.
  struct Reset {
    ~Reset() { reset_code_page(); }
  } reset;
  load_code_page();
  // With lead bytes 81-9F and E0-FC, as in the seed lead.res, 81, 93, 96 and E4 each start a
  // two-byte character; 40 and 7B are second bytes that are also plain ASCII characters.
  char text[64] = "Men\x81\x40 \x93\xfa\x96\x7b \xE4 end";
  char copy[64];
  code_page.length(text);
  code_page.byte_length(text);
  code_page.copy_n(copy, text, 10);
  code_page.upper(copy);
  code_page.find_last(text, ' ');
  code_page.collate_nocase(text, copy);
  for (const char* p = text; *p; p = code_page.next(p)) code_page.get(p);
  kvfuzz::reached();
}

void code_page_seeds(kvfuzz::Seeds& out) {
  out.push_back({"c.res", kvtools::write_codepage_res("C", 1252, 0)});
  out.push_back({"lead.res", kvtools::write_codepage_res("xx_XX", 99999, 3, "81-9F,E0-FC")});
  out.push_back({"wide.res", kvtools::write_codepage_res("xx_XX", 99999, 2)});
}

const int code_page_registered = kvfuzz::add_target({"code_page", code_page_run, code_page_seeds, nullptr});

}  // namespace
