#pragma once
// The audio-CD drive: plays tracks of the disc in the drive, stops it and
// tells whether it plays, through the Linux CD-ROM control calls on a device
// node (/dev/cdrom unless told otherwise). Every failure is a plain false;
// a machine without a drive fails at open.
//
// The audio layer reaches the drive through cd_audio(); tests put a scripted
// drive in its place with set_cd_audio.
#include "platform/types.h"

namespace plat {

class CdAudio {
 public:
  static constexpr const char* kDefaultDevice = "/dev/cdrom";

  explicit CdAudio(const char* device = kDefaultDevice);
  virtual ~CdAudio();
  CdAudio(const CdAudio&) = delete;
  CdAudio& operator=(const CdAudio&) = delete;

  // Opens the drive without waiting for a disc; without `shared` the drive
  // is asked for this process alone. Fails for anything that is not a
  // CD-ROM drive.
  virtual bool open(bool shared);
  virtual void close();
  virtual bool is_open() const { return fd_ >= 0; }
  // The number of the disc's last track, from its table of contents.
  virtual bool track_count(u32& count);
  // Starts playing at track `from` and returns at once: up to the start of
  // track `to` with `has_to`, else to the end of the disc.
  virtual bool play(u8 from, u8 to, bool has_to);
  virtual bool stop();
  // Whether the drive is playing audio, from its sub-channel; false when it
  // cannot be asked.
  virtual bool playing(bool& out);

 private:
  char device_[256] = {};
  int fd_ = -1;
};

// The drive in use: the default device unless a test installed another.
CdAudio& cd_audio();
// Installs `drive` (null: the default device again); returns the previous one.
CdAudio* set_cd_audio(CdAudio* drive);

}  // namespace plat
