#pragma once
// RESOURCE\CODEPAGE.RES: locale name, code page, character set and the lead
// bytes of set 3, one per line, CR LF line ends.
#include <cstdint>
#include <string>
#include <vector>

namespace kvtools {

// Throws std::runtime_error for a line the reader would cut or skip.
std::vector<unsigned char> write_codepage_res(const std::string& locale, std::uint32_t code_page, int mode,
                                              const std::string& lead_bytes = "");
// Readable source: the same four lines (the fourth may be missing), LF or CR LF.
std::vector<unsigned char> codepage_res_from_source(const std::string& source);

}  // namespace kvtools
