/*
 * Turns CSV text into a DbfTable in two passes. A character scanner first splits the text into
 * rows, each carrying the line it began on; the first row then becomes the field definitions and
 * the others become records checked against them. Those line numbers go into the error messages,
 * and parsing stops at the first fault.
 */
#include "lib/table_csv.h"

#include <stdexcept>
#include <vector>

namespace kvtools {

namespace {

struct Row {
  int line;
  std::vector<std::string> cells;
};

// Splits the text into rows of cells; a quoted cell may hold commas and
// line ends.
std::vector<Row> split_rows(const std::string& text) {
  std::vector<Row> rows;
  Row row{1, {}};
  std::string cell;
  // `any` records that a quote or comma was seen, so a line holding just `""` is a row with one
  // empty cell, while an empty line is no row.
  bool quoted = false, any = false;
  int line = 1;
  auto end_row = [&]() {
    if (any || !cell.empty() || !row.cells.empty()) {
      row.cells.push_back(cell);
      rows.push_back(row);
    }
    // The caller raises `line` first, so the new row starts with the number of the line that
    // follows.
    row = Row{line, {}};
    cell.clear();
    any = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // Line ends inside quotes are counted too, or later rows would report numbers that are too
        // low.
        if (c == '\n') ++line;
        cell += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      row.cells.push_back(cell);
      cell.clear();
      any = true;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // Outside quotes a carriage return is dropped before a line feed; elsewhere it stays in the
      // cell.
      continue;
    } else if (c == '\n') {
      ++line;
      end_row();
    } else {
      cell += c;
    }
  }
  if (quoted) throw std::runtime_error("line " + std::to_string(row.line) + ": quote not closed");
  end_row();
  return rows;
}

unsigned long parse_number(const std::string& s, int line, const std::string& what) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
    throw std::runtime_error("line " + std::to_string(line) + ": " + what + " \"" + s + "\" is not a number");
  return std::stoul(s);
}

DbfField parse_field(const std::string& def, int line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t colon; (colon = def.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(def.substr(start, colon - start));
  parts.push_back(def.substr(start));
  // `PRICE:N:8:2` splits into four parts and `NAME:C:20` into three; the type must be one
  // character.
  if (parts.size() < 3 || parts.size() > 4 || parts[1].size() != 1)
    throw std::runtime_error("line " + std::to_string(line) + ": field \"" + def +
                             "\" is not NAME:TYPE:LENGTH or NAME:N:LENGTH:DECIMALS");
  DbfField f;
  f.name = parts[0];
  f.type = parts[1][0];
  unsigned long length = parse_number(parts[2], line, "length");
  if (length > 0xFFFF) throw std::runtime_error("line " + std::to_string(line) + ": field " + f.name + " too long");
  f.length = uint16_t(length);
  if (parts.size() == 4) {
    if (f.type != 'N') throw std::runtime_error("line " + std::to_string(line) + ": only N fields have decimals");
    f.decimals = uint8_t(parse_number(parts[3], line, "decimal count") & 0xFF);
  }
  return f;
}

}  // namespace

DbfTable parse_table_csv(const std::string& text) {
  std::vector<Row> rows = split_rows(text);
  if (rows.empty()) throw std::runtime_error("no field definition line");
  DbfTable table;
  for (const std::string& def : rows[0].cells) table.fields.push_back(parse_field(def, rows[0].line));
  for (size_t i = 1; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (r.cells.size() > table.fields.size())
      throw std::runtime_error("line " + std::to_string(r.line) + ": more cells than fields");
    for (size_t k = 0; k < r.cells.size(); ++k) {
      if (r.cells[k].size() > table.fields[k].length)
        throw std::runtime_error("line " + std::to_string(r.line) + ": \"" + r.cells[k] + "\" is longer than field " +
                                 table.fields[k].name);
    }
    // Short rows are stored as they are, so code that reads a record must check how many values it
    // has.
    table.records.push_back({r.cells, false});
  }
  try {
    // The result is thrown away; the call serves for the errors it throws, which are then put down
    // to the definition line.
    make_dbf(table);  // field checks
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("line ") + std::to_string(rows[0].line) + ": " + e.what());
  }
  return table;
}

}  // namespace kvtools
