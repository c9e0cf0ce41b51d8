#include "gfx/video_config.h"

#include "app/save_folder.h"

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

void VideoConfig::to_image(u8* out) const {
  le::put(out + 0, adapter);
  le::put(out + 4, width);
  le::put(out + 8, height);
  le::put(out + 12, bits);
  le::put(out + 16, refresh);
  le::put(out + 20, multisample);
  le::put(out + 24, multisample_level);
  le::put(out + 28, windowed);
}

void VideoConfig::from_image(const u8* image) {
  le::get(image + 0, adapter);
  le::get(image + 4, width);
  le::get(image + 8, height);
  le::get(image + 12, bits);
  le::get(image + 16, refresh);
  le::get(image + 20, multisample);
  le::get(image + 24, multisample_level);
  le::get(image + 28, windowed);
}

int VideoConfig::load(const char* name) {
  u8 image[kFileSize];
  if (!read_settings_file(name ? name : kFileName, image, kFileSize)) return 0;
  from_image(image);
  return 1;
}

int VideoConfig::save_as(const char* name) {
  u8 image[kFileSize];
  to_image(image);
  return write_settings_file(name ? name : kFileName, image, kFileSize) ? 1 : 0;
}
