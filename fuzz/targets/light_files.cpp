// The light files of a city map: the input's first byte picks the text it
// stands for (0 common keyframes, 1 special keyframes, 2 scattering blocks,
// 3 day schedule); the other files are valid ones made by the writer.
#include <cmath>

#include "core/file_txt.h"
#include "fuzz_target.h"
#include "lib/light_file_writer.h"
#include "scene/light_sys.h"

namespace {

// Fuzzes one light text at a time: the first byte chooses which file the input replaces, and the
// valid sources here supply the others that the parser needs. After parsing, the run steps through
// the day schedule and reads the keyframes back, so bad indices or colours show up in use and not
// only in parsing. The seeds are the same valid sources with the mode byte in front.
kvtools::LightFileSource valid_keyframes() {
  kvtools::LightFileSource source;
  for (int i = 0; i < 3; ++i) {
    kvtools::KeyframeSource k;
    const std::string name = i == 0 ? "night" : (i == 1 ? "dawn" : "day");
    k.lights = {{true, name, 0, {40 * i, 40, 40, 255}, 0, 90}, {i != 0, name, 1, {200, 200, 180, 255}, 45, 60}};
    k.scatter.title = name;
    k.scatter.sun_angle = float(i * 90);
    source.keyframes.push_back(k);
  }
  return source;
}

// The entry names must match keyframes made by valid_keyframes(), because the two are parsed into
// the same LightSys.
kvtools::DaySource valid_day() {
  kvtools::DaySource d;
  d.entries = {{"night", 0, 0}, {"dawn", 360, 60}, {"day", 480, 90}};
  return d;
}

void light_files_run(const u8* data, size_t size) {
  if (size == 0) return;
  // Any byte is a valid choice, since the remainder folds it into 0 to 3: a first byte of 6
  // selects mode 2.
  const int mode = data[0] % 4;
  const kvtools::LightFileSource source = valid_keyframes();
  const kvtools::LightBytes lgt = kvtools::write_light_lgt(source, mode == 1);
  const kvtools::LightBytes sca = kvtools::write_light_sca(source);
  // The mode byte is not part of the text, so an input of one byte parses as an empty file.
  FileTxt input(data + 1, u32(size - 1));
  FileTxt lgt_text(lgt.data(), u32(lgt.size()));
  FileTxt sca_text(sca.data(), u32(sca.size()));
  LightSys sys;
  if (mode == 0 || mode == 1) sys.parse_keyframes(input, "input.lgt", sca_text, "common.sca", mode == 1);
  if (mode == 2) sys.parse_keyframes(lgt_text, "common.lgt", input, "input.sca", false);
  if (mode == 3) {
    // The keyframes go in first because the schedule refers to them by name.
    sys.parse_keyframes(lgt_text, "common.lgt", sca_text, "common.sca", false);
    sys.parse_day(input, "input.day");
  }
  // What was read, used as the light system uses it.
  if (sys.common_count() > 0 && sys.entry_count() > 0) {
    sys.current_entry = 1;
    sys.set_current_keyframe(sys.entry(1).keyframe);
    for (i32 i = 1; i <= sys.entry_count(); ++i) {
      sys.start_day_transition(sys.entry(i).keyframe, sys.entry(i).duration);
      // One step per entry, after which the next transition starts whether or not this one has
      // finished.
      sys.advance_day_transition(7.5f);
    }
  }
  float sum = 0;
  for (i32 i = 1; i <= sys.common_count(); ++i)
    for (i32 l = 0; l < sys.common(i).light_count; ++l) sum += sys.common(i).lights[l].color[0];
  for (i32 i = 1; i <= sys.special_count(); ++i) sum += float(sys.find_special_keyframe(sys.special(i).name));
  // Storing the sum in a volatile keeps the compiler from discarding the reads that produced it.
  volatile float keep = sum;
  (void)keep;
  kvfuzz::reached();
}

// Builds an input in the layout light_files_run() expects: the mode byte, then the text unchanged.
kvfuzz::Bytes with_mode(u8 mode, const kvtools::LightBytes& text) {
  kvfuzz::Bytes b{mode};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

void light_files_seeds(kvfuzz::Seeds& out) {
  kvtools::LightFileSource source = valid_keyframes();
  out.push_back({"common.lgt", with_mode(0, kvtools::write_light_lgt(source, false))});
  out.push_back({"special.lgt", with_mode(1, kvtools::write_light_lgt(source, true))});
  out.push_back({"common.sca", with_mode(2, kvtools::write_light_sca(source))});
  out.push_back({"demo.day", with_mode(3, kvtools::write_day_schedule(valid_day()))});
  // Set only after the first seeds are written, so it affects just the keyframe files written from
  // here on.
  source.names_on_next_line = true;
  out.push_back({"next_line.lgt", with_mode(0, kvtools::write_light_lgt(source, false))});
  out.push_back({"short.lgt", with_mode(0, kvtools::write_light_lgt(source, false, 7)), true});
  out.push_back({"short.day", with_mode(3, kvtools::write_day_schedule(valid_day(), 9)), true});
}

const int light_files_registered = kvfuzz::add_target({"light_files", light_files_run, light_files_seeds, nullptr});

}  // namespace
