#pragma once
// Writer of data-table packages: a ResX archive of whole dBASE table images,
// with the HEADER table that names the package (code in field bytes 1-8,
// description in 9-68).
#include <string>
#include <vector>

#include "lib/dbf_writer.h"

namespace kvtools {

struct SetTable {
  std::string name;  // up to 8 characters
  Bytes image;       // a whole dBASE table
};

// The HEADER table of a package.
DbfTable make_set_header(const std::string& code, const std::string& description);
// HEADER first, then the tables in the order given. Throws
// std::runtime_error for a code over 8 or a description over 60 characters,
// or a table named HEADER.
Bytes make_set(const std::string& code, const std::string& description, const std::vector<SetTable>& tables);

}  // namespace kvtools
