// The whole-text replacement table.
#include "core/translator.h"
#include "fuzz_target.h"
#include "lib/translat_writer.h"

namespace {

// Stores the input as a file, loads it into a fresh Translator and looks up a few fixed texts,
// ignoring what comes back. The seed holds three of those texts, so a mutated copy can still
// match.
void translator_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("TRANSLAT.RES", data, size);
  Translator t;
  t.init(name.c_str());
  for (const char* text : {"", "Yes", "No", "a", "Kitchen", "\xE4\xF6\xFC"}) t.translate(text);
  kvfuzz::reached();
}

void translator_seeds(kvfuzz::Seeds& out) {
  // The last value is split after \xFC because a hex escape takes in every hex digit that follows,
  // the c of "che" included.
  out.push_back({"pairs.res", kvtools::write_translat_res({{"Yes", "Ja"},
                                                           {"No", "Nein"},
                                                           {"Kitchen",
                                                            "K\xFC"
                                                            "che"}})});
}

const int translator_registered = kvfuzz::add_target({"translator", translator_run, translator_seeds, nullptr});

}  // namespace
