// Table SOUND of the standard data set (the input is the table's dBASE
// image, packed into RESOURCE\STD.SET), loaded and used as the game does.
#include <filesystem>

#include "audio/sound_res.h"
#include "core/game_set.h"
#include "fuzz_target.h"
#include "lib/set_writer.h"
#include "lib/sound_table.h"

namespace {

void sound_table_run(const u8* data, size_t size) {
  std::filesystem::create_directories("RESOURCE");
  kvtools::Bytes table(data, data + size);
  kvtools::Bytes set = kvtools::make_set("STD", "Standard", {{"SOUND", table}});
  kvfuzz::write_input("RESOURCE/STD.SET", set.data(), set.size());
  sound_res.deinit();
  game_set.deinit();
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  sound_res.init();
  for (i32 n = 1; n <= sound_res.count(); ++n) {
    SoundInfo* e = sound_res[n];
    sound_res.find(e->code);
    for (i32 s = 0; s <= 1; ++s)
      for (i32 v = 0; v <= e->variant_count + 1; ++v) {
        e->file_name(v, s);
        e->get_sample(v, s);  // the device is closed: nothing loads
      }
  }
  sound_res.deinit();
  game_set.deinit();
  kvfuzz::reached();
}

void sound_table_seeds(kvfuzz::Seeds& out) {
  kvtools::SoundTableRow click, step;
  click.code = "I_BUTTON", click.file = "I_BUTTON.WAV";
  step.code = "STEP", step.file = "STEP%1d_%2d.WAV", step.variants = 3, step.owner = 'W', step.anim = "walk";
  step.last_frame = 120;
  out.push_back({"sound.dbf", kvtools::make_dbf(kvtools::make_sound_table({click, step}))});
}

const int sound_table_registered = kvfuzz::add_target({"sound_table", sound_table_run, sound_table_seeds, nullptr});

}  // namespace
