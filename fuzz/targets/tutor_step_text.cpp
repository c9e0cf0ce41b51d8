// The filling of tutorial step texts: any text, with any arguments, into a
// record of any size ends within it, zero-terminated, its length told
// right; a text without "%" comes out as it went in (cut to the record).
//
// Input: a byte of the record size (1 + b * 6, the last value the step's own
// 1,500 bytes), a byte of argument count (0..3), then per argument a kind
// byte (odd: a text of the next byte's length; even: a 4-byte integer), and
// the rest the step text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "play/panels/bars/tutor_step_text.h"
#include "play/script/tutorial.h"

namespace {

void tutor_step_text_run(const u8* data, size_t size) {
  size_t at = 0;
  auto take = [&] { return at < size ? data[at++] : u8(0); };
  const u8 size_byte = take();
  const size_t record = size_byte == 255 ? size_t(TutorialStep::kTextSize) : 1 + size_t(size_byte) * 6;
  const u8 count = take() % 4;
  std::vector<std::string> texts;
  texts.reserve(count);
  std::vector<TutorStepArg> args;
  for (u8 i = 0; i < count; ++i) {
    if (take() & 1) {
      const size_t n = take();
      std::string t;
      for (size_t k = 0; k < n && at < size; ++k) t += char(data[at++]);
      texts.push_back(t);
      args.push_back(TutorStepArg::of_text(texts.back().c_str()));
    } else {
      u32 v = 0;
      for (int k = 0; k < 4; ++k) v = v << 8 | take();
      args.push_back(TutorStepArg::of_number(i32(v)));
    }
  }
  const std::string format(reinterpret_cast<const char*>(data + at), size - at);
  kvfuzz::reached();
  // A guard byte past the record shows a write beyond it.
  std::vector<char> out(record + 1, '\x7f');
  const size_t n = tutor_fill_text(out.data(), record, format.c_str(), args);
  if (n >= record || out[n] != 0 || std::strlen(out.data()) != n || out[record] != '\x7f') std::abort();
  const std::string shown = format.c_str();  // the step text ends at its zero
  if (shown.find('%') == std::string::npos && std::string(out.data()) != shown.substr(0, record - 1)) std::abort();
  // In place in a step record, the way the tutorials fill theirs.
  TutorialStep step{};
  std::memcpy(step.text, format.data(), std::min(format.size(), sizeof step.text));
  tutor_fill_step(step, args);
  if (!std::memchr(step.text, 0, sizeof step.text)) std::abort();
}

kvfuzz::Bytes tutor_step_text_seed(u8 size_byte, const std::vector<TutorStepArg>& args, const std::string& text) {
  kvfuzz::Bytes b{size_byte, u8(args.size())};
  for (const TutorStepArg& a : args) {
    if (a.text) {
      b.push_back(1);
      b.push_back(u8(std::strlen(a.text)));
      b.insert(b.end(), a.text, a.text + std::strlen(a.text));
    } else {
      b.push_back(0);
      for (int k = 3; k >= 0; --k) b.push_back(u8(u32(a.number) >> (8 * k)));
    }
  }
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

void tutor_step_text_seeds(kvfuzz::Seeds& out) {
  using A = TutorStepArg;
  // The shipped steps of the two tutorials that fill theirs.
  for (const char* file : {"content/TUTORIAL/tut07.res", "content/TUTORIAL/tut11.res"}) {
    FILE* f = std::fopen(kvfuzz::source_path(file).c_str(), "rb");
    if (!f) continue;
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    Tutorial t;
    t.read_steps(text.data(), text.size());
    const std::string name = std::strrchr(file, '/') + 1;
    for (i32 i = 0; i < t.step_count(); ++i)
      out.push_back({name + "_" + std::to_string(i),
                     tutor_step_text_seed(255, {A::of_text("Trio Bellini"), A::of_number(1200), A::of_number(5)},
                                          t.step(i)->text)});
  }
  out.push_back({"name.txt", tutor_step_text_seed(255, {A::of_text("Trio")}, "Book %s now.")});
  out.push_back({"hours.txt", tutor_step_text_seed(255, {A::of_number(20), A::of_number(5), A::of_number(3)},
                                                   "At %d:%02d for %d hours")});
  out.push_back({"foreign.txt", tutor_step_text_seed(255, {A::of_number(7)}, "%n%x%p%% 100% %5s %ld %")});
  out.push_back({"short_args.txt", tutor_step_text_seed(255, {A::of_text("A")}, "%s%s%s")});
  out.push_back({"long_text.txt", tutor_step_text_seed(255, {}, std::string(1600, 'a'))});
  out.push_back({"long_arg.txt", tutor_step_text_seed(3, {A::of_text(std::string(200, 'n').c_str())}, "x%s")});
  out.push_back({"wide.txt", tutor_step_text_seed(255, {A::of_number(-2147483647 - 1)}, "%099999999999999d")});
  out.push_back({"tiny.txt", tutor_step_text_seed(0, {A::of_number(1)}, "%d")});
}

const int tutor_step_text_registered =
    kvfuzz::add_target({"tutor_step_text", tutor_step_text_run, tutor_step_text_seeds, nullptr});

}  // namespace
