// The level text of the tile game, the built-in default level and the
// validation that decides whether a level can be played.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/file.h"
#include "core/misc.h"
#include "game/script_res.h"
#include "game/tables/ingred_res.h"
#include "play/minigame/tile_game.h"

namespace {

// Turns level text into a board that can be played, and falls back to a built-in level when that
// fails. start chooses between load and load_file; both run begin_start, hand the bytes to
// load_level and leave the verdict to validate, which alone sets level_valid to 1. The parser is
// lenient and skips what it does not understand, so validate must run before the board is used. A
// failed level is reported in a message box and replaced, after another begin_start, by
// load_default, which passes through validate as well.
constexpr const char* kTags[] = {"[LEVEL]", "[MAP]",       "[TILETYPE]", "[OPTIONAL]",
                                 "[GOAL]",  "[TIMELIMIT]", "[TOOL]",     "[TUTORIAL]"};
// Must keep the order of kTags, since tag_of casts the index found there. kNone comes last and
// serves as the count.
enum Tag { kLevel, kMap, kTileType, kOptional, kGoal, kTimeLimit, kTool, kTutorial, kNone };

// Compares only the start of the line, so text after the closing bracket is ignored.
Tag tag_of(const char* line) {
  for (int t = 0; t < kNone; ++t)
    if (std::strncmp(line, kTags[t], std::strlen(kTags[t])) == 0) return Tag(t);
  return kNone;
}

// Line ends are left out so that skipping the indent of an empty line cannot run on into the next
// line. The cast is needed because isspace is undefined for negative char values.
bool is_blank(char c) { return c != '\r' && c != '\n' && std::isspace(static_cast<unsigned char>(c)); }

// The leading decimal number, 0 when none, kept within i32.
i32 leading_int(const char* s) {
  const long long v = std::strtoll(s, nullptr, 10);
  return i32(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Reads one line without its indent, its // comment and its trailing blanks: "  12 // x" gives
// "12". It returns false only when no input is left, so an empty line is true with an empty out.
// out must hold kMaxLine characters.
bool TileGame::read_line(const char*& cursor, u32& remaining, char* out, bool* lf_pair) {
  if (lf_pair) *lf_pair = false;
  out[0] = 0;
  if (remaining == 0) return false;
  while (remaining > 0 && is_blank(*cursor)) ++cursor, --remaining;
  size_t n = 0;
  while (remaining > 0) {
    const char c = *cursor++;
    --remaining;
    if (c == '\r' || c == '\n' || c == 0) {
      // The LF of a CR LF pair belongs to the same line end.
      if (c == '\r' && remaining > 0 && *cursor == '\n') {
        ++cursor, --remaining;
        if (lf_pair) *lf_pair = true;
      }
      break;
    }
    // A longer line is cut; the rest of it is read and dropped.
    if (n + 1 < size_t(kMaxLine)) out[n++] = c;
  }
  out[n] = 0;
  if (char* comment = std::strstr(out, "//")) *comment = 0, n = size_t(comment - out);
  while (n > 0 && std::isspace(static_cast<unsigned char>(out[n - 1]))) out[--n] = 0;
  return true;
}

// A section opens with its tag and runs until the same tag appears again or the text ends; a
// different tag inside it is read as content. Types are appended and nothing is cleared here,
// which is why callers run begin_start first.
void TileGame::load_level(const char* text, u32 size) {
  const char* cursor = text;
  u32 remaining = size;
  char line[kMaxLine];
  std::vector<std::string> map;
  i32 tool_line = 0;
  while (remaining > 0) {
    bool lf_pair = false;
    read_line(cursor, remaining, line, &lf_pair);
    // A tag line must be followed by its line end.
    if (remaining == 0 && !lf_pair) break;
    const Tag tag = tag_of(line);
    if (!line[0] || tag == kNone) continue;
    while (remaining > 0) {
      read_line(cursor, remaining, line);
      if (tag_of(line) == tag) break;
      switch (tag) {
        case kLevel:
          level = leading_int(line);
          break;
        case kMap:
          map.emplace_back(line);
          break;
        case kTileType:
        case kOptional:
          // An unknown code gives 0 and is skipped. A code listed twice is stored twice, which
          // validate allows for.
          if (const i32 id = find_ingredient(line)) (tag == kTileType ? tile_types : optional_types).push_back(u32(id));
          break;
        // The form is code:count. Cutting the line at the colon lets both halves be read in place.
        // Lines with an unknown code or a count below 1 are dropped, and a repeated code keeps its
        // last count.
        case kGoal: {
          char* colon = std::strchr(line, ':');
          if (!colon) break;
          *colon = 0;
          const i32 id = find_ingredient(line);
          const i32 n = leading_int(colon + 1);
          if (id && n > 0 && has_entry(goal_counts, id)) goal_counts[size_t(id - 1)] = u32(n);
          break;
        }
        case kTimeLimit:
          if (const i32 ms = leading_int(line); ms > 0) has_time_limit = 1, time_limit_ms = ms;
          break;
        case kTool:
          // The line's position is the tool number, so an empty line uses up a place and gives
          // that tool weight 0.
          if (tool_line < kTools) tool_weight[tool_line] = float(std::strtod(line, nullptr));
          ++tool_line;
          break;
        case kTutorial:
          if (leading_int(line) > 0) tutorial = 1;
          break;
        case kNone:
          break;
      }
    }
  }
  if (map.empty()) return;
  rows = i32(map.size());
  // The first non-empty map line sets the width for all rows: shorter lines are filled up with
  // 'X', longer ones are cut.
  cols = 0;
  for (const std::string& m : map)
    if (!m.empty()) {
      cols = i32(m.size());
      break;
    }
  // Rows and columns past the board are counted (validation refuses them)
  // but never stored.
  for (i32 i = 0; i < std::min(rows, kMaxSize); ++i) {
    const i32 r = rows - 1 - i;
    if (r >= kMaxSize) continue;
    const std::string& m = map[size_t(i)];
    for (i32 k = 0; k < std::min(cols, kMaxSize); ++k)
      cells[r][k].setup(*this, r, k, k < i32(m.size()) ? m[size_t(k)] : 'X');
  }
}

// 0 stands for no ingredient, so ids start at 1 and goal_counts is indexed by id - 1.
i32 TileGame::find_ingredient(const char* code) const {
  if (!code || !*code) return 0;
  return ingred_res.search(code);
}

// On false, out is left untouched. A code longer than out_size is cut but still ends in 0.
bool TileGame::get_ingredient_code(i32 id, char* out, size_t out_size) const {
  if (!is_valid_type(id) || !out || !out_size) return false;
  std::snprintf(out, out_size, "%s", ingred_res[id].code);
  return true;
}

bool TileGame::validate() {
  // Cleared first so that every early return below leaves the level marked as not playable.
  level_valid = 0;
  // Must come before the loops: load_level may have counted more rows or columns than cells has.
  if (rows < 1 || cols < 1 || rows > kMaxSize || cols > kMaxSize) return false;
  active_cell_count = 0;
  has_frozen_cell = 0, frozen_row = frozen_col = -1;
  for (i32 r = 0; r < rows; ++r)
    for (i32 k = 0; k < cols; ++k) {
      const TileCell& c = cells[r][k];
      if (c.active) ++active_cell_count;
      // Keeps only the first frozen cell, searching from the bottom row up and from left to right.
      if (c.active && c.is_frozen() && !has_frozen_cell) has_frozen_cell = 1, frozen_row = r, frozen_col = k;
    }
  if (active_cell_count < 1) return false;
  column_bottoms.clear();
  if (!find_column_ends()) return false;
  // A run needs three playing cells side by side somewhere.
  auto playing = [&](i32 r, i32 k) {
    const TileCell* c = cell(r, k);
    return c && c->active && !c->pass_through;
  };
  bool line = false;
  for (i32 r = 0; r < rows && !line; ++r)
    for (i32 k = 0; k < cols && !line; ++k)
      line = (playing(r, k) && playing(r, k + 1) && playing(r, k + 2)) ||
             (playing(r, k) && playing(r + 1, k) && playing(r + 2, k));
  if (!line) return false;
  if (tile_types.empty()) return false;
  // With fewer than three kinds the dealing rule leaves holes that never
  // refill, and a single kind has no move at all.
  if (std::set<u32>(tile_types.begin(), tile_types.end()).size() < 3) return false;
  // Each goal must be a type that can be dealt, or it could never be met. goal_type_count adds up
  // entries of tile_types, so a goal type listed twice counts as 2.
  goal_type_count = 0;
  u64 goal_sum = 0;
  for (i32 t = 1; t <= type_count_ && size_t(t) <= goal_counts.size(); ++t) {
    const u32 g = goal_counts[size_t(t - 1)];
    if (!g) continue;
    const i32 n = i32(std::count(tile_types.begin(), tile_types.end(), u32(t)));
    if (!n) return false;
    goal_type_count += n;
    goal_sum += g;
  }
  if (goal_sum < 1) return false;
  if (has_time_limit && time_limit_ms <= 0) return false;
  // Runs only after all checks have passed, so the screen never lays out a refused board.
  view().layout_board(*this);
  level_valid = 1;
  return true;
}

// format must hold exactly one %s. Nothing is returned; callers read level_valid, which
// load_default has set through validate.
void TileGame::fallback_to_default(const char* format, const char* name) {
  char text[400];
  std::snprintf(text, sizeof text, format, name);
  msg_box.show(text);
  load_default();
}

bool TileGame::load(const char* name) {
  begin_start();
  if (!name || !*name || std::strcmp(name, "default") == 0) return load_default();
  u32 size = 0;
  // A name longer than kMaxName is not looked up and ends in the same message as a missing level.
  const u8* bytes = std::strlen(name) <= kMaxName ? script_res.get_tile_game_level(name, size) : nullptr;
  if (!bytes || size == 0) {
    fallback_to_default("TileGame %s does not exist! Loading the default map instead!", name);
    return level_valid;
  }
  const std::vector<char> text(bytes, bytes + size);
  load_level(text.data(), size);
  if (!validate()) {
    // The refused level has already filled the type lists and goals, and load_default appends to
    // those lists, so the state is started afresh.
    begin_start();
    fallback_to_default("TileGame %s is not a valid level! Loading the default map instead!", name);
  }
  return level_valid;
}

bool TileGame::load_file(const char* path) {
  begin_start();
  File f;
  if (!path || !Misc::file_exists(path) || !f.open(path, 0)) {
    fallback_to_default("File %s does not exist! Loading the default map instead!", path ? path : "");
    return level_valid;
  }
  const i32 size = std::max(f.size(), 0);
  // The extra byte keeps the buffer from being empty for an empty file; only size bytes are
  // parsed.
  std::vector<char> text(size_t(size) + 1, 0);
  const bool read = size == 0 || f.read(text.data(), u32(size));
  f.close();
  if (read) load_level(text.data(), u32(size));
  if (!read || !validate()) {
    begin_start();
    fallback_to_default("TileGame %s is not a valid level! Loading the default map instead!", path);
  }
  return level_valid;
}

bool TileGame::load_default() {
  for (i32 r = 0; r < kMaxSize; ++r)
    for (i32 k = 0; k < kMaxSize; ++k) cells[r][k].reset();
  rows = cols = kMaxSize;
  for (i32 r = 0; r < rows; ++r)
    for (i32 k = 0; k < cols; ++k) cells[r][k].setup(*this, r, k, '1');
  add_default_tile_types(5);
  set_default_goals(5, 100);
  set_default_time_limit();
  return validate();
}

// Takes the first n ingredients that have both a code and a picture stem, or fewer if the table
// runs out.
void TileGame::add_default_tile_types(i32 n) {
  for (i32 id = 1; id <= type_count_ && n > 0; ++id)
    if (ingred_res[id].code[0] && ingred_res[id].text[0]) tile_types.push_back(u32(id)), --n;
}

// The filter must stay the same as in add_default_tile_types: goals then land on the very types
// being dealt, which validate demands.
void TileGame::set_default_goals(i32 n, i32 count) {
  for (i32 id = 1; id <= type_count_ && n > 0; ++id)
    if (ingred_res[id].code[0] && ingred_res[id].text[0]) {
      if (size_t(id) <= goal_counts.size()) goal_counts[size_t(id - 1)] = u32(count);
      --n;
    }
}

void TileGame::set_default_time_limit() {
  has_time_limit = 1;
  time_limit_ms = 60000;
}

// Each step adds half of the current limit: 60000 ms with n = 2 becomes 120000. The sum is made in
// double and capped, so a large n cannot overflow. Levels without a limit stay as they are.
void TileGame::make_easier(i32 n) {
  if (!has_time_limit || n < 1) return;
  const double longer = double(time_limit_ms) + double(time_limit_ms) * 0.5 * double(n);
  time_limit_ms = i32(std::min(longer, double(INT32_MAX)));
}

void TileGame::start(const char* level_name, i32 game_slot, i32 easier_steps, u8 from_file) {
  if (from_file)
    load_file(level_name);
  else
    load(level_name);
  // Has to follow the loading, which sets the limit being stretched. The view is opened last, once
  // the level, its limit and the slot are in place.
  make_easier(easier_steps);
  slot = game_slot;
  view().open_game(game_slot);
}
