// Wave files as the older sound layer reads them by its own header rule: a
// wave image in memory, a record of RESOURCE\A_WAVE2.RES and a streamed
// file, one-shot and looping, played on a loopback device through a few
// refills.
#include <cstdlib>

#include "audio/audio_device.h"
#include "audio/sound_3d.h"
#include "audio/wave_header.h"
#include "fuzz_target.h"
#include "lib/wav_source.h"
#include "lib/wav_writer.h"
#include "platform/file_io.h"

namespace {

void audio_wave_run(const u8* data, size_t size) {
  WaveHeader h;
  // Passes at most kWaveHeaderBytes as the header but the whole size separately, so the reader can
  // judge a data range that lies beyond the header.
  if (read_wave_header(data, u32(std::min<size_t>(size, kWaveHeaderBytes)), size, h)) {
    u32 sum = 0;  // every sample byte the header promises
    // Touches each promised byte, so a range past the input shows up in a sanitizer build; the
    // volatile copy keeps the loop from being optimised away.
    for (u32 i = 0; i < h.data_size; ++i) sum += data[h.data_offset + i];
    volatile u32 keep = sum;
    (void)keep;
    kvfuzz::reached();
  }

  // The loopback device is opened once and shared by later inputs. Its exit handler is registered
  // only on success and closes audio_device before the sound_3d beneath it.
  static const bool device = [] {
    if (!sound_3d.init_loopback(22050)) return false;
    std::atexit([] {
      audio_device.deinit();
      sound_3d.deinit();
    });
    return true;
  }();
  if (!device) return;
  plat::create_directory("RESOURCE");
  plat::create_directory("MUSIC");
  kvfuzz::Bytes input(data, data + size);
  kvfuzz::Bytes archive = kvtools::make_sample_archive({{"INPUT.WAV", input}});
  kvfuzz::write_input("RESOURCE/A_WAVE2.RES", archive.data(), archive.size());
  kvfuzz::write_input("MUSIC/INPUT.WAV", data, size);

  // Opened and closed for each input, while sound_3d stays open between them.
  audio_device.init();
  audio_device.play_sound_image(data, u32(size), -1000, 3000);
  audio_device.play_sound_rec(1, 0, -3000);
  audio_device.play_sound("INPUT.WAV", 0, 0);
  audio_device.play_stream("MUSIC\\INPUT.WAV", 0, 0);
  i32 loop = audio_device.play_loop("MUSIC\\INPUT.WAV", u32(size / 3), 0, 0);
  audio_device.fade_loop(loop, 1);
  // Room for 2048 frames of two channels. Six rounds make 12288 frames, a little over half a
  // second at 22050 Hz, and update runs after each so that streams can refill.
  i16 mix[2 * 2048];
  for (int i = 0; i < 6; ++i) {
    sound_3d.render_loopback(mix, 2048);
    audio_device.update();
  }
  audio_device.free_sound_slots();
  audio_device.deinit();
  kvfuzz::reached();
}

void audio_wave_seeds(kvfuzz::Seeds& out) {
  kvtools::Bytes fmt = kvtools::wav_fmt_data({22050, 16, 1, 1});
  out.push_back({"tone.wav", kvtools::render_wav_source("format 22050 16 mono\ntone sine 440 0.5\n")});
  out.push_back({"stereo8.wav", kvtools::render_wav_source("format 8000 8 stereo\nnoise 0.3\n")});
  out.push_back({"short.wav", kvtools::make_wav({22050, 16, 1, 1}, kvtools::Bytes(300, 7))});
  // Has no fmt chunk, and an odd-sized LIST of 9 bytes stands before the data.
  out.push_back({"chunk_first.wav", kvtools::make_riff_wave({{"LIST", kvtools::Bytes(9, 'x'), {}, false},
                                                             {"data", kvtools::Bytes(5000, 3), {}}})});
  out.push_back({"fmt_then_list.wav", kvtools::make_riff_wave({{"fmt ", fmt, {}},
                                                               {"LIST", kvtools::Bytes(20, 'x'), {}},
                                                               {"data", kvtools::Bytes(9000, 1), {}}})});
  // The data chunk holds 40 bytes but states 0xFFFFFFF0. Adding an offset of 16 or more to that
  // wraps in 32 bits: 0xFFFFFFF0 + 16 gives 0, which would pass a careless end check.
  out.push_back(
      {"long_data.wav", kvtools::make_riff_wave({{"fmt ", fmt, {}}, {"data", kvtools::Bytes(40, 1), 0xFFFFFFF0u}})});
}

const int audio_wave_registered = kvfuzz::add_target({"audio_wave", audio_wave_run, audio_wave_seeds, nullptr});

}  // namespace
