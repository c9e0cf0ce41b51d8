/*
 * Reads an archive of lane texts into one model per record, lets the models be edited, and writes
 * them back as text. A model holds points, lights and lane sets that refer to each other by
 * numbers counted from 1, so each removal also renumbers the references. Loading parses every
 * record before it replaces the old models, and it drops the name index, which has to be sorted
 * again afterwards. Until then names are found by a plain walk. A malformed text ends in a fatal
 * error that names the archive, the entry and the item.
 */
#include "world/traffic/road_res_2.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/err.h"
#include "core/file.h"
#include "core/file_txt.h"
#include "core/res_lx.h"
#include "game/tables/table_model.h"
#include "mesh/actor_def.h"
#include "platform/ascii_text.h"
#include "platform/file_io.h"

RoadRes2 road_res_2;

namespace {

constexpr float kDegToRad = 0.017453292f;

// The file name part of a path (no folder, no extension), cut to `n`.
void name_part(char* dest, int n, const char* path) {
  // The dot is looked for only behind the last separator, so a dot in a folder name does not
  // count: "A.B\\C25.TXT" gives "C25". The buffer needs n + 1 bytes, for the closing zero.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  const char* dot = std::strrchr(name, '.');
  size_t len = dot ? size_t(dot - name) : std::strlen(name);
  if (len > size_t(n)) len = size_t(n);
  std::memcpy(dest, name, len);
  dest[len] = 0;
}

// Reads one lane text token by token. Every count is checked against what
// the rest of the text can hold before anything is allocated from it.
class LaneTextReader {
 public:
  // Keeps the text by reference and both names as bare pointers, so all three must outlive the
  // reader.
  LaneTextReader(FileTxt& txt, const char* archive, const char* entry) : txt_(txt), archive_(archive), entry_(entry) {}

  [[noreturn]] void fail(const char* what, const char* item) {
    err.fatal("%s: road lane text %s: %s (%s)", archive_, entry_, what, item);
  }

  const char* token(const char* item) {
    const char* t = txt_.get_token();
    if (!t) fail("the text ends early", item);
    return t;
  }
  const char* peek() { return txt_.get_token(0); }
  // Passes over one token without checking what it is; the caller relies on position alone for
  // brackets and keywords.
  void skip(const char* item) { token(item); }

  i32 integer(const char* item) {
    const char* t = token(item);
    char* end = nullptr;
    const long v = std::strtol(t, &end, 10);
    // The whole token has to be a number: "12x" stops at the x and is refused, as is a token with
    // no digits.
    if (end == t || *end || v < INT32_MIN || v > INT32_MAX) fail("not a whole number", item);
    return i32(v);
  }
  float real(const char* item) {
    const char* t = token(item);
    char* end = nullptr;
    const double v = std::strtod(t, &end);
    if (end == t || *end) fail("not a number", item);
    return float(v);
  }

  // A count of records of at least `tokens` tokens each (a token and its
  // separator take two bytes or more).
  i32 count(const char* item, int tokens) {
    const i32 n = integer(item);
    if (n < 0) fail("negative count", item);
    check_room(n, tokens, item);
    return n;
  }
  void check_room(i32 n, int tokens, const char* item) {
    // The 1 added stands for the separator the last token may lack. Ten records of 5 tokens need
    // 10 * 5 * 2 = 100, so 99 bytes left are enough and 98 are not. The product is taken in 64
    // bits so that a huge count cannot wrap round and pass.
    const u64 rest = txt_.text_size() - u32(txt_.cursor() - txt_.text()) + 1;
    if (u64(n) * u64(tokens) * 2 > rest) fail("count larger than the text holds", item);
  }

 private:
  FileTxt& txt_;
  const char* archive_;
  const char* entry_;
};

// A null token, the end of the text, matches nothing, so an optional section that is absent there
// is simply passed by.
bool keyword(const char* token, const char* word) { return token && equal_nocase(token, word); }

}  // namespace

// Case is ignored. Any other word, including the "UNKNOWN" that road_point_type_name writes, gives
// the unknown type, which the reader reports but still stores.
RoadPointType road_point_type_of(const char* name) {
  if (equal_nocase(name, "CAR")) return ROAD_POINT_CAR;
  if (equal_nocase(name, "WALKER")) return ROAD_POINT_WALKER;
  return ROAD_POINT_UNKNOWN;
}

const char* road_point_type_name(u32 type) {
  return type == ROAD_POINT_CAR ? "CAR" : type == ROAD_POINT_WALKER ? "WALKER" : "UNKNOWN";
}

// ---- RoadLaneModel ----

RoadLaneModel::RoadLaneModel() = default;
RoadLaneModel::~RoadLaneModel() = default;
RoadLaneModel::RoadLaneModel(RoadLaneModel&&) noexcept = default;
RoadLaneModel& RoadLaneModel::operator=(RoadLaneModel&&) noexcept = default;

// Loads the actor on the first call and shares it afterwards, when the arguments no longer matter.
// The folder comes from model_path up to its last backslash: "ROAD\\X25" gives "ITEM\\ROAD\\", and
// a path without one gives "ITEM\\". The count rises even when the load yields null, and the next
// call then tries again. Pair each call with release_actor.
ActorDef* RoadLaneModel::acquire_actor(const char* model_path, const char* model_file) {
  if (!actor_def) {
    std::string folder = "ITEM\\";
    if (const char* last = std::strrchr(model_path, '\\')) folder.append(model_path, size_t(last - model_path + 1));
    actor_def.reset(table_model::load(folder.c_str(), model_file));
  }
  ++ref_count;
  return actor_def.get();
}

void RoadLaneModel::release_actor() {
  // The last release deletes the actor; a release with the count already at 0 does nothing.
  if (ref_count > 0 && --ref_count == 0) actor_def.reset();
}

void RoadLaneModel::free() {
  points.clear();
  for (RoadLaneSet& set : sets) {
    set.from_points.clear();
    set.to_points.clear();
    set.lane_values.clear();
    set.lights.clear();
    set.light_count = 0;
  }
  sets.clear();
  lights.clear();
  light_count = 0;
  // An actor still held here means that some user has not called release_actor. It is deleted all
  // the same, so the pointers handed out by acquire_actor end here.
  if (actor_def) {
    err.message("Road info reference error");
    actor_def.reset();
    ref_count = 0;
  }
}

i32 RoadLaneModel::add_point(const RoadLanePoint& point) {
  points.push_back(point);
  return point_count = i32(points.size());
}

void RoadLaneModel::remove_point(i32 n) {
  if (n < 1 || n > point_count) return;
  points.erase(points.begin() + (n - 1));
  point_count = i32(points.size());
  // Lanes that touch the point go first and the higher numbers move down after that; the other way
  // round, point n + 1 would have become n and lose its lanes too. Removing point 3 drops lane (3,
  // 5) and turns (2, 5) into (2, 4).
  for (RoadLaneSet& set : sets) {
    // Runs backwards so that an erase shifts only lanes already checked. The three lane lists run
    // in parallel and must be erased at the same index.
    for (i32 i = set.lane_count - 1; i >= 0; --i) {
      if (set.from_points[size_t(i)] == u32(n) || set.to_points[size_t(i)] == u32(n)) {
        set.from_points.erase(set.from_points.begin() + i);
        set.to_points.erase(set.to_points.begin() + i);
        set.lane_values.erase(set.lane_values.begin() + i);
        --set.lane_count;
      }
    }
    for (i32 i = 0; i < set.lane_count; ++i) {
      if (set.from_points[size_t(i)] > u32(n)) --set.from_points[size_t(i)];
      if (set.to_points[size_t(i)] > u32(n)) --set.to_points[size_t(i)];
    }
  }
}

i32 RoadLaneModel::add_lane_set(bool always_on) {
  RoadLaneSet& set = sets.emplace_back();
  lane_set_count = i32(sets.size());
  // A set that is not always on has its own number as its phase, the same value read_lanes gives
  // it.
  set.phase = always_on ? RoadLaneSet::kAlwaysOn : u32(lane_set_count);
  return lane_set_count;
}

void RoadLaneModel::remove_lane_set(i32 n) {
  if (n < 1 || n > lane_set_count) return;
  sets.erase(sets.begin() + (n - 1));
  lane_set_count = i32(sets.size());
  // Only the sets behind the removed one have moved. With set 2 of 4 gone, the old sets 3 and 4
  // take phases 2 and 3, while always-on sets keep their mark.
  for (i32 i = n - 1; i < lane_set_count; ++i)
    if (sets[size_t(i)].phase != RoadLaneSet::kAlwaysOn) sets[size_t(i)].phase = u32(i + 1);
}

// Adds a one-way lane, so (1, 2) and (2, 1) can both exist in a set. The range test comes first
// because the points are indexed by these numbers below; it fails without a message, unlike a
// duplicate or a mismatch of types.
bool RoadLaneModel::add_lane_link(i32 set_n, u32 from, u32 to, float value) {
  if (set_n < 1 || set_n > lane_set_count || from < 1 || to < 1 || from > u32(point_count) || to > u32(point_count) ||
      from == to)
    return false;
  RoadLaneSet& set = sets[size_t(set_n - 1)];
  for (i32 i = 0; i < set.lane_count; ++i)
    if (set.from_points[size_t(i)] == from && set.to_points[size_t(i)] == to) {
      err.message("Lane Link already exist");
      return false;
    }
  if (points[from - 1].type != points[to - 1].type) {
    err.message("Lane Node Type not match");
    return false;
  }
  set.from_points.push_back(from);
  set.to_points.push_back(to);
  set.lane_values.push_back(value);
  ++set.lane_count;
  return true;
}

// Removes the first lane with exactly this direction. A set number out of range gives the same
// message as a missing lane.
bool RoadLaneModel::remove_lane_link(i32 set_n, u32 from, u32 to) {
  if (set_n >= 1 && set_n <= lane_set_count) {
    RoadLaneSet& set = sets[size_t(set_n - 1)];
    for (i32 i = 0; i < set.lane_count; ++i)
      if (set.from_points[size_t(i)] == from && set.to_points[size_t(i)] == to) {
        set.from_points.erase(set.from_points.begin() + i);
        set.to_points.erase(set.to_points.begin() + i);
        set.lane_values.erase(set.lane_values.begin() + i);
        --set.lane_count;
        return true;
      }
  }
  err.message("Lane Link not found");
  return false;
}

i32 RoadLaneModel::add_light(const RoadLaneLight& light) {
  lights.push_back(light);
  return light_count = i32(lights.size());
}

void RoadLaneModel::remove_light(i32 n) {
  if (n < 1 || n > light_count) return;
  lights.erase(lights.begin() + (n - 1));
  light_count = i32(lights.size());
  for (RoadLaneSet& set : sets) {
    // The removed number has to go before the higher ones shift, or the old n + 1 could not be
    // told from it: {1, 2, 3} without light 2 becomes {1, 2}.
    std::erase(set.lights, u32(n));
    for (u32& l : set.lights)
      if (l > u32(n)) --l;
    set.light_count = i32(set.lights.size());
  }
}

// Writes the sections in the order read_lanes expects them, so a change to one needs the same
// change in the other. Numbers keep two decimals, so finer detail is lost on the way through the
// text. Angles are radians in memory and degrees in the text: 1.5708 is written as 90.00.
std::string RoadLaneModel::text() const {
  std::string out;
  char line[160];
  const auto put = [&](const char* fmt, auto... args) {
    std::snprintf(line, sizeof line, fmt, args...);
    out += line;
    out += "\r\n";
  };
  if (model_name[0]) put("ModelName : %s", model_name);
  put("RoadLanePointCount : %d", point_count);
  for (const RoadLanePoint& p : points)
    put("%s : ( %.2f, %.2f, %.2f )", road_point_type_name(p.type), double(p.x), double(p.y), double(p.z));
  // The section is left out when there are no lights, which the reader accepts because it peeks
  // for the keyword.
  if (light_count > 0) {
    put("RoadLaneTrafficLightCount : %d", light_count);
    for (const RoadLaneLight& l : lights)
      put("%s : ( %.2f, %.2f, %.2f, %.2f )", road_point_type_name(l.type), double(l.x), double(l.y), double(l.z),
          double(l.angle / kDegToRad));
  }
  put("RoadLaneSetCount : %d", lane_set_count);
  for (const RoadLaneSet& set : sets) {
    // An always-on set is written without its light list, even if it has one.
    if (set.phase == RoadLaneSet::kAlwaysOn) {
      put("RoadLaneSetAlwaysOn : %d", 1);
    } else {
      put("RoadLaneSetTrafficLightCount : %d", set.light_count);
      for (u32 l : set.lights) put("( %u )", l);
    }
    put("RoadLaneCount : %d", set.lane_count);
    for (i32 i = 0; i < set.lane_count; ++i)
      put("( %u, %u ) : %.2f", set.from_points[size_t(i)], set.to_points[size_t(i)],
          double(set.lane_values[size_t(i)]));
  }
  return out;
}

// ---- RoadRes2 ----

void RoadRes2::init(const char* path) {
  load(path);
  ready = 1;
}

void RoadRes2::deinit() {
  for (RoadLaneModel& m : models) m.free();
  models.clear();
  name_index.clear();
  model_count = 0;
  ready = 0;
}

// Leaves ready at 0, because the deinit inside clears it; init sets it only after this returns.
// Pointers from get_model_lanes do not survive a load.
void RoadRes2::load(const char* path) {
  ResLx res;
  res.open(path, 0, 0);
  std::vector<RoadLaneModel> loaded(size_t(res.rec_count()));
  for (i32 n = 1; n <= res.rec_count(); ++n) {
    RoadLaneModel& m = loaded[size_t(n - 1)];
    m.record_number = u32(n);
    name_part(m.entry_name, RoadLaneModel::kEntryNameLen, res.index_entry(n)->name);
    u32 size = 0;
    File* file = res.seek_rec(n, &size);
    if (!file) err.fatal("%s: road lane text %s cannot be read", path, m.entry_name);
    FileTxt txt(*file, size);
    read_lanes(m, txt, path, m.entry_name);
    // A text without a model name takes the name of its archive entry.
    if (!m.model_name[0]) name_part(m.model_name, RoadLaneModel::kModelNameLen, m.entry_name);
  }
  res.close();
  // Comes after all records are parsed, so the old models stay in place while the new ones are
  // read. It also empties the name index, whose record numbers belong to the old list.
  deinit();
  models = std::move(loaded);
  model_count = i32(models.size());
}

// Points and lights are read before the lane sets, since the numbers in a set are checked against
// both counts. The token counts given for the room checks are lower bounds, enough to stop an
// absurd count before a resize.
void RoadRes2::read_lanes(RoadLaneModel& m, FileTxt& txt, const char* archive, const char* entry) {
  LaneTextReader in(txt, archive, entry);
  char item[64];
  if (keyword(in.peek(), "ModelName")) {
    in.skip("ModelName");
    name_part(m.model_name, RoadLaneModel::kModelNameLen, in.token("ModelName"));
  }
  in.skip("RoadLanePointCount");
  m.point_count = in.count("point count", 5);
  m.points.resize(size_t(m.point_count));
  for (i32 i = 0; i < m.point_count; ++i) {
    std::snprintf(item, sizeof item, "point %d", i + 1);
    RoadLanePoint& p = m.points[size_t(i)];
    p.type = road_point_type_of(in.token(item));
    if (!p.type) err.message("Unknown road point type");
    in.skip(item);
    p.x = in.real(item);
    p.y = in.real(item);
    p.z = in.real(item);
    in.skip(item);
  }
  if (keyword(in.peek(), "RoadLaneTrafficLightCount")) {
    in.skip("traffic-light count");
    // Read as a plain integer, because count() would make a negative number fatal.
    const i32 n = in.integer("traffic-light count");
    // Below 1: no lights.
    if (n >= 1) {
      in.check_room(n, 6, "traffic-light count");
      m.light_count = n;
      m.lights.resize(size_t(n));
      for (i32 i = 0; i < n; ++i) {
        std::snprintf(item, sizeof item, "traffic light %d", i + 1);
        RoadLaneLight& l = m.lights[size_t(i)];
        l.type = road_point_type_of(in.token(item));
        if (!l.type) err.message("Unknown road point type (Traffic Light)");
        in.skip(item);
        l.x = in.real(item);
        l.y = in.real(item);
        l.z = in.real(item);
        l.angle = in.real(item) * kDegToRad;
        in.skip(item);
      }
    }
  }
  in.skip("RoadLaneSetCount");
  m.lane_set_count = in.count("lane set count", 2);
  m.sets.resize(size_t(m.lane_set_count));
  for (i32 s = 0; s < m.lane_set_count; ++s) {
    RoadLaneSet& set = m.sets[size_t(s)];
    set.phase = u32(s + 1);
    // The always-on and light entries may come in either order or be missing. The first token that
    // is neither ends the loop and is taken as the keyword of the lane count.
    for (;;) {
      // Set again on each turn, because the light list below reuses the buffer for its own
      // messages.
      std::snprintf(item, sizeof item, "lane set %d", s + 1);
      const char* t = in.token(item);
      if (keyword(t, "RoadLaneSetAlwaysOn")) {
        if (in.integer(item)) set.phase = RoadLaneSet::kAlwaysOn;
      } else if (keyword(t, "RoadLaneSetTrafficLightCount")) {
        const i32 n = in.integer(item);
        // A second light list in the same set replaces the first.
        set.lights.clear();
        set.light_count = 0;
        if (n >= 1) {
          in.check_room(n, 3, item);
          set.lights.resize(size_t(n));
          set.light_count = n;
          for (i32 i = 0; i < n; ++i) {
            std::snprintf(item, sizeof item, "light %d of lane set %d", i + 1, s + 1);
            in.skip(item);
            const i32 l = in.integer(item);
            if (l < 1 || l > m.light_count) in.fail("no such traffic light", item);
            set.lights[size_t(i)] = u32(l);
            in.skip(item);
          }
        }
      } else {
        break;  // the lane count's keyword
      }
    }
    set.lane_count = in.count(item, 4);
    set.from_points.resize(size_t(set.lane_count));
    set.to_points.resize(size_t(set.lane_count));
    set.lane_values.resize(size_t(set.lane_count));
    for (i32 i = 0; i < set.lane_count; ++i) {
      std::snprintf(item, sizeof item, "lane %d of lane set %d", i + 1, s + 1);
      in.skip(item);
      const i32 from = in.integer(item);
      const i32 to = in.integer(item);
      in.skip(item);
      set.lane_values[size_t(i)] = in.real(item);
      if (from < 1 || from > m.point_count || to < 1 || to > m.point_count) in.fail("no such lane point", item);
      // add_lane_link refuses such a lane too, so neither way of filling a set can bring one in.
      if (from == to) in.fail("a lane from a point to itself", item);
      set.from_points[size_t(i)] = u32(from);
      set.to_points[size_t(i)] = u32(to);
    }
  }
}

RoadLaneModel* RoadRes2::get_model_lanes(i32 n) {
  return n >= 1 && n <= model_count ? &models[size_t(n - 1)] : nullptr;
}

// Looks up the entry name, not the model name, ignoring case, and returns a record number or 0.
// With or without the index, equal names give the lowest record number. The index must match the
// current models, so sort it again after an entry name changes.
i32 RoadRes2::find_model(const char* name) const {
  if (!name_index.empty()) {
    // The first of equal names in the index, which keeps record order.
    const auto at = std::lower_bound(name_index.begin(), name_index.end(), name, [&](i32 rec, const char* key) {
      return compare_nocase(models[size_t(rec - 1)].entry_name, key) < 0;
    });
    return at != name_index.end() && equal_nocase(models[size_t(*at - 1)].entry_name, name) ? *at : 0;
  }
  for (i32 n = 1; n <= model_count; ++n)
    if (equal_nocase(models[size_t(n - 1)].entry_name, name)) return n;
  return 0;
}

void RoadRes2::sort_index() {
  name_index.resize(size_t(model_count));
  for (i32 n = 1; n <= model_count; ++n) name_index[size_t(n - 1)] = n;
  // The sort is stable so that equal names stay in record order, which the lower-bound search in
  // find_model depends on.
  std::stable_sort(name_index.begin(), name_index.end(), [&](i32 a, i32 b) {
    return compare_nocase(models[size_t(a - 1)].entry_name, models[size_t(b - 1)].entry_name) < 0;
  });
}

// Writes one text file per model, named after its entry without the extension that loading cut
// off. A null folder means RESOURCE, and the folder is created when it does not exist.
void RoadRes2::save(const char* folder) const {
  std::string dir = folder ? folder : "RESOURCE";
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  if (!plat::dir_exists(dir.c_str())) plat::create_directory(dir.c_str());
  for (const RoadLaneModel& m : models) {
    const std::string text = m.text();
    File file;
    file.create((dir + m.entry_name).c_str());
    file.write(text.data(), u32(text.size()));
    file.close();
  }
}
