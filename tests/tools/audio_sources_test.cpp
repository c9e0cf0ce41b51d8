// The sample, tune and sound-table writers.
#include <gtest/gtest.h>

#include "audio/wav_reader.h"
#include "lib/midi_writer.h"
#include "lib/sound_table.h"
#include "lib/table_csv.h"
#include "lib/wav_source.h"
#include "support/test_support.h"

using kvtools::Bytes;

namespace {

// Returns the largest absolute sample of 16-bit little-endian data. The i16 cast restores the sign
// and widening to i32 before abs lets -32768 count as 32768. The i + 1 bound skips an odd last
// byte and gives 0 for empty data.
i32 peak16(const WavImage& w) {
  i32 p = 0;
  for (u32 i = 0; i + 1 < w.size; i += 2) p = std::max(p, std::abs(i32(i16(w.data[i] | w.data[i + 1] << 8))));
  return p;
}

}  // namespace

TEST(AudioSourcesTest, SampleSourceRendersAWav) {
  Bytes wav = kvtools::render_wav_source(
      "# two beeps and a gap\nformat 8000 16 mono\nrepeat 2\ntone sine 440 0.1 0.5\nsilence 0.05\nend\nsweep saw 200 "
      "400 "
      "0.1\nnoise 0.05 0.2\n");
  WavImage w;
  ASSERT_TRUE(read_wav(wav.data(), wav.size(), w));
  EXPECT_EQ(w.format, kFormatMono16);
  EXPECT_EQ(w.frequency, 8000u);
  // At 8000 Hz, 0.1 s is 800 samples and 0.05 s is 400. The repeated tone and gap count twice, so
  // 3600 samples of two bytes make 7200.
  EXPECT_EQ(w.size, 2u * (2 * 800 + 2 * 400 + 800 + 400));
  // Level 0.5 of the 16-bit range is about 16384. The peak covers the whole sound, so the sweep,
  // which gives no level, must stay within this bound too.
  EXPECT_NEAR(peak16(w), 16384, 800);

  Bytes stereo = kvtools::render_wav_source("format 11025 8 stereo\npan -1\ntone square 100 0.01 1\n");
  ASSERT_TRUE(read_wav(stereo.data(), stereo.size(), w));
  // Eight-bit stereo interleaves left and right bytes, so the odd indices below are the right
  // channel.
  EXPECT_EQ(w.format, kFormatStereo8);
  // Panned hard left: the right channel stays at the 8-bit middle.
  for (u32 i = 1; i < w.size; i += 2) EXPECT_EQ(w.data[i], 128) << i;
}

TEST(AudioSourcesTest, SampleSourceFaultsNameTheirLine) {
  // Each source is paired with a fragment its message must contain. The nested repeats test two
  // limits: a million one-second silences exceed the length, while a million envelope lines add no
  // sound and must still be stopped.
  const std::pair<const char*, const char*> bad[] = {
      {"tone sine 440 1\n", "line 1: a source starts with 'format"},
      {"format 8000 12 mono\n", "line 1: bits are 8 or 16"},
      {"format 8000 16 quad\n", "mono or stereo"},
      {"format 8000 16 mono\ntone hum 440 1\n", "line 2: waves are"},
      {"format 8000 16 mono\ntone sine 440 61\n", "line 2"},
      {"format 8000 16 mono\nrepeat 2\ntone sine 440 0.1\n", "line 2: 'repeat' without 'end'"},
      {"format 8000 16 mono\nend\n", "line 2: 'end' without 'repeat'"},
      {"format 8000 16 mono\nrepeat 1000\nrepeat 1000\nsilence 1\nend\nend\n", "60 seconds"},
      {"format 8000 16 mono\nrepeat 1000\nrepeat 1000\nenvelope 0 0 1 0\nend\nend\n", "run too long"},
      {"format 8000 16 mono\nbeep\n", "line 2: unknown command 'beep'"},
  };
  for (const auto& [text, why] : bad) {
    try {
      kvtools::render_wav_source(text);
      // Reached only when nothing was thrown; the failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << text << ": " << e.what();
    }
  }
}

TEST(AudioSourcesTest, TuneBecomesAFormat1MidiFile) {
  kvtools::MidiSong song = kvtools::parse_tune(
      "tempo 120\ntrack 56 1 100 brass\nC4:1 E4+G4:0.5 r:0.5\nrepeat 2\nA#3:1\nend\ntrack 0 10\n36:2\n");
  ASSERT_EQ(song.tracks.size(), 2u);
  // Microseconds per beat: 60,000,000 / 120.
  EXPECT_EQ(song.tempo, 500000u);
  const kvtools::MidiTrack& brass = song.tracks[0];
  EXPECT_EQ(brass.program, 56);
  // Channels are written 1-16 and stored 0-15, so 1 becomes 0 here and 10 becomes 9 below.
  EXPECT_EQ(brass.channel, 0);
  // C4, the two chord notes and A#3 twice; the rest adds no note but moves the time on.
  ASSERT_EQ(brass.notes.size(), 5u);
  EXPECT_EQ(brass.notes[0].pitch, 60);
  EXPECT_EQ(brass.notes[1].pitch, 64);
  EXPECT_EQ(brass.notes[2].start, 480u);  // chord notes start together
  EXPECT_EQ(brass.notes[3].pitch, 58);
  // At 480 ticks a beat, C4 ends at 480, the half-beat chord at 720 and the half-beat rest at 960.
  EXPECT_EQ(brass.notes[3].start, 960u);  // after the rest
  EXPECT_EQ(brass.notes[4].start, 1440u);
  EXPECT_EQ(song.tracks[1].channel, 9);

  Bytes midi = kvtools::make_midi(song);
  // The MIDI header chunk takes 14 bytes, all indexed below; its numbers are big-endian.
  ASSERT_GE(midi.size(), 14u);
  EXPECT_EQ(std::string(midi.begin(), midi.begin() + 4), "MThd");
  EXPECT_EQ(midi[9], 1);   // format 1
  EXPECT_EQ(midi[11], 3);  // tempo track and two more
  EXPECT_EQ(midi[12] << 8 | midi[13], 480);

  const std::pair<const char*, const char*> bad[] = {
      {"C4:1\n", "line 1: expected 'tempo' or 'track'"},
      {"track 0 17\n", "line 1"},
      {"track 0 1\nH4:1\n", "line 2: 'H4' is not a note"},
      {"track 0 1\nC10:1\n", "octave"},
      {"track 0 1\nC4\n", "is not PITCH:BEATS"},
      {"track 0 1\nC4:100\n", "line 2"},
      {"track 0 1\n128:1\n", "note number"},
      {"track 0 1\nrepeat 2\nC4:1\n", "'repeat' without 'end'"},
      {"tempo 100\n", "at least one track"},
  };
  for (const auto& [text, why] : bad) {
    try {
      kvtools::parse_tune(text);
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << text << ": " << e.what();
    }
  }
}

TEST(AudioSourcesTest, SoundTableMatchesTheDemoColumns) {
  // The demo SOUND.csv declares the columns the writer makes.
  std::string csv = kvtest::source_dir() + "/content/RESOURCE/STD.SET.d/SOUND.csv";
  kvtools::DbfTable demo = kvtools::parse_table_csv(kvtools::read_text_file(csv));
  std::vector<kvtools::DbfField> fields = kvtools::sound_table_fields();
  // Fatal on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(demo.fields.size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(demo.fields[i].name, fields[i].name);
    EXPECT_EQ(demo.fields[i].length, fields[i].length) << fields[i].name;
  }
  EXPECT_EQ(kvtools::dbf_record_length(fields), 133u);
  kvtools::SoundTableRow r;
  // Thirteen characters, too wide for the code column; the throw may come from either call below.
  r.code = "TOO_LONG_CODE";
  EXPECT_THROW(kvtools::make_dbf(kvtools::make_sound_table({r})), std::runtime_error);
}
