// Face morph keys: the key line format, a unit's timed key list and its
// application to the face's morph targets, and the INTRO converter.
#include "world/unit/unit_morph.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/file.h"
#include "core/misc.h"
#include "mesh/actor.h"
#include "mesh/morph_def.h"
#include "platform/ascii_text.h"
#include "world/unit/unit.h"

namespace {

constexpr float kFullWeight = 100;
// 21 name bytes, 681 key bytes and three 4-byte counters make 714, which must equal the unit's
// record size.
static_assert(UnitMorphKey::kSize == Unit::kMorphRecordSize);

// Cuts the name to size - 1 characters and terminates it; size must be at least 1, or size - 1
// wraps round.
void copy_name(char* dest, size_t size, const char* src, size_t length) {
  const size_t n = std::min(length, size - 1);
  std::memcpy(dest, src, n);
  dest[n] = 0;
}

// Seconds to whole milliseconds, kept within the counter's range.
u32 to_ms(float seconds) {
  const double ms = double(seconds) * 1000.0;
  // The negated test also turns a time that is no number into 0, and the upper bound is checked
  // before the cast, which is undefined for values out of range.
  if (!(ms > 0)) return 0;
  if (ms >= double(std::numeric_limits<u32>::max())) return std::numeric_limits<u32>::max();
  return u32(ms);
}

// Lines of a text cut to the longest key line.
std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, std::min<size_t>(end - at, MorphKey::kMaxLine)));
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

// A file's whole text; false when it cannot be read.
bool read_text(const char* path, std::string& out) {
  if (!Misc::file_exists(path)) return false;
  File file;
  if (!file.open(path, 0)) return false;
  const i32 size = file.size();
  out.assign(size_t(std::max(size, 0)), '\0');
  return size <= 0 || file.read(out.data(), u32(size));
}

// A name that leaves SCRIPT\UNIT\ or names a drive.
bool leaves_folder(const char* name) {
  return std::strpbrk(name, "\\/") || std::strstr(name, "..") ||
         (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

// ---- the converter ----

using KeyList = std::vector<MorphKey>;

// Merged into a key of the same time, else inserted before the first later one.
void insert_key(KeyList& list, const MorphKey& key) {
  // Keeps the list ascending with one key per time, which merge_key relies on to find neighbours.
  // The loop must end after an insert, because that invalidates the iterator.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->time == key.time) {
      for (i32 i = 0; i < key.count; ++i) it->add_target(key.targets[i].name, key.targets[i].weight);
      return;
    }
    if (it->time > key.time) {
      list.insert(it, key);
      return;
    }
  }
  list.push_back(key);
}

void insert_one(KeyList& list, float time, const char* name, float weight) {
  MorphKey k;
  k.time = time;
  k.add_target(name, weight);
  insert_key(list, k);
}

KeyList read_key_file(const std::string& text) {
  KeyList list;
  MorphKey key;
  for (const std::string& line : text_lines(text))
    if (key.parse(line.c_str()) && key.valid()) insert_key(list, key);
  return list;
}

float weight_of(const MorphKey& key, const char* name) {
  for (i32 i = 0; i < key.count; ++i)
    if (equal_nocase(key.targets[i].name, name)) return key.targets[i].weight;
  return 0;
}

bool has_target(const MorphKey& key, const char* name) {
  for (i32 i = 0; i < key.count; ++i)
    if (equal_nocase(key.targets[i].name, name)) return true;
  return false;
}

// K's targets, preceded by the other file's keys of the other kind
// interpolated to K's time.
void merge_key(KeyList& out, const MorphKey& k, const KeyList& other) {
  // Among the other list's keys of a different first kind, p becomes the last one not later than k
  // and n the first one not earlier.
  const MorphKey *p = nullptr, *n = nullptr;
  for (const MorphKey& o : other) {
    if (o.first_kind() == k.first_kind()) continue;
    if (o.time <= k.time) p = &o;
    if (o.time >= k.time && !n) n = &o;
  }
  // In doubles, so that times far apart do not overflow the span into a
  // weight that is no number; a time that is no number has no neighbours.
  const bool finite = std::isfinite(k.time) && p && n && std::isfinite(p->time) && std::isfinite(n->time);
  // A neighbour at exactly k's time needs no interpolation: convert_intro passes it through here
  // in its own right and insert_key joins the two.
  if (finite && p->time != k.time && n->time != k.time) {
    // With p at 1 s, n at 3 s and k at 1.5 s, f is 0.25 and g 0.75. A target weighing 80 in p and
    // 40 in n gets 0.75 * 80 + 0.25 * 40 = 70; one found only in n at 40 gets 10.
    const double span = double(n->time) - p->time;
    const float f = float((double(k.time) - p->time) / span), g = float((double(n->time) - k.time) / span);
    for (i32 i = 0; i < p->count; ++i) {
      const MorphKeyTarget& t = p->targets[i];
      insert_one(out, k.time, t.name, (1 - f) * t.weight + f * weight_of(*n, t.name));
    }
    // Targets that p has too were done above; a second insert would add to their weight.
    for (i32 i = 0; i < n->count; ++i)
      if (!has_target(*p, n->targets[i].name))
        insert_one(out, k.time, n->targets[i].name, (1 - g) * n->targets[i].weight);
  }
  for (i32 i = 0; i < k.count; ++i) insert_one(out, k.time, k.targets[i].name, k.targets[i].weight);
}

}  // namespace

// ---- the key ----

bool MorphKey::parse(const char* line) {
  *this = MorphKey{};
  if (!line || !*line || *line == '/') return false;
  const char* mark = std::strstr(line, "s,");
  if (!mark) mark = std::strstr(line, "S,");
  if (!mark) return false;
  // A key whose time is no number is no key.
  char* number_end = nullptr;
  time = std::strtof(line, &number_end);
  if (number_end == line || !std::isfinite(time)) return false;
  const char* at = mark + 2;
  // Segments are split at '|' and end after kMaxTargets; the rest of the line is dropped.
  // "2.5s,Smile[50]|Blink" gives Smile 50 and Blink 100, since a segment without a bracket has
  // full weight.
  for (i32 i = 0; i < kMaxTargets; ++i) {
    const char* bar = std::strchr(at, '|');
    const char* end = bar ? bar : at + std::strlen(at);
    const char* open = static_cast<const char*>(std::memchr(at, '[', size_t(end - at)));
    float weight = kFullWeight;
    if (open) weight = std::strtof(std::string(open + 1, end).c_str(), nullptr);
    if (!(weight >= 0)) weight = 0;  // also a weight that is no number
    weight = std::min(weight, kFullWeight);
    char name[MorphKeyTarget::kNameSize];
    copy_name(name, sizeof name, at, size_t((open ? open : end) - at));
    add_target(name, weight);
    if (!bar) break;
    at = bar + 1;
  }
  return true;
}

i32 MorphKey::add_target(const char* name, float weight) {
  for (i32 i = 0; i < count; ++i)
    if (equal_nocase(targets[i].name, name)) {
      targets[i].weight = std::clamp(targets[i].weight + weight, 0.0f, kFullWeight);
      return i + 1;
    }
  if (count >= kMaxTargets) return 0;
  MorphKeyTarget& t = targets[count++];
  copy_name(t.name, sizeof t.name, name, std::strlen(name));
  // The test sees case, unlike the name comparison above: "EX" gives kind 2, "ex" kind 1.
  t.kind = std::strncmp(t.name, "EX", 2) == 0 ? 2 : 1;
  t.weight = weight;
  return count;
}

bool MorphKey::valid() const {
  if (count == 0) return false;
  // One unnamed or weightless target rejects the whole key; "2s," parses to a single unnamed
  // target and fails here.
  for (i32 i = 0; i < count; ++i)
    if (!targets[i].name[0] || targets[i].weight == 0) return false;
  return true;
}

void MorphKey::write(File& file) const {
  std::string line = misc.format_real(time, 1);
  line += "s,";
  for (i32 i = 0; i < count; ++i) {
    if (i) line += '|';
    line += targets[i].name;
    // A full weight is left out because parse takes a missing bracket as 100. Fractions are cut:
    // 62.5 is written as 62.
    if (targets[i].weight != kFullWeight) line += "[" + std::to_string(i32(targets[i].weight)) + "]";
  }
  line += "\r\n";
  file.write(line.data(), u32(line.size()));
}

void MorphKey::write_image(ByteWriter& w) const {
  w.put_f32(time);
  // All slots are written, used or not, so the image keeps its fixed size of 4 + 25 * 27 + 2 = 681
  // bytes.
  for (const MorphKeyTarget& t : targets) {
    w.put_u16(t.kind);
    w.put_bytes(t.name, sizeof t.name);
    w.put_f32(t.weight);
  }
  w.put_u16(count);
}

void MorphKey::read_image(ByteReader& r) {
  time = r.take_f32();
  for (MorphKeyTarget& t : targets) {
    t.kind = r.take_u16();
    r.take_bytes(t.name, sizeof t.name);
    t.name[sizeof t.name - 1] = 0;
    t.weight = r.take_f32();
  }
  // The count is taken as it comes; UnitMorphKey::read rejects one above kMaxTargets.
  count = r.take_u16();
}

void UnitMorphKey::write(ByteWriter& w) const {
  w.put_bytes(name, sizeof name);
  key.write_image(w);
  w.put_u32(gap_ms);
  w.put_u32(time_ms);
  w.put_u32(stamp);
}

bool UnitMorphKey::read(ByteReader& r) {
  r.take_bytes(name, sizeof name);
  name[sizeof name - 1] = 0;
  key.read_image(r);
  gap_ms = r.take_u32();
  time_ms = r.take_u32();
  stamp = r.take_u32();
  // A count beyond the targets is not a key this game wrote.
  return r.ok() && key.count <= MorphKey::kMaxTargets;
}

// ---- the unit's key list ----

bool Unit::load_face_morphs(const char* name) {
  if (!name || leaves_folder(name)) return false;
  const std::string path = std::string("SCRIPT\\UNIT\\") + name + ".txt";
  std::string text;
  if (!read_text(path.c_str(), text)) return false;
  MorphKey key;
  // Valid keys are appended in file order to what the list already holds; bad lines are skipped,
  // and a file without one valid key still returns true.
  for (const std::string& line : text_lines(text))
    if (key.parse(line.c_str()) && key.valid()) add_face_morph_key(name, key);
  return true;
}

void Unit::add_face_morph_key(const char* name, const MorphKey& key) {
  UnitMorphKey e;
  copy_name(e.name, sizeof e.name, name, std::strlen(name));
  e.key = key;
  e.time_ms = to_ms(key.time);
  // The previous entry must be read before the push. Keys at 1 s and 2.5 s get time_ms 1000 and
  // 2500, and the second a gap of 1500.
  if (!morph_keys.empty()) e.gap_ms = e.time_ms - morph_keys.back().time_ms;
  morph_keys.push_back(e);
  f.morph_count = u16(morph_keys.size());
}

void Unit::clear_face_morphs() {
  morph_keys.clear();
  morph_keys.shrink_to_fit();
  f.morph_count = 0;
  f.morph_list = 0;
}

void Unit::start_face_morphs(bool loop) { start_face_morphs(loop, Misc::get_time()); }

void Unit::start_face_morphs(bool loop, u32 now) {
  // Every entry gets the same stamp, so the key times count from one common start.
  for (UnitMorphKey& e : morph_keys) e.stamp = now;
  if (loop)
    f.flags |= kMorphState;
  else
    f.flags &= u8(~kMorphState);
}

void Unit::stop_face_morphs() {
  for (UnitMorphKey& e : morph_keys) e.stamp = 0;
  f.flags &= u8(~kMorphState);
}

void Unit::update_face_morphs() { update_face_morphs(Misc::get_time()); }

void Unit::update_face_morphs(u32 now) {
  bool playing = false;
  for (UnitMorphKey& e : morph_keys) {
    if (!e.stamp) continue;
    // An entry's window opens at stamp + time_ms and lasts gap_ms. The sums are 64-bit so that
    // they cannot wrap past the 32-bit clock.
    const u64 begin = u64(e.stamp) + e.time_ms, end = begin + e.gap_ms;
    if (now >= begin && now >= end)
      e.stamp = 0;
    else
      playing = true;
  }
  // Entries still waiting for their window count as playing, so the loop starts again only when
  // the last window has closed.
  if ((f.flags & kMorphState) && !playing && !morph_keys.empty()) start_face_morphs(true, now);
}

void Unit::apply_face_morph(Actor* actor) {
  if (actor && actor->morph_count > 0 && actor->morphs && actor->morphs[0])
    apply_face_morph(*actor->morphs[0], Misc::get_time());
}

void Unit::apply_face_morph(MorphDef& face, u32 now) {
  if (morph_keys.empty()) return;
  const UnitMorphKey* active = nullptr;
  const UnitMorphKey* resting = nullptr;
  for (const UnitMorphKey& e : morph_keys) {
    const u64 begin = u64(e.stamp) + e.time_ms, end = begin + e.gap_ms;
    // Where windows overlap, the later entry in the list wins. An entry ending exactly now falls
    // to resting instead.
    if (e.stamp && begin <= now && now <= end && end != now) active = &e;
    if (!e.stamp || end == now) resting = &e;
  }
  // With no open window, the last entry that ends now or has no stamp holds the face. Before the
  // first window of a fresh start there is none, and the weights are left alone.
  if (!active) active = resting;
  if (!active) return;
  // Zeroing first releases the targets of the previous key that this one does not name.
  morph_weights.assign(size_t(std::max(face.target_count, 0)), 0.0f);
  for (i32 i = 0; i < active->key.count; ++i)
    if (const i32 t = face.find_target(active->key.targets[i].name); t > 0)
      morph_weights[size_t(t - 1)] = active->key.targets[i].weight / kFullWeight;
  face.set_weights(morph_weights.data());
}

// ---- INTRO ----

void convert_intro(int count, char** words) {
  if (count != 2) {
    err.message("Error: Illegal number of arguments: %d\r\nexpecting 2 arguments only.", count);
    return;
  }
  KeyList lists[2];
  for (i32 i = 0; i < 2; ++i) {
    std::string name = words[i] ? words[i] : "";
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The extension is looked for in any case and anywhere in the name, so "face" becomes
    // "face.TXT" and "face.txt" stays.
    if (upper.find(".TXT") == std::string::npos) name += ".TXT";
    std::string text;
    if (!read_text(name.c_str(), text)) {
      err.message("Error: File not found: %s\r\n", name.c_str());
      return;
    }
    lists[i] = read_key_file(text);
  }
  // Both inputs are fully read before INTRO.TXT is created, so it may itself be one of them. Each
  // key of either list is merged against the opposite list.
  KeyList out;
  for (i32 i = 0; i < 2; ++i)
    for (const MorphKey& k : lists[i]) merge_key(out, k, lists[1 - i]);
  File file;
  if (!file.create("INTRO.TXT")) return;
  for (const MorphKey& k : out) k.write(file);
}
