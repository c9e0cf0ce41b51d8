#include "lib/option_dat_writer.h"

namespace kvtools {

std::vector<unsigned char> write_option_dat(const OptionDat& o) {
  std::vector<unsigned char> out;
  for (uint32_t v : {o.width, o.height, o.bits, o.extra})
    for (int shift = 0; shift < 32; shift += 8) out.push_back((unsigned char)(v >> shift));
  out.push_back(o.byte16);
  out.push_back(o.byte17);
  return out;
}

}  // namespace kvtools
