// Tutorial step files: any text reads into at most the step limit, every
// step's text zero-terminated within its record, and reads the same again.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "play/script/tutorial.h"

namespace {

// Reads the same bytes into two separate Tutorial objects and aborts if the step count leaves its
// bounds, a text lacks its zero or the two readings differ. The seeds add hand-made edge cases to
// the files of the tutorial folder.
void tutorial_steps_run(const u8* data, size_t size) {
  Tutorial t;
  t.read_steps(reinterpret_cast<const char*>(data), size);
  if (t.step_count() < 0 || t.step_count() > Tutorial::kMaxSteps || t.step_count() > t.capacity()) std::abort();
  kvfuzz::reached();
  std::string texts;
  for (i32 i = 0; i < t.step_count(); ++i) {
    const TutorialStep* s = t.step(i);
    // The zero has to be found first: the append below reads the text as a C string and would run
    // past the record without one.
    if (!s || !std::memchr(s->text, 0, sizeof s->text)) std::abort();
    texts += s->text;
    // The separator keeps step borders in the comparison: "ab" then "c" gives ab|c|, while "a"
    // then "bc" gives a|bc|.
    texts += '|';
  }
  Tutorial again;
  again.read_steps(reinterpret_cast<const char*>(data), size);
  std::string texts_again;
  for (i32 i = 0; i < again.step_count(); ++i) texts_again += std::string(again.step(i)->text) + '|';
  if (texts != texts_again) std::abort();
}

void tutorial_steps_add(kvfuzz::Seeds& out, const char* name, const std::string& text) {
  out.push_back({name, kvfuzz::Bytes(text.begin(), text.end())});
}

void tutorial_steps_seeds(kvfuzz::Seeds& out) {
  kvfuzz::add_folder_seeds(out, "content/TUTORIAL", false);
  tutorial_steps_add(out, "long_text.res", "[MESSAGE]a\r\n" + std::string(999, 'x') + "\r\n" + std::string(999, 'y'));
  tutorial_steps_add(out, "long_line.res", "[MESSAGE" + std::string(2000, 'z') + "]q\n");
  std::string many;
  for (int i = 0; i < 130; ++i) many += "[message]s\n[POSITION]1,2\n";
  tutorial_steps_add(out, "many_steps.res", many);
  tutorial_steps_add(out, "numbers.res",
                     "[POSITION]5,5\n[MESSAGE]   a    b  \n[POSITION] 120,80\n[DIMENSION]x1,2\n[HINT]1,2,,4\n"
                     "[HINT]99999999999999,1a,7\n[MESSAGE\nplain\n[OTHER]text\n");
  // The explicit length carries the bytes after the zero, which a plain C string would drop; 26
  // ends the input right after 1,1, before the literal's last line break.
  tutorial_steps_add(out, "nul_byte.res", std::string("[MESSAGE]a\0b\n[POSITION]1,1\n", 26));
}

const int tutorial_steps_registered =
    kvfuzz::add_target({"tutorial_steps", tutorial_steps_run, tutorial_steps_seeds, nullptr});

}  // namespace
