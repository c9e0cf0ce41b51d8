/*
 * Checks the parsers for the music settings and the cue list, and the structure check for MIDI
 * files. The two text formats follow one pattern: good text is parsed and its values compared, bad
 * lines must fail with a fitting message and leave the caller's object alone, and the parsed
 * result goes through the matching writer and back. The writers must also throw on values the
 * parsers would not accept. The MIDI check gets a generated song, then shortened and altered
 * copies of it.
 */
#include "platform/music/music_files.h"

#include <gtest/gtest.h>

#include "lib/midi_writer.h"
#include "lib/music_files_writer.h"

using plat::MusicCue;
using plat::MusicSettings;

// The good text mixes line endings, a blank line, a comment and upper case in keys and values, all
// of which must be accepted.
TEST(MusicFilesTest, SettingsLinesGoodAndBad) {
  MusicSettings s;
  std::string error;
  ASSERT_TRUE(plat::parse_music_settings(
      "; comment\r\nRATE 22050\r\nreverb OFF\nchorus on\n\ngain 2.5\nsoundfont My.sf2\n", s, error))
      << error;
  EXPECT_EQ(s.sample_rate, 22050u);
  EXPECT_FALSE(s.reverb);
  EXPECT_TRUE(s.chorus);
  EXPECT_FLOAT_EQ(s.gain, 2.5f);
  EXPECT_EQ(s.sound_font, "My.sf2");

  struct Bad {
    const char* text;
    const char* error;
  };
  const Bad bad[] = {
      {"rate 44100\nreverb on\nchorus on\n", "missing gain"},
      {"rate 7999\nreverb on\nchorus on\ngain 1\n", "line 1: rate"},
      {"rate 44100x\nreverb on\nchorus on\ngain 1\n", "line 1: rate"},
      {"rate 44100\nreverb yes\nchorus on\ngain 1\n", "line 2: expected on or off"},
      {"rate 44100\nreverb on\nchorus on\ngain 10.5\n", "line 4: gain"},
      {"rate 44100\nreverb on\nchorus on\ngain nan\n", "line 4: gain"},
      {"rate 44100\nrate 44100\n", "line 2: rate given twice"},
      {"volume 3\n", "line 1: unknown key 'volume'"},
      {"gain 1 2\n", "line 1: gain takes one value"},
  };
  for (const Bad& b : bad) {
    MusicSettings keep;
    // A marker no bad text contains, so a parser that writes its result before it has checked
    // everything is caught.
    keep.sample_rate = 12345;
    EXPECT_FALSE(plat::parse_music_settings(b.text, keep, error)) << b.text;
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
    EXPECT_EQ(keep.sample_rate, 12345u);  // untouched
  }

  // The writer's output reads back.
  MusicSettings back;
  ASSERT_TRUE(plat::parse_music_settings(kvtools::write_music_settings(s), back, error)) << error;
  EXPECT_EQ(back.sample_rate, s.sample_rate);
  EXPECT_EQ(back.sound_font, s.sound_font);
  s.sample_rate = 100;
  EXPECT_THROW(kvtools::write_music_settings(s), std::runtime_error);
}

TEST(MusicFilesTest, CueLinesGoodAndBad) {
  std::vector<MusicCue> cues;
  std::string error;
  ASSERT_TRUE(
      plat::parse_music_cues("# cues\r\nTitle play TITLE.MID loop -300\r\n\tDing jingle D.MID 0\n"
                             "Quiet stop 2000\nOnce PLAY a.mid ONCE -9600\n",
                             cues, error))
      << error;
  ASSERT_EQ(cues.size(), 4u);
  EXPECT_EQ(cues[0].kind, MusicCue::Kind::play);
  EXPECT_TRUE(cues[0].loop);
  EXPECT_EQ(cues[0].volume, -300);
  EXPECT_EQ(cues[1].kind, MusicCue::Kind::jingle);
  EXPECT_EQ(cues[1].file, "D.MID");
  EXPECT_EQ(cues[2].fade_ms, 2000u);
  EXPECT_FALSE(cues[3].loop);
  // The result points into cues, so it holds only while the vector is not changed. Case is
  // ignored, but the whole name must match.
  EXPECT_EQ(plat::find_music_cue(cues, "QUIET"), &cues[2]);
  EXPECT_EQ(plat::find_music_cue(cues, "Quiet2"), nullptr);

  // The limits are tried one step outside: -9601 fails where -9600 passed above, and a fade of
  // 600001 is too long. Names that differ just in case count as duplicates.
  const std::pair<const char*, const char*> bad[] = {
      {"Title play TITLE.MID loop\n", "line 1: expected NAME play"},
      {"Title play TITLE.MID always 0\n", "expected loop or once"},
      {"Title play TITLE.MID loop 10\n", "volume"},
      {"Title play TITLE.MID loop -9601\n", "volume"},
      {"Ding jingle D.MID\n", "expected NAME jingle"},
      {"Quiet stop -5\n", "fade"},
      {"Quiet stop 600001\n", "fade"},
      {"Quiet fade 10\n", "unknown kind 'fade'"},
      {"Quiet\n", "needs a kind"},
      {"A stop 1\na stop 2\n", "line 2: routine a defined twice"},
  };
  for (const auto& [text, why] : bad) {
    // Starts with one cue, so a failed parse that clears or extends the list shows up.
    std::vector<MusicCue> keep(1);
    EXPECT_FALSE(plat::parse_music_cues(text, keep, error)) << text;
    EXPECT_NE(error.find(why), std::string::npos) << text << ": " << error;
    EXPECT_EQ(keep.size(), 1u);
  }

  std::vector<MusicCue> back;
  ASSERT_TRUE(plat::parse_music_cues(kvtools::write_music_cues(cues), back, error)) << error;
  ASSERT_EQ(back.size(), cues.size());
  EXPECT_EQ(back[3].volume, -9600);
  // Fields are split at spaces, so such a name could not be read back.
  cues[0].name = "two words";
  EXPECT_THROW(kvtools::write_music_cues(cues), std::runtime_error);
}

TEST(MusicFilesTest, MidiStructureCheck) {
  kvtools::MidiSong song;
  song.tracks.push_back({"t", 0, 0, {{0, 480, 60, 90}}});
  kvtools::Bytes midi = kvtools::make_midi(song);
  std::string why;
  ASSERT_TRUE(plat::midi_file_valid(midi.data(), midi.size(), &why)) << why;
  // Cuts the file at each possible length, from empty to one byte short; none may pass.
  for (size_t n = 0; n < midi.size(); ++n) EXPECT_FALSE(plat::midi_file_valid(midi.data(), n)) << n;
  kvtools::Bytes bad = midi;
  // The header's 4-byte tag and 4-byte length come first, so the format sits in bytes 8 and 9,
  // high byte first, and the track count in 10 and 11.
  bad[8] = 0, bad[9] = 3;  // format 3
  EXPECT_FALSE(plat::midi_file_valid(bad.data(), bad.size(), &why));
  bad = midi;
  bad[10] = 0, bad[11] = 9;  // nine tracks announced, two there
  EXPECT_FALSE(plat::midi_file_valid(bad.data(), bad.size(), &why));
  EXPECT_EQ(why, "track runs past the end");
}
