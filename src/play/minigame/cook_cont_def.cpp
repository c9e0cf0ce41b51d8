/*
 * Turns the text of a contest script into the rounds, prizes, teams, players and settings of a
 * CookContDef. Lines are cut out one at a time and sorted by their first character: a bracketed
 * heading chooses the section and number that the keys after it work on, and a key stores its
 * value there or in the team, competitor or player added last. The order of lines therefore
 * matters, since a key has to follow the record it fills. Rival skills are scaled by the game's
 * difficulty as they are read.
 */
#include "play/minigame/cook_cont_def.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/date.h"
#include "game/game.h"
#include "game/script_res.h"
#include "game/tables/cook_cont_comp_name_res.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_name_res.h"

namespace {

// A rival's skill scaled by the difficulty factor, held to what its i16
// field holds (a factor far from 1 may scale it beyond).
i16 scaled_skill(i32 skill, double factor) {
  // The negated test also catches NaN, which gives 0. Fractions are cut toward zero, so 75 at a
  // factor of 0.5 becomes 37.
  const double v = double(skill) * factor;
  if (!(v > -32768.0)) return v != v ? 0 : -32768;
  return v >= 32767.0 ? i16(32767) : i16(v);
}

bool def_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The line begins with the word, compared without regard to case over the
// word's own length.
bool starts_with_word(const std::string& text, size_t at, const char* word) {
  // The position must not lie past the end of the text, or the unsigned subtraction would wrap. A
  // match only means that the text begins this way; what follows the word is not looked at.
  const size_t n = std::strlen(word);
  if (text.size() - at < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(u8(text[at + i])) != std::tolower(u8(word[i]))) return false;
  return true;
}

// Empty fields are kept: "a,,b" gives three, a trailing comma adds an empty last one, and an empty
// value gives one empty field. Callers that count fields rely on this. Blanks around a field are
// not trimmed.
std::vector<std::string> fields_of(const std::string& value) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t comma = value.find(',', from);
    out.push_back(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return out;
    from = comma + 1;
  }
}

// Text that does not start with a number gives 0; blanks before the number are skipped.
i16 def_number(const std::string& s) { return i16(std::atoi(s.c_str())); }

// A code of a table names nothing when it is longer than a code can be.
bool code_fits(const std::string& code) { return code.size() <= size_t(CookContDef::kCodeSize); }

u16 recipe_id(const std::string& code) { return code_fits(code) ? u16(recipe_res.search(code.c_str())) : 0; }

// Compass words in the order that keeps the two-letter ones first.
void read_direction(const std::string& word, i8& dir) {
  // The values run clockwise from north in eighths of a turn. Were "s" tried first, "sw" would
  // come out as 4 instead of 5. A word that matches none leaves dir as it was.
  static const struct {
    const char* word;
    i8 value;
  } kWords[] = {{"ne", 1}, {"se", 3}, {"sw", 5}, {"nw", 7}, {"n", 0}, {"e", 2}, {"s", 4}, {"w", 6}};
  size_t at = 0;
  while (at < word.size() && def_blank(word[at])) ++at;
  for (const auto& w : kWords)
    if (starts_with_word(word, at, w.word)) {
      dir = w.value;
      return;
    }
}

// Keeps at most size - 1 characters, the room a buffer of that size has beside its terminator.
std::string cut(const std::string& text, i32 size) {
  return text.size() < size_t(size) ? text : text.substr(0, size_t(size - 1));
}

enum class Sub { none, general, cooking_skills, others, round, place, team, player_pos, next_contest };

}  // namespace

// The reading state between lines. The section and index stay in force until a heading changes
// them, and the accessors below turn them into the record a key should fill, or null when the key
// has to be ignored. Their pointers must not be kept across lines, as the vectors may grow.
struct CookContDef::Parser {
  CookContDef& d;
  double multiplier;
  Sub sub = Sub::none;
  i32 index = 0;  // the round or the finishing place the headings chose
  // A team or player record past what the contest can hold: its keys go.
  bool team_dropped = false, player_dropped = false;

  // Growing fills the gap below as well: Round3 as the first heading creates rounds 1 to 3. An
  // index of 0, from a heading without a usable digit, gives null.
  CookContRound* round(bool grow) {
    if (index < 1 || index > kMaxRounds) return nullptr;
    if (grow && i32(d.rounds.size()) < index) d.rounds.resize(size_t(index));
    return i32(d.rounds.size()) >= index ? &d.rounds[size_t(index - 1)] : nullptr;
  }
  // Unlike a round, a prize comes into being with the first key that asks for it, not with its
  // heading.
  CookContPrize* prize() {
    if (index < 1 || index > kMaxPrizes) return nullptr;
    if (i32(d.prizes.size()) < index) d.prizes.resize(size_t(index));
    return &d.prizes[size_t(index - 1)];
  }
  CookContTeam* team() { return team_dropped || d.teams.empty() ? nullptr : &d.teams.back(); }
  CookContCompetitor* cook() {
    CookContTeam* t = team();
    return t && !t->competitors.empty() ? &t->competitors.back() : nullptr;
  }
  CookContPlayer* player() { return player_dropped || d.players.empty() ? nullptr : &d.players.back(); }

  void heading(const std::string& line) {
    static const struct {
      const char* word;
      Sub sub;
    } kSubs[] = {{"General", Sub::general},      {"CookingSkills", Sub::cooking_skills},
                 {"Others", Sub::others},        {"Round", Sub::round},
                 {"Place", Sub::place},          {"Team", Sub::team},
                 {"PlayerPos", Sub::player_pos}, {"NextContest", Sub::next_contest}};
    for (const auto& s : kSubs) {
      // Position 1 skips the bracket. A heading that matches no word leaves the section and index
      // of the one before in force.
      if (!starts_with_word(line, 1, s.word)) continue;
      sub = s.sub;
      if (sub == Sub::round || sub == Sub::place) {
        const size_t at = 1 + std::strlen(s.word);
        const char c = at < line.size() ? line[at] : 0;
        // One digit is read, so "Round2" gives 2 and a bare "Round" gives 0.
        index = c >= '1' && c <= '9' ? c - '0' : 0;
        // The round is made even if no key follows, because the round keys mostly look it up
        // without growing the list, and recipe_popularity counts the rounds.
        if (sub == Sub::round) round(true);
      } else if (sub == Sub::team) {
        // Without the flag, the keys of a surplus team would overwrite the last team that was
        // kept.
        team_dropped = d.teams.size() >= size_t(kMaxTeams);
        if (!team_dropped) d.teams.emplace_back();
      }
      return;
    }
  }

  void area(const std::vector<std::string>& f, u16 (&out)[4]) {
    if (f.size() < 4) return;
    for (int i = 0; i < 4; ++i) out[i] = u16(def_number(f[size_t(i)]));
  }
  // With fewer than six fields nothing is changed, so a position is never half read.
  static bool two_positions(const std::vector<std::string>& f, u16& x, u16& y, i8& dir, u16& x2, u16& y2, i8& dir2) {
    if (f.size() < 6) return false;
    x = u16(def_number(f[0])), y = u16(def_number(f[1]));
    read_direction(f[2], dir);
    x2 = u16(def_number(f[3])), y2 = u16(def_number(f[4]));
    read_direction(f[5], dir2);
    return true;
  }
  // Splits at the first comma only, so the script part may hold more commas. Without a comma the
  // script is left as it was.
  static void next_and_script(const std::string& value, std::string& next, std::string& script) {
    const size_t comma = value.find(',');
    next = cut(value.substr(0, comma), kTextSize);
    if (comma != std::string::npos) script = cut(value.substr(comma + 1), kTextSize);
  }

  // The number of fields decides the meaning: three or more are class, type and level, two are
  // recipe and level, and one is ignored. Under CookingSkills each line adds a requirement; under
  // Place a later line replaces the earlier one.
  void skill(const std::vector<std::string>& f) {
    u16 recipe = 0, cls = 0, type = 0;
    i16 level = 0;
    if (f.size() >= 3) {
      cls = code_fits(f[0]) ? u16(recipe_res.search_class(f[0].c_str())) : 0;
      type = code_fits(f[1]) ? u16(recipe_res.search_type(f[1].c_str())) : 0;
      level = def_number(f[2]);
    } else if (f.size() == 2) {
      recipe = recipe_id(f[0]);
      level = def_number(f[1]);
    } else {
      return;
    }
    if (sub == Sub::cooking_skills) {
      d.skill_reqs.push_back({level, cls, type, recipe});
    } else if (sub == Sub::place) {
      if (CookContPrize* p = prize()) {
        p->skill_points = level;
        p->skill_recipe = recipe, p->skill_class = cls, p->skill_type = type;
      }
    }
  }

  void competitor(const std::vector<std::string>& f) {
    CookContTeam* t = team();
    if (!t || f.size() < 4) return;
    CookContCompetitor c;
    c.name_id = code_fits(f[1]) ? u16(cook_cont_comp_name_res.search(f[1].c_str())) : 0;
    // The contest's identity comes from contest_name, so that key has to stand before the
    // competitors for the final to be recognised here.
    if (c.name_id) c.model = u16(cook_cont_comp_name_res[c.name_id].model);
    // The final contest's rivals play at full strength.
    const double m = d.is_final_contest() ? 1.0 : multiplier;
    c.skill_min = scaled_skill(def_number(f[2]), m);
    c.skill_max = scaled_skill(def_number(f[3]), m);
    // Bounds given the wrong way round are put in order: 80 and 60 at a factor of 0.5 become 40
    // and 30, then a minimum of 30 and a maximum of 40.
    if (c.skill_min > c.skill_max) std::swap(c.skill_min, c.skill_max);
    c.catch_up = f.size() >= 5 ? def_number(f[4]) : 0;
    t->competitors.push_back(c);
  }

  void key(const std::string& line) {
    const size_t close = line.find('>');
    if (close == std::string::npos) return;
    const std::string value = line.substr(close + 1);
    const std::vector<std::string> f = fields_of(value);
    // Matches by prefix, so in the chain below a key that begins with another key's word must be
    // tested before it; a new "win_..." key, for example, has to come ahead of "win".
    auto is = [&](const char* word) { return starts_with_word(line, 1, word); };
    if (is("contest_name")) {
      d.contest_id = code_fits(value) ? u16(cook_cont_name_res.search(value.c_str())) : 0;
    } else if (is("award_name")) {
      d.award_name = cut(value, kAwardSize);
    } else if (is("contest_grade")) {
      // The position in the list is the grade, from 1 for International to 5 for Local. Other text
      // leaves the grade unchanged.
      static const char* const kGrades[] = {"International", "Master", "National", "Regional", "Local"};
      for (int g = 0; g < 5; ++g)
        if (starts_with_word(value, 0, kGrades[g])) {
          d.grade = u8(g + 1);
          break;
        }
    } else if (is("contest_date")) {
      // The three fields go to Date::julian in reverse order; with fewer the date stays as it was.
      if (f.size() >= 3) d.date = Date::julian(def_number(f[2]), def_number(f[1]), def_number(f[0]));
    } else if (is("contest_no_cheat")) {
      d.no_cheat = 1;
    } else if (is("skill")) {
      skill(f);
    } else if (is("recipe_class")) {
      if (CookContRound* r = round(false))
        r->recipe_class = code_fits(value) ? u16(recipe_res.search_class(value.c_str())) : 0;
    } else if (is("recipe_type")) {
      if (CookContRound* r = round(false))
        r->recipe_type = code_fits(value) ? u16(recipe_res.search_type(value.c_str())) : 0;
    } else if (is("recipe_info")) {
      const u16 id = recipe_id(value);
      if (sub == Sub::round) {
        if (CookContRound* r = round(false)) {
          r->recipe = id;
          // A known recipe brings its own class and type, replacing those read earlier for the
          // round; a later recipe_class or recipe_type line would replace them again.
          if (id) {
            r->recipe_class = u16(recipe_res[id].main_class());
            r->recipe_type = u16(recipe_res[id].default_type());
          }
        }
      } else if (sub == Sub::place) {
        if (CookContPrize* p = prize()) p->recipes.push_back(id);
      }
    } else if (is("ingred")) {
      const u16 id = code_fits(value) ? u16(ingred_res.search(value.c_str())) : 0;
      if (sub == Sub::round) {
        if (CookContRound* r = round(false)) r->ingreds.push_back(id);
      } else if (sub == Sub::place) {
        if (CookContPrize* p = prize()) p->ingreds.push_back(id);
      }
    } else if (is("min_ingred_to_use")) {
      if (CookContRound* r = round(true)) r->min_ingreds = i8(def_number(value));
    } else if (is("max_team_size")) {
      const i16 n = def_number(value);
      // Capped before the narrowing to i8, so a large number cannot wrap.
      d.max_team_size = i8(n > kMaxTeamSize ? kMaxTeamSize : n);
    } else if (is("reg_fee")) {
      d.reg_fee = float(std::atof(value.c_str()));
    } else if (is("cash")) {
      // This key and the three after it go by the index alone, not the section, so they belong
      // under a Place heading.
      if (CookContPrize* p = prize()) p->cash = float(std::atof(value.c_str()));
    } else if (is("reputation")) {
      if (CookContPrize* p = prize()) p->reputation = def_number(value);
    } else if (is("morale")) {
      if (CookContPrize* p = prize()) p->morale = def_number(value);
    } else if (is("recipe_popularity")) {
      if (CookContPrize* p = prize()) {
        p->popularity.clear();
        // A single value is kept whatever the rounds. Several are cut to the rounds known so far,
        // so the Round headings must come first: five values with three rounds keep three.
        const size_t n = f.size() == 1 ? 1 : std::min(f.size(), d.rounds.size());
        for (size_t i = 0; i < n; ++i) p->popularity.push_back(def_number(f[i]));
      }
    } else if (is("competitor")) {
      competitor(f);
    } else if (is("comp_pos")) {
      if (CookContCompetitor* c = cook())
        two_positions(f, c->start_x, c->start_y, c->start_dir, c->work_x, c->work_y, c->work_dir);
    } else if (is("comp_active_area")) {
      if (CookContTeam* t = team()) area(f, t->area);
    } else if (is("team_name")) {
      if (CookContTeam* t = team())
        t->team_name = code_fits(value) ? u16(cook_cont_comp_name_res.search(value.c_str())) : 0;
    } else if (is("comp_recipe_pos")) {
      if (CookContTeam* t = team(); t && f.size() >= 2) {
        t->recipe_pos[0] = u16(def_number(f[0])), t->recipe_pos[1] = u16(def_number(f[1]));
        t->recipe_item = 0;
      }
    } else if (is("round_admit")) {
      CookContCompetitor* c = cook();
      // The fields are pairs of a number and a recipe code; an odd count rejects the line before
      // the old list is cleared. A valid line replaces the list, up to kMaxAdmits pairs.
      if (!c || f.size() % 2 != 0) return;
      c->admits.clear();
      for (size_t i = 0; i + 1 < f.size() && c->admits.size() < size_t(kMaxAdmits); i += 2)
        c->admits.push_back({def_number(f[i]), recipe_id(f[i + 1])});
    } else if (is("player_name")) {
      CookContPlayer* p = player();
      if (!p || f.size() < 2) return;
      p->staff_id = u16(staff_res.find_by_name(unit_name_res.search(f[0].c_str()), unit_name_res.search(f[1].c_str())));
    } else if (is("player_pos")) {
      // This key, not the PlayerPos heading, adds the player record that player_name and
      // finish_pos then fill. Past the limit the flag makes those keys go unused instead of
      // changing the last player kept.
      player_dropped = d.players.size() >= size_t(kMaxPlayers);
      if (player_dropped || f.size() < 6) return;
      CookContPlayer p;
      two_positions(f, p.start_x, p.start_y, p.start_dir, p.work_x, p.work_y, p.work_dir);
      d.players.push_back(p);
    } else if (is("player_recipe_pos")) {
      if (f.size() < 2) return;
      d.recipe_pos[0] = u16(def_number(f[0])), d.recipe_pos[1] = u16(def_number(f[1]));
      d.recipe_item = 0;
    } else if (is("active_area")) {
      area(f, d.active_area);
    } else if (is("finish_pos")) {
      if (CookContPlayer* p = player())
        two_positions(f, p->win_x, p->win_y, p->win_dir, p->lose_x, p->lose_y, p->lose_dir);
    } else if (is("win")) {
      next_and_script(value, d.win_next, d.win_script);
    } else if (is("lose")) {
      next_and_script(value, d.lose_next, d.lose_script);
    }
  }
};

double CookContDef::difficulty_reduction() {
  static u32 generation = 0;
  static double value = 1.0;
  // The value is looked up again when the table's generation changes, and on every call while that
  // is still 0.
  if (generation != game_play_res.generation() || generation == 0) {
    const char* text = game_play_res.find_value("GAME", "DIFFREDU");
    value = text ? gameplay_real(text) : 1.0;
    generation = game_play_res.generation();
  }
  return value;
}

// Returns false only when no text is left; a blank line returns true with an empty string. The
// "\r\n" pair ends two lines, the second empty, which parse() skips.
bool CookContDef::read_line(const char*& pos, u32& left, std::string& line) {
  line.clear();
  if (left == 0) return false;
  while (left > 0 && *pos && *pos != '\r' && *pos != '\n' && std::isspace(u8(*pos))) ++pos, --left;
  while (left > 0) {
    const char c = *pos++;
    --left;
    // A zero byte ends the line, not the text; only the remaining size ends that.
    if (c == 0 || c == '\r' || c == '\n') break;
    // A line past the buffer keeps its start; the rest is skipped.
    if (line.size() < size_t(kLineSize)) line.push_back(c);
  }
  if (const size_t comment = line.find("//"); comment != std::string::npos) line.resize(comment);
  while (!line.empty() && std::isspace(u8(line.back()))) line.pop_back();
  return true;
}

void CookContDef::parse(const char* text, u32 size) {
  if (!text) return;
  // The factor is the reduction raised to the difficulty: 0.9 at difficulty 2 gives 0.81, turning
  // a skill of 80 into 64. Difficulty 0 gives 1, leaving skills unscaled.
  Parser p{*this, std::pow(difficulty_reduction(), double(game.difficulty))};
  std::string line;
  while (read_line(text, size, line)) {
    if (line.empty()) continue;
    switch (line[0]) {
      case '{':  // the sections only group the keys for the reader
        break;
      case '[':
        p.heading(line);
        break;
      case '<':
        p.key(line);
        break;
      default:
        break;
    }
  }
}

// Adds to what the definition already holds, since nothing is cleared first. When no script is
// found the definition stays unchanged.
void CookContDef::load(const char* name) {
  u32 size = 0;
  const u8* text = script_res.get_cook_cont_script(name, size);
  if (text) parse(reinterpret_cast<const char*>(text), size);
}

// Empties the lists only; the contest's name, grade, fee and other single values stay.
void CookContDef::release() {
  rounds.clear();
  skill_reqs.clear();
  prizes.clear();
  players.clear();
  teams.clear();
}

bool CookContDef::is_final_contest() const {
  // The test against 0 keeps a contest without a known name from matching should the search itself
  // give 0.
  return game.campaign == 1 && contest_id != 0 && contest_id == u16(cook_cont_name_res.search("FINAL"));
}

bool CookContDef::is_campaign2_final() const {
  return game.campaign == 2 && contest_id != 0 && contest_id == u16(cook_cont_name_res.search("KV2HF1"));
}
