#pragma once
// dBASE tables written as CSV, the readable source of the demo data's
// tables. The first line defines the fields, one cell each: NAME:TYPE:LENGTH
// or, for numbers, NAME:N:LENGTH:DECIMALS. Every further line is one record;
// cells use the usual CSV quoting (double quotes, "" for a quote inside),
// missing trailing cells are blank, empty lines are skipped. Bytes are kept
// as they are (text meant for display is in code page 850).
#include <string>

#include "lib/dbf_writer.h"

namespace kvtools {

// Throws std::runtime_error naming the line of a fault.
DbfTable parse_table_csv(const std::string& text);

}  // namespace kvtools
