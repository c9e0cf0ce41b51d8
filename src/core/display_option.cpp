/*
 * Reads the file into a local image first, so a failed read never touches the record's fields.
 */
#include "core/display_option.h"

#include "core/save_folder.h"

DisplayOption display_option;

KV_RECORD_DEFINE(DisplayOption, DisplayOption::kFileSize, KV_DISPLAY_OPTION_LAYOUT)

int DisplayOption::load(const char* name) {
  u8 image[kFileSize];
  if (!read_settings_file(name ? name : kFileName, image, kFileSize)) return 0;
  from_image(image);
  return 1;
}
