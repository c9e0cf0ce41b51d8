#include "core/txt_res.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/file_txt.h"
#include "core/mem.h"
#include "core/misc.h"

namespace {

constexpr int kNumberFieldMax = 11;

[[noreturn]] void bad_file(const char* name, const char* what) {
  err.fatal("Text Resource File name : %s\n%s", name, what);
}

}  // namespace

void TxtRes::init(const char* name) {
  deinit();
  FileTxt txt(name);
  char line[kLineMax + 2];
  txt.read_line(line, 10);
  txt.read_line(line, 10);
  int declared = std::atoi(line);
  if (declared < 0) bad_file(name, "The entry count is negative.");

  bool header = false;
  while (!txt.is_eof()) {
    txt.read_line(line, kLineMax + 1);
    if (line[0] == '#') {
      header = true;
      break;
    }
  }
  if (!header) bad_file(name, "The file has no '#' header line.");

  std::vector<std::string> lines;
  while (!txt.is_eof()) {
    std::memset(line, 0, sizeof line);
    int len = txt.read_line(line, kLineMax + 1);
    if (len > kLineMax) {
      // Shown as plain text, never read as a format.
      char shown[kLineMax + 1];
      std::memcpy(shown, line, kLineMax);
      shown[kLineMax] = 0;
      err.fatal("Text too long!\nText Resource File name : %s\nText : %s", name, shown);
    }
    if (len == 0) break;
    lines.emplace_back(line, size_t(len));
  }
  if (int(lines.size()) != declared) {
    char what[120];
    std::snprintf(what, sizeof what, "The count line says %d texts but the file holds %d.", declared,
                  int(lines.size()));
    bad_file(name, what);
  }

  // Every line is checked before anything is kept, so a refused file
  // leaves the table empty.
  struct Fields {
    size_t bar1, bar2, bar3;
  };
  std::vector<Fields> fields;
  for (int k = 0; k < declared; ++k) {
    const std::string& l = lines[size_t(k)];
    size_t bar1 = l.find('|');
    size_t bar2 = bar1 == std::string::npos ? bar1 : l.find('|', bar1 + 1);
    size_t bar3 = bar2 == std::string::npos ? bar2 : l.find('|', bar2 + 1);
    char what[160];
    if (bar3 == std::string::npos) {
      std::snprintf(what, sizeof what, "Text line %d has fewer than three '|'.", k + 1);
      bad_file(name, what);
    }
    if (bar1 > size_t(kNumberFieldMax) || bar3 - bar2 - 1 > size_t(kNumberFieldMax)) {
      std::snprintf(what, sizeof what, "Text line %d has an id or number longer than %d characters.", k + 1,
                    kNumberFieldMax);
      bad_file(name, what);
    }
    if (bar2 - bar1 - 1 > size_t(TxtEntry::kKeyMax)) {
      std::snprintf(what, sizeof what, "Text line %d has a key longer than %d characters.", k + 1, TxtEntry::kKeyMax);
      bad_file(name, what);
    }
    fields.push_back({bar1, bar2, bar3});
  }

  entries = static_cast<TxtEntry*>(MEM_ADD_CLEAR(u32(sizeof(TxtEntry)) * u32(declared > 0 ? declared : 1)));
  count = declared;
  for (int k = 0; k < count; ++k) {
    const std::string& l = lines[size_t(k)];
    const Fields& f = fields[size_t(k)];
    TxtEntry& e = entries[k];
    e.id = std::atoi(l.c_str());
    std::memcpy(e.key, l.data() + f.bar1 + 1, f.bar2 - f.bar1 - 1);
    e.key[f.bar2 - f.bar1 - 1] = 0;
    e.number = std::atoi(l.c_str() + f.bar2 + 1);
    size_t text_len = l.size() - f.bar3 - 1;
    e.text = static_cast<char*>(MEM_ADD(u32(text_len + 1)));
    std::memcpy(e.text, l.data() + f.bar3 + 1, text_len);
    e.text[text_len] = 0;
    Misc::collapse_spaces(e.text, int(text_len));
  }
  loaded = 1;
}

void TxtRes::deinit() {
  if (entries) {
    for (int k = 0; k < count; ++k)
      if (entries[k].text) MEM_DEL(entries[k].text);
    MEM_DEL(entries);
  }
  entries = nullptr;
  count = 0;
  loaded = 0;
}

const TxtEntry* TxtRes::find(const char* key, i32 number) const {
  for (int k = 0; k < count; ++k)
    if (entries[k].number == number && std::strcmp(entries[k].key, key) == 0) return &entries[k];
  return nullptr;
}

const TxtEntry* TxtRes::find_id(i32 id) const {
  int low = 0, high = count - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    if (entries[mid].id == id) return &entries[mid];
    if (id > entries[mid].id)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return nullptr;
}

const char* TxtRes::get_raw(const char* key, i32 number) const {
  const TxtEntry* e = key ? find(key, number) : nullptr;
  return e ? e->text : "";
}

const char* TxtRes::get_raw_by_id(i32 id) const {
  const TxtEntry* e = find_id(id);
  return e ? e->text : "";
}

const char* TxtRes::get_text_v(const char* key, i32 number, FmtList args) {
  return format_text(get_raw(key, number), args);
}

const char* TxtRes::get_by_id_v(i32 id, FmtList args) { return format_text(get_raw_by_id(id), args); }
