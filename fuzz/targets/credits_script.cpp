// The credits script: each input read as the screen's Init reads it, then
// every stage laid out as the screen uses it at a few moments of each of its
// states, on a screen of the smallest and the largest mode.
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "play/panels/menus/credits.h"

namespace {

void credits_script_run(const u8* data, size_t size) {
  std::vector<StageInfo> stages;
  read_credits_script(data, u32(size), stages);
  kvfuzz::reached();
  static Credits screen;
  for (const StageInfo& s : stages) {
    StagePlayer p;
    p.stage = &s;
    p.start_moment = 1000 + s.start_time;
    for (u8 state = StagePlayer::kWaiting; state <= StagePlayer::kDone; ++state) {
      p.state = state;
      p.state_start = p.start_moment + 100;
      for (u32 at : {0u, p.state_start, p.state_start + 1500, p.start_moment + 20000})
        for (const auto& [w, h] : {std::pair<i16, i16>{640, 480}, std::pair<i16, i16>{1600, 1200}})
          screen.layout(p, at, w, h);
    }
  }
}

void credits_script_add(kvfuzz::Seeds& out, const char* name, const std::string& text) {
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  out.push_back({name, kvfuzz::Bytes(crlf.begin(), crlf.end())});
}

void credits_script_seeds(kvfuzz::Seeds& out) {
  const kvfuzz::Bytes demo = kvfuzz::read_file(kvfuzz::source_path("content/RESOURCE/CREDITS.RES.credits"));
  credits_script_add(out, "demo.credits", std::string(demo.begin(), demo.end()));
  credits_script_add(out, "delays.credits", "StageInfo\n{\ndelay_time 1000\n}\nStageInfo\n{\ndelay_time 1000\n}\n");
  credits_script_add(out, "texts.credits",
                     "StageInfo\n{\nimage_text1 empty_line\nimage_text1 One\nscroller_text <empty_line>\n"
                     "scroller_text Two\naction_name walk1\n}\n");
  credits_script_add(out, "numbers.credits",
                     "Prelude { start_time 9 }\nStageInfo\n{\nbogus CAMERA_Z 12abc image_offset 99999\n"
                     "scroller_text_height -99999\nstart_time -5\n}\nStageInfo { top_image Frame bot_image");
}

const int credits_script_registered =
    kvfuzz::add_target({"credits_script", credits_script_run, credits_script_seeds, nullptr});

}  // namespace
