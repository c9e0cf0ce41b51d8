// The sample archive RESOURCE\WAVE.RES: a ResLx archive whose records are
// WAV images, read as the sound table loads its samples.
#include "audio/wav_reader.h"
#include "core/res_lx.h"
#include "fuzz_target.h"
#include "lib/wav_source.h"

namespace {

void wave_res_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("WAVE.RES", data, size);
  ResLx archive;
  archive.open(name.c_str(), 0, 0);
  for (i32 i = 1; i <= archive.rec_count(); ++i) {
    const ResLxEntry* e = archive.index_entry(i);
    i32 n = e ? archive.find(e->name) : 0;
    const u8* bytes = n ? archive.read(n) : nullptr;
    WavImage w;
    if (bytes) read_wav(bytes, archive.rec_size(n), w);
  }
  kvfuzz::reached();
}

void wave_res_seeds(kvfuzz::Seeds& out) {
  out.push_back(
      {"two.res", kvtools::make_sample_archive(
                      {{"CLICK.WAV", kvtools::render_wav_source("format 8000 16 mono\ntone sine 900 0.005\n")},
                       {"STEP1_0.WAV", kvtools::render_wav_source("format 8000 8 mono\nnoise 0.004\n")}})});
}

const int wave_res_registered = kvfuzz::add_target({"wave_res", wave_res_run, wave_res_seeds, nullptr});

}  // namespace
