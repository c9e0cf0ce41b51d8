/*
 * Plays one MIDI file through the shared performance, using its own address as the tag by which
 * the performance finds it again for stopping and querying. download() must come before play(),
 * but it only sets a flag that play() checks.
 */
#include "audio/music_segment.h"

#include <algorithm>

#include "audio/direct_music_player.h"
#include "platform/music/music_performance.h"

MusicSegment::MusicSegment(plat::MusicPerformance* performance, MusicLoader* loader, MusicFile segment)
    : performance_(performance), loader_(loader), segment_(std::move(segment)) {}

MusicSegment::~MusicSegment() {
  // Playback stops first, because the performance was handed the file that is released next.
  if (performance_) performance_->stop_tag(this);
  if (loader_ && segment_) loader_->release(segment_);
  if (downloaded_) unload(nullptr);
}

HRESULT MusicSegment::play(u32 flags, MusicAudioPath*) {
  if (!segment_ || !performance_) return CO_E_NOTINITIALIZED;
  if (!downloaded_) return E_FAIL;
  // Repeats count the plays after the first, so 0 gives 1 loop and 2 gives 3. The cap keeps the
  // sum at 0x7FFFFFFF at most, which still fits an i32.
  i32 loops = repeats_ == DMUS_SEG_REPEAT_INFINITE ? -1 : i32(std::min<u32>(repeats_, 0x7FFFFFFE) + 1);
  return performance_->play(*segment_, loops, 0, (flags & DMUS_SEGF_SECONDARY) != 0, this) ? S_OK : E_FAIL;
}

HRESULT MusicSegment::download(MusicAudioPath*) {
  // The instruments are the sound font the synthesisers already hold.
  if (!segment_ || !performance_) return CO_E_NOTINITIALIZED;
  if (!performance_->has_path()) return E_UNEXPECTED;
  downloaded_ = 1;
  return S_OK;
}

HRESULT MusicSegment::unload(MusicAudioPath*) {
  if (!segment_ || !performance_) return CO_E_NOTINITIALIZED;
  downloaded_ = 0;
  return S_OK;
}

bool MusicSegment::is_playing() { return performance_ && performance_->is_playing(this); }

HRESULT MusicSegment::stop(u32) {
  if (!segment_ || !performance_) return CO_E_NOTINITIALIZED;
  performance_->stop_tag(this);
  return S_OK;
}

HRESULT MusicSegment::set_repeats(u32 n) {
  repeats_ = n;
  return S_OK;
}

HRESULT MusicSegment::get_style(void**, u32) { return E_NOTIMPL; }
