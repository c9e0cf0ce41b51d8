/*
 * Turns the scenario texts of an archive into records that own their strings and lists. load walks
 * the archive and hands each record's bytes to parse_scenario, which runs one line cursor through
 * the text from top to bottom; every section reader must leave that cursor just past its "<end>"
 * for the next one to start right. Pieces of a line are passed around as views into it and copied
 * with new[] before the line changes. clear_scenario is the counterpart that releases those
 * copies, and unload runs it on each record.
 */
#include "play/script/scena_res.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "game/end_cond.h"
#include "game/tables/city_res.h"
#include "game/tables/restaurant_name_res.h"
#include "platform/ascii_text.h"

ScenaRes scena_res[kScenaResCount];

namespace {

constexpr size_t kMaxLine = 1000;
constexpr size_t kMaxEntries = 0xFFFF;
constexpr size_t kHeaderLines = 2;

// The lines of one record, never past its last byte. A line runs to the
// next LF; a CR just before it is dropped; past 1,000 characters or a zero
// byte the rest of the line is skipped.
class ScenarioLines {
 public:
  // Null data counts as size 0, so the first next already answers false.
  ScenarioLines(const u8* data, size_t size) : data_(reinterpret_cast<const char*>(data)), size_(data ? size : 0) {}

  // At the end the line comes back empty, so callers that ignore the result read empty text and
  // zeros from a short record. A final LF starts no further line.
  bool next(std::string& line) {
    line.clear();
    if (pos_ >= size_) return false;
    const void* found = std::memchr(data_ + pos_, '\n', size_ - pos_);
    const size_t end = found ? size_t(static_cast<const char*>(found) - data_) : size_;
    size_t len = end - pos_;
    // For "abc" CR LF the LF is at 4, so len is 4 and drops to 3. A CR at the very end of the
    // data, with no LF after it, stays.
    if (found && len > 0 && data_[end - 1] == '\r') --len;
    line.assign(data_ + pos_, len < kMaxLine ? len : kMaxLine);
    // The texts taken from a line end at a zero byte, as the game reads them.
    line.resize(std::strlen(line.c_str()));
    // Moves by the full line length, not the shortened one, so the cut-off rest is never taken for
    // a new line.
    pos_ = found ? end + 1 : size_;
    return true;
  }
  void skip(size_t n) {
    std::string ignored;
    for (size_t i = 0; i < n; ++i) next(ignored);
  }

 private:
  const char* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The line is not trimmed first, so "<end>" with blanks around it is an ordinary line.
bool is_end(const std::string& line) { return equal_nocase(line.c_str(), "<end>"); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The part of a line from..to, trimmed; empty when the range is.
std::string_view part(const std::string& line, size_t from, size_t to) {
  // The result points into the line and is good only until the line is read anew.
  if (from >= to || from >= line.size()) return {};
  return trim(std::string_view(line).substr(from, to - from));
}

// The trimmed text after the line's first ":"; empty without one.
std::string_view after_colon(const std::string& line, bool* has_colon = nullptr) {
  // Only the first colon splits: "Start: 10:30" gives "10:30".
  const size_t colon = line.find(':');
  if (has_colon) *has_colon = colon != std::string::npos;
  return colon == std::string::npos ? std::string_view{} : part(line, colon + 1, line.size());
}

// Decimal numbers as the standard conversions read them; a number that does
// not read (or does not fit) is 0.
i32 to_int(std::string_view text) {
  const std::string s(text);
  // strtol sets errno on overflow but never clears it, so an old ERANGE would turn a good number
  // into 0.
  errno = 0;
  const long v = std::strtol(s.c_str(), nullptr, 10);
  // long may have 64 bits, so 3000000000 can convert without ERANGE and still not fit an i32.
  // Trailing text is ignored: "12abc" gives 12.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
  return i32(v);
}

float to_real(std::string_view text) {
  const std::string s(text);
  const float v = std::strtof(s.c_str(), nullptr);
  // strtof also accepts "inf" and "nan" and overflows to infinity; all of these become 0.
  return std::isfinite(v) ? v : 0.0f;
}

template <size_t N>
void cut_to_field(char (&field)[N], std::string_view text) {
  // One byte is kept for the closing zero: a field of 8 takes at most 7 characters.
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  // An empty view may hold no address at all.
  if (n) std::memcpy(field, text.data(), n);
  field[n] = 0;
}

// The caller owns the result and frees it with delete[]; empty text still gets a one-byte string,
// not null.
char* owned_text(std::string_view text) {
  char* out = new char[text.size() + 1];
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out[text.size()] = 0;
  return out;
}

// An empty list is null, which delete[] accepts. For lists of char* only the pointers are copied,
// so ownership of the texts passes to the new array.
template <typename T>
T* owned_list(const std::vector<T>& items) {
  if (items.empty()) return nullptr;
  T* out = new T[items.size()];
  std::copy(items.begin(), items.end(), out);
  return out;
}

// The entry lines of one section (its two header lines skipped), up to its
// "<end>" or the record's end; past 65,535 entries the rest are skipped.
template <typename Fn>
void read_section(ScenarioLines& lines, Fn&& entry) {
  lines.skip(kHeaderLines);
  std::string line;
  size_t n = 0;
  // Lines past the limit are still consumed, so the cursor reaches "<end>"; the limit keeps the
  // counts within u16. A blank line is an entry like any other.
  while (lines.next(line) && !is_end(line))
    if (n < kMaxEntries) entry(line), ++n;
}

// "name = value": the trimmed name, and the trimmed value, null without
// "=" or when empty.
void split_entry(const std::string& line, std::string_view& name, const char*& value) {
  // Splits at the first "=": "a = b = c" gives the name "a" and the value "b = c". The name is a
  // view into the line, the value a new text the caller must free.
  const size_t eq = line.find('=');
  name = part(line, 0, eq == std::string::npos ? line.size() : eq);
  const std::string_view v = eq == std::string::npos ? std::string_view{} : part(line, eq + 1, line.size());
  value = v.empty() ? nullptr : owned_text(v);
}

void read_entries(ScenarioLines& lines, ScenarioEntries& out) {
  std::vector<char*> names, values;
  read_section(lines, [&](const std::string& line) {
    std::string_view name;
    const char* value = nullptr;
    split_entry(line, name, value);
    names.push_back(owned_text(name));
    values.push_back(const_cast<char*>(value));
  });
  // Names and values grow together, one of each per line, so one count serves both arrays.
  out.names = owned_list(names);
  out.values = owned_list(values);
  out.count = u16(names.size());
}

void read_goals(ScenarioLines& lines, ScenarioGoals& out) {
  std::vector<u8> condition;
  std::vector<i8> comparison;
  std::vector<float> first, second, factor;
  std::vector<u16> restaurant;
  // A line reads as name, operator, first value, then second value, restaurant and factor after
  // commas. "Cash + 500, 20, Roma, 1.5" gives code 1, first 500, second 20, the id of "Roma" and
  // factor 1.5.
  read_section(lines, [&](const std::string& line) {
    // "+" is searched first, then "-", then "=": a negative value after "="
    // gives its minus as the operator.
    size_t op = line.find('+');
    i8 code = 1;
    if (op == std::string::npos) op = line.find('-'), code = -1;
    if (op == std::string::npos) op = line.find('='), code = 0;
    if (op == std::string::npos) code = 0;
    const size_t end = line.size();
    // A missing comma yields the line's end, so all later parts come out empty and read as 0.
    const auto comma_after = [&](size_t from) {
      const size_t c = from >= end ? std::string::npos : line.find(',', from);
      return c == std::string::npos ? end : c;
    };
    const size_t c1 = comma_after(0);
    const size_t c2 = comma_after(c1 + 1);
    const size_t c3 = comma_after(c2 + 1);
    const std::string name(part(line, 0, op == std::string::npos ? c1 : op));
    const std::string place(part(line, c2 + 1, c3));
    condition.push_back(end_cond_res.find(name.c_str()));
    comparison.push_back(code);
    first.push_back(op == std::string::npos ? 0.0f : to_real(part(line, op + 1, c1)));
    second.push_back(to_real(part(line, c1 + 1, c2)));
    const i16 id = place.empty() ? 0 : restaurant_name_res.search(place.c_str());
    restaurant.push_back(id > 0 ? u16(id) : 0);
    factor.push_back(to_real(part(line, c3 + 1, end)));
  });
  out.condition = owned_list(condition);
  out.comparison = owned_list(comparison);
  out.first = owned_list(first);
  out.second = owned_list(second);
  out.restaurant = owned_list(restaurant);
  out.factor = owned_list(factor);
  out.count = u16(condition.size());
}

void read_cities(ScenarioLines& lines, ScenarioDef& def) {
  std::vector<u16> ids;
  std::vector<char*> files;
  read_section(lines, [&](const std::string& line) {
    std::string_view name;
    const char* file = nullptr;
    split_entry(line, name, file);
    const i16 id = city_res.search(std::string(name).c_str());
    // An unknown city keeps its entry with id 0, so ids and files stay at matching indices.
    ids.push_back(id > 0 ? u16(id) : 0);
    files.push_back(const_cast<char*>(file));
  });
  def.city_ids = owned_list(ids);
  def.city_files = owned_list(files);
  def.city_count = u16(ids.size());
}

// The description's lines, each followed by a LF, every run of blanks
// shortened to one.
char* read_description(ScenarioLines& lines) {
  std::string text, line;
  while (lines.next(line) && !is_end(line)) {
    // "a   b" becomes "a b". The last character kept is checked, so a line's leading blanks shrink
    // to one as well, since a LF precedes them.
    for (char c : line)
      if (c != ' ' || text.empty() || text.back() != ' ') text += c;
    text += '\n';
  }
  return owned_text(text);
}

void free_entries(ScenarioEntries& e) {
  for (u16 i = 0; i < e.count; ++i) {
    delete[] e.names[i];
    delete[] e.values[i];
  }
  delete[] e.names;
  delete[] e.values;
  // Resetting the count and pointers makes a second call harmless.
  e = ScenarioEntries{};
}

void free_goals(ScenarioGoals& g) {
  delete[] g.condition;
  delete[] g.comparison;
  delete[] g.first;
  delete[] g.second;
  delete[] g.restaurant;
  delete[] g.factor;
  g = ScenarioGoals{};
}

}  // namespace

// Lists and texts are assigned without freeing old ones, so the record must be fresh or cleared.
void parse_scenario(const u8* data, size_t size, ScenarioDef& def) {
  ScenarioLines lines(data, size);
  std::string line;

  lines.next(line);
  cut_to_field(def.title, after_colon(line));

  // Year, month, day, hour, minute; missing ones stay 0.
  lines.next(line);
  i32* start[] = {&def.start_year, &def.start_month, &def.start_day, &def.start_hour, &def.start_minute};
  bool has_colon = false;
  const std::string_view values = after_colon(line, &has_colon);
  if (has_colon) {
    size_t from = 0;
    for (i32* field : start) {
      // "2000,5" sets year 2000 and month 5; from is then 7, past the size of 6, and the other
      // fields keep their values.
      if (from > values.size()) break;
      const size_t comma = values.find(',', from);
      const size_t to = comma == std::string_view::npos ? values.size() : comma;
      *field = to_int(values.substr(from, to - from));
      from = to + 1;
    }
  }

  lines.next(line);
  def.duration = to_int(after_colon(line));
  lines.next(line);
  cut_to_field(def.script_name, after_colon(line));
  lines.next(line);
  def.special_chance = u16(to_int(after_colon(line)));
  lines.skip(2);

  def.description = read_description(lines);
  // Section headers are skipped unread, so this order alone decides which list a section fills.
  read_cities(lines, def);
  read_entries(lines, def.places);
  read_entries(lines, def.restaurants);
  read_entries(lines, def.recipes);
  read_entries(lines, def.views);
  read_goals(lines, def.win_goals);
  read_goals(lines, def.lose_goals);
}

void clear_scenario(ScenarioDef& def) {
  delete[] def.description;
  def.description = nullptr;
  // The file texts go first, while the array and its count still reach them.
  for (u16 i = 0; i < def.city_count; ++i) delete[] def.city_files[i];
  delete[] def.city_ids;
  delete[] def.city_files;
  def.city_ids = nullptr;
  def.city_files = nullptr;
  def.city_count = 0;
  free_entries(def.places);
  free_entries(def.restaurants);
  free_entries(def.recipes);
  free_entries(def.views);
  free_goals(def.win_goals);
  free_goals(def.lose_goals);
}

void ScenaRes::load_once(const char* path) {
  if (loaded_) return;
  load(path);
  // Set after load, because load calls unload, which clears the flag.
  loaded_ = 1;
}

void ScenaRes::load(const char* path) {
  unload();
  open(path, 1, 1);
  count_ = rec_count();
  // make_unique value-initialises the array, giving parse_scenario the zeroed records it needs.
  records_ = std::make_unique<ScenarioDef[]>(size_t(count_));
  for (i32 i = 1; i <= count_; ++i) {
    ScenarioDef& def = records_[size_t(i - 1)];
    def.id = u16(i);
    char name[ResLxEntry::kNameSize];
    std::snprintf(name, sizeof name, "SCENARIO%d", int(i));
    // Looked up by name, so the order of records in the archive does not matter: i = 3 asks for
    // "SCENARIO3".
    const i32 record = find(name);
    if (const u8* data = read(record)) parse_scenario(data, rec_size(record), def);
  }
  close();
}

void ScenaRes::unload() {
  // Owned texts and lists are released before the array that points to them.
  for (i32 i = 0; i < count_; ++i) clear_scenario(records_[size_t(i)]);
  records_.reset();
  count_ = 0;
  loaded_ = 0;
}

const ScenarioDef* ScenaRes::scenario(i32 i) const {
  return i >= 1 && i <= count_ ? &records_[size_t(i - 1)] : nullptr;
}
