/*
 * Drives an audio CD through ioctl calls on one descriptor, fd_, which open sets and close resets
 * to -1. The track, play, stop and status calls return false while fd_ is negative, so open has to
 * succeed first. Play turns track numbers into minute, second and frame positions from the disc's
 * table of contents. cd_audio returns the installed drive, or else one built on first use.
 */
#include "platform/cd_audio.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace plat {

namespace {

CdAudio* installed = nullptr;

// Leaves `out` untouched on failure. CDROM_LEADOUT also works as a track and gives the end of the
// last one.
bool msf_of(int fd, u8 track, cdrom_msf0& out) {
  cdrom_tocentry entry{};
  entry.cdte_track = track;
  entry.cdte_format = CDROM_MSF;
  if (ioctl(fd, CDROMREADTOCENTRY, &entry) < 0) return false;
  out = entry.cdte_addr.msf;
  return true;
}

}  // namespace

CdAudio::CdAudio(const char* device) { std::snprintf(device_, sizeof device_, "%s", device ? device : ""); }

CdAudio::~CdAudio() { CdAudio::close(); }

bool CdAudio::open(bool shared) {
  // An open drive stays as it is: another `shared` value takes effect only after a close.
  if (fd_ >= 0) return true;
  // Non-blocking: an empty tray must not stall the open.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (shared ? 0 : O_EXCL);
  int fd = ::open(device_, flags);
  if (fd < 0) return false;
  if (ioctl(fd, CDROM_GET_CAPABILITY, 0) < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void CdAudio::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool CdAudio::track_count(u32& count) {
  cdrom_tochdr header{};
  if (fd_ < 0 || ioctl(fd_, CDROMREADTOCHDR, &header) < 0) return false;
  count = header.cdth_trk1;
  return true;
}

bool CdAudio::play(u8 from, u8 to, bool has_to) {
  if (fd_ < 0) return false;
  cdrom_tochdr header{};
  if (ioctl(fd_, CDROMREADTOCHDR, &header) < 0) return false;
  if (from < header.cdth_trk0 || from > header.cdth_trk1) return false;
  cdrom_msf0 start{}, end{};
  if (!msf_of(fd_, from, start)) return false;
  // A "to" track past the last one ends at the lead-out, like the end of the disc.
  u8 last = has_to && to >= header.cdth_trk0 && to <= header.cdth_trk1 ? to : u8(CDROM_LEADOUT);
  // On a disc with tracks 1 to 12, a `to` of 5 ends where track 5 starts; 13 ends at the lead-out.
  if (!msf_of(fd_, last, end)) return false;
  cdrom_msf range{};
  range.cdmsf_min0 = start.minute;
  range.cdmsf_sec0 = start.second;
  range.cdmsf_frame0 = start.frame;
  range.cdmsf_min1 = end.minute;
  range.cdmsf_sec1 = end.second;
  range.cdmsf_frame1 = end.frame;
  return ioctl(fd_, CDROMPLAYMSF, &range) >= 0;
}

bool CdAudio::stop() { return fd_ >= 0 && ioctl(fd_, CDROMSTOP, 0) >= 0; }

bool CdAudio::playing(bool& out) {
  cdrom_subchnl sub{};
  sub.cdsc_format = CDROM_MSF;
  if (fd_ < 0 || ioctl(fd_, CDROMSUBCHNL, &sub) < 0) return false;
  out = sub.cdsc_audiostatus == CDROM_AUDIO_PLAY;
  return true;
}

CdAudio& cd_audio() {
  static CdAudio drive;
  return installed ? *installed : drive;
}

// Ownership stays with the caller: nothing here deletes `drive`.
CdAudio* set_cd_audio(CdAudio* drive) {
  CdAudio* old = installed;
  installed = drive;
  return old;
}

}  // namespace plat
