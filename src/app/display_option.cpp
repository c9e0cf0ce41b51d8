/*
 * Holds the display mode record, filled either with 640x480 at 16 bits or from the settings file.
 */
#include "app/display_option.h"

#include "app/save_folder.h"

DisplayOption display_option;

void DisplayOption::set_defaults() {
  width = 640;
  height = 480;
  bits = 16;
  extra = 0;
  unused16 = 1;
  unused17 = 2;
}

int DisplayOption::load(const char* name) {
  u8 image[kFileSize];
  if (!read_settings_file(name ? name : kFileName, image, kFileSize)) return 0;
  // Fields are decoded one by one because the class in memory is usually padded past the file's 18
  // bytes.
  le::get(image + 0, width);
  le::get(image + 4, height);
  le::get(image + 8, bits);
  le::get(image + 12, extra);
  le::get(image + 16, unused16);
  le::get(image + 17, unused17);
  return 1;
}
