/*
 * Keeps one global record of display settings and converts it to and from a fixed-size byte image
 * that is read from or written to a settings file.
 */
#include "gfx/video_config.h"

#include "core/save_folder.h"

VideoConfig video_config;

void VideoConfig::set_defaults() {
  adapter = 0;
  width = 1024;
  height = 768;
  bits = 32;
  refresh = 60;
  multisample = 0;
  multisample_level = 0;
  windowed = 0;
}

KV_RECORD_DEFINE(VideoConfig, VideoConfig::kFileSize, KV_VIDEO_CONFIG_LAYOUT)

int VideoConfig::load(const char* name) {
  u8 image[kFileSize];
  // A null name falls back to kFileName.
  if (!read_settings_file(name ? name : kFileName, image, kFileSize)) return 0;
  from_image(image);
  return 1;
}

int VideoConfig::save_as(const char* name) {
  u8 image[kFileSize];
  to_image(image);
  return write_settings_file(name ? name : kFileName, image, kFileSize) ? 1 : 0;
}
