// The music cue file MUSIC\script1.spt.
#include "fuzz_target.h"
#include "lib/music_files_writer.h"
#include "platform/music/music_files.h"

namespace {

// Hands raw bytes to the cue parser and gives up quietly when it refuses them. Each cue that did
// parse is looked up by its own name in the list it came from, so the search meets whatever names
// the parser let through, duplicates included.
void music_cues_run(const u8* data, size_t size) {
  std::vector<plat::MusicCue> cues;
  std::string error;
  if (!plat::parse_music_cues(std::string_view(reinterpret_cast<const char*>(data), size), cues, error)) return;
  for (const plat::MusicCue& c : cues) plat::find_music_cue(cues, c.name);
  kvfuzz::reached();
}

void music_cues_seeds(kvfuzz::Seeds& out) {
  using K = plat::MusicCue::Kind;
  std::string text = kvtools::write_music_cues({{"MusicTitleTrack", K::play, "TITLE.MID", true, -300, 0},
                                                {"Message", K::jingle, "MESSAGE.MID", false, 0, 0},
                                                {"StopMusic", K::stop, "", false, 0, 2000}});
  out.push_back({"three.spt", kvfuzz::Bytes(text.begin(), text.end())});
  // Written by hand because the line shapes matter here: a comment, a blank line, then a cue.
  text = "; comment\n\nOnce play A.MID once -9600\n";
  out.push_back({"comment.spt", kvfuzz::Bytes(text.begin(), text.end())});
}

const int music_cues_registered = kvfuzz::add_target({"music_cues", music_cues_run, music_cues_seeds, nullptr});

}  // namespace
