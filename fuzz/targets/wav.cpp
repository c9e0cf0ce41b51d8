// WAV sample images (the records of RESOURCE\WAVE.RES, loose voice files).
#include "audio/wav_reader.h"
#include "fuzz_target.h"
#include "lib/wav_source.h"
#include "lib/wav_writer.h"

namespace {

// Parses the input as a WAV image and, if it is accepted, reads through its samples, so that a
// size larger than the data behind it shows up as a bad read. The seeds mix rendered tones and
// noise with hand-built chunk layouts.
void wav_run(const u8* data, size_t size) {
  WavImage w;
  if (!read_wav(data, size, w)) return;
  // Every sample byte the buffer would be handed.
  u32 sum = 0;
  for (u32 i = 0; i < w.size; ++i) sum += w.data[i];
  // The volatile store makes the sum count as used, so the loop above cannot be optimised away.
  volatile u32 keep = sum;
  (void)keep;
  kvfuzz::reached();
}

void wav_seeds(kvfuzz::Seeds& out) {
  using kvtools::RiffChunk;
  kvtools::Bytes fmt16 = kvtools::wav_fmt_data({22050, 16, 2, 1});
  out.push_back({"tone.wav", kvtools::render_wav_source("format 8000 16 mono\ntone sine 440 0.01\n")});
  out.push_back({"stereo8.wav", kvtools::render_wav_source("format 8000 8 stereo\nnoise 0.005\n")});
  // RIFF pads chunks to an even length, so the 5-byte LIST chunk calls for a pad byte before "fmt
  // " begins.
  out.push_back({"chunks.wav", kvtools::make_riff_wave({{"LIST", kvtools::Bytes(5, 'x'), {}},
                                                        {"fmt ", fmt16, {}},
                                                        {"smpl", kvtools::Bytes(36, 1), {}},
                                                        {"data", kvtools::Bytes(16, 3), {}}})});
  out.push_back(
      {"long_data.wav", kvtools::make_riff_wave({{"fmt ", fmt16, {}}, {"data", kvtools::Bytes(8, 1), 0xFFFFFFFFu}})});
}

const int wav_registered = kvfuzz::add_target({"wav", wav_run, wav_seeds, nullptr});

}  // namespace
