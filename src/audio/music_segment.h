#pragma once
// One Standard MIDI File as a segment of the music player: downloaded (its
// instruments ready in the synthesiser) before it plays, as the piece or,
// with DMUS_SEGF_SECONDARY, over it. Nothing in the game uses segments.
#include "audio/music_loader.h"
#include "platform/music/music_results.h"

namespace plat {
class MusicPerformance;
}
class MusicAudioPath;

class MusicSegment {
 public:
  MusicSegment(plat::MusicPerformance* performance, MusicLoader* loader, MusicFile segment);
  virtual ~MusicSegment();
  MusicSegment(const MusicSegment&) = delete;
  MusicSegment& operator=(const MusicSegment&) = delete;

  // CO_E_NOTINITIALIZED without segment or performance, E_FAIL when not
  // downloaded.
  HRESULT play(u32 flags, MusicAudioPath* path);
  HRESULT download(MusicAudioPath* path);
  HRESULT unload(MusicAudioPath* path);
  bool is_playing();
  HRESULT stop(u32 flags);
  // Plays `n` more times after the first; DMUS_SEG_REPEAT_INFINITE for ever.
  HRESULT set_repeats(u32 n);
  // Segments made from MIDI files carry no styles: E_NOTIMPL.
  HRESULT get_style(void** out, u32 index);

  u32 downloaded() const { return downloaded_; }

 private:
  plat::MusicPerformance* performance_;
  MusicLoader* loader_;
  MusicFile segment_;
  u32 repeats_ = 0;
  u32 downloaded_ = 0;
};
