/*
 * Passes the movie stream's requests on to the device's buffers and sources, checking for null
 * first so that a missing buffer or source turns a call into a no-op.
 */
#include "audio/movie_sound_link.h"

#include "audio/sound_3d.h"

MovieSoundLink movie_sound_link;

// The result can be null; set_data(), set_auto_release() and queue() accept that.
SoundBuffer* MovieSoundLink::new_buffer() { return sound_3d.new_buffer(); }

void MovieSoundLink::set_data(SoundBuffer* buffer, const void* data, u32 bytes, u16 channels, u32 rate, u16 bits) {
  if (buffer) buffer->load_raw(data, bytes, channels, rate, bits);
}

void MovieSoundLink::set_auto_release(SoundBuffer* buffer, u8 on) {
  if (buffer) buffer->set_release_when_unused(on);
}

void MovieSoundLink::queue(SoundSource* source, SoundBuffer* buffer) {
  // Nothing is queued unless both exist, and the caller is not told.
  if (source && buffer) source->queue(buffer);
}

void MovieSoundLink::unqueue(SoundSource* source, i32 count) {
  if (source && count > 0) source->unqueue(count);
}

void MovieSoundLink::play(SoundSource* source) {
  if (source) source->play();
}

void MovieSoundLink::stop(SoundSource* source) {
  if (source) source->stop();
}

void MovieSoundLink::set_looping(SoundSource* source, u8 on) {
  if (source) source->set_looping(on);
}

// Without a source this is 0, so a loop over finished buffers ends at once.
i32 MovieSoundLink::processed_count(SoundSource* source) { return source ? source->buffers_processed() : 0; }

i32 MovieSoundLink::state(SoundSource* source) { return source ? source->get_state() : 0; }
