/*
 * Serialises a display option into a buffer of exactly the record's file size.
 */
#include "lib/option_dat_writer.h"

namespace kvtools {

std::vector<unsigned char> write_option_dat(const DisplayOption& option) {
  std::vector<unsigned char> out(DisplayOption::kFileSize);
  option.to_image(out.data());
  return out;
}

}  // namespace kvtools
