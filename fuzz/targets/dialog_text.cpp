// Dialogue text tables (SCRIPT\EXTRACTED\*.res).
#include "fuzz_target.h"
#include "lib/content_build.h"
#include "lib/dialog_text_writer.h"
#include "ui/dialog_text_res.h"

namespace {

void dialog_text_run(const u8* data, size_t size) {
  const std::string name = kvfuzz::write_input("input.res", data, size);
  DialogTextRes texts;
  if (!texts.load(name.c_str())) return;
  // Look every entry up by its code, and walk the tags, as the script
  // commands and the localisation check do.
  for (i32 i = 1; i <= texts.entry_count; ++i) {
    const DialogTextEntry* e = texts.entry(i);
    // The code carries its own length, so it is copied into a string to give find_code a
    // terminated text.
    const std::string code(e->code, e->code_length);
    texts.find_code(code.c_str());
    // Reading the last character touches the far end of the text, which shows up a length that
    // runs past the loaded data. The volatile keeps the read from being optimised away, and an
    // empty text is skipped because its last index would be -1.
    volatile char last = e->text_length ? e->text[e->text_length - 1] : 0;
    (void)last;
  }
  for (i16 t = 0; t < texts.tag_count; ++t) {
    const DialogTextTag* tag = texts.tags[t];
    texts.find_tag(std::string(tag->name, tag->name_length).c_str());
    for (i16 k = 0; k < tag->count; ++k) tag->contains(tag->entries[k]);
  }
  // An entry added after the load makes unload deal with a table that holds both loaded and added
  // entries.
  texts.add_entry("a new code");
  texts.unload();
  kvfuzz::reached();
}

void dialog_text_seeds(kvfuzz::Seeds& out) {
  out.push_back({"numbered.res", kvtools::write_dialog_texts(kvtools::numbered_dialog_records(
                                     {{"Hello there.", "Hello!"}, {"Bye now.", "Goodbye."}}))});
  out.push_back({"tags.res", kvtools::write_dialog_texts({{{"001", "", "002"}, "A", "B"}, {{"002"}, "C", "D"}})});
  // The second record stops after its first text: 001 has A and B, while 002 has only C and no
  // line end.
  const std::string cut = "001\r\nA\r\nB~002\r\nC";
  out.push_back({"cut.res", kvfuzz::Bytes(cut.begin(), cut.end())});
  out.push_back({"demo.res", kvtools::dialog_texts_from_source(kvtools::read_text_file(
                                 kvfuzz::source_path("content/SCRIPT/EXTRACTED/extracted_script.res")))});
}

const int dialog_text_registered = kvfuzz::add_target({"dialog_text", dialog_text_run, dialog_text_seeds, nullptr});

}  // namespace
