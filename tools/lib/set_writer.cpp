/*
 * Builds a package archive whose first record is a one-row HEADER table made from the code and
 * description, followed by the caller's table images.
 */
#include "lib/set_writer.h"

#include <stdexcept>

namespace kvtools {

DbfTable make_set_header(const std::string& code, const std::string& description) {
  if (code.empty() || code.size() > 8)
    throw std::runtime_error("package code \"" + code + "\" must have 1 to 8 characters");
  // Both limits match the field widths below; an empty description passes, an empty code does not.
  if (description.size() > 60) throw std::runtime_error("package description longer than 60 characters");
  DbfTable t;
  t.fields = {{"CODE", 'C', 8, 0}, {"DESC", 'C', 60, 0}};
  t.records.push_back({{code, description}, false});
  return t;
}

Bytes make_set(const std::string& code, const std::string& description, const std::vector<SetTable>& tables) {
  std::vector<ResRecord> records;
  records.push_back({"HEADER", make_dbf(make_set_header(code, description))});
  for (const SetTable& t : tables) {
    // A second HEADER would compete with the one already added.
    if (t.name == "HEADER") throw std::runtime_error("the HEADER table is made from the package code");
    records.push_back({t.name, t.image});
  }
  return make_res_x(records);
}

}  // namespace kvtools
