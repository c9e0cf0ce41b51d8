/*
 * Copies gameplay constants out of the text store game_play_res into typed globals, so that
 * readers need no search by name. A table pairs each single constant's section and key with a kind
 * and the address of its global; load() and reset() both walk it through store(). The three grids
 * lie outside the table and are filled from key names built out of row and column. The store must
 * be parsed before load(), since a missing key there is fatal. The table has to be read before the
 * CM grid, whose size comes from two of its constants.
 */
#include "game/tables/game_play_const.h"

#include <cstdio>
#include <cstring>

#include "core/err.h"
#include "game/tables/game_play_res.h"

// Having static storage, these all start at 0, so code running before load() sees the same values
// as after reset().
float ucemtr, ucemdr, ucbter, minq_p, minq_pb;
i16 qerand1, qerand2, atemuch, ldlfc;
i8 atmrc;
float wftltl;
bool st_part, st_toas, st_cele;
float wotltl1, wotltl2, wptltl1, wptltl2;
float walkmult, walkrmul;
i16 offescid;
float fareciqm, farecior, fareciea, farepric, popranbc, popranco, poprancb, popranch, dismfqmu, foradimu;
i16 l_grid[GamePlayConst::kLRows][GamePlayConst::kGridColumns];
i16 t_grid[GamePlayConst::kTRows][GamePlayConst::kGridColumns];
i16 nsteak, fdrating, nqualify, namerica, nfrench, nitalian, nseafood, npasta;
float unitsqua, customer, effcusdi, partitio;
i32 effpatdi;
float basenois;
float arealit, maxradiu, maxinten;
i16 chhb, chrhb, chlhb, cuhb, curhb, culhb, cmstyc, cmblc;
i16 cm_grid[GamePlayConst::kCmRows][GamePlayConst::kCmColumns];
float preparet;

namespace {

// One table row. The void pointer drops the variable's type, so kind must name the exact type
// behind target: a wider kind would write over neighbouring memory.
struct Constant {
  const char* section;
  const char* key;
  enum Kind : u8 { kReal, kI16, kI8, kI32, kFlag } kind;
  void* target;
};

// A new single constant needs a row here besides its definition; without one, neither load() nor
// reset() touches it.
constexpr Constant kConstants[] = {
    {"UNIT", "UCEMTR", Constant::kReal, &ucemtr},         {"UNIT", "UCEMDR", Constant::kReal, &ucemdr},
    {"UNIT", "UCBTER", Constant::kReal, &ucbter},         {"UNIT", "MINQ/P", Constant::kReal, &minq_p},
    {"UNIT", "MINQ/PB", Constant::kReal, &minq_pb},       {"UNIT", "QERAND1", Constant::kI16, &qerand1},
    {"UNIT", "QERAND2", Constant::kI16, &qerand2},        {"UNIT", "!ateMuch", Constant::kI16, &atemuch},
    {"UNIT", "!ldlFc", Constant::kI16, &ldlfc},           {"UNIT", "!atmRc", Constant::kI8, &atmrc},
    {"UNIT", "!wftltl", Constant::kReal, &wftltl},        {"UNIT", "!st-part", Constant::kFlag, &st_part},
    {"UNIT", "!st-toas", Constant::kFlag, &st_toas},      {"UNIT", "!st-cele", Constant::kFlag, &st_cele},
    {"UNIT", "!wotltl1", Constant::kReal, &wotltl1},      {"UNIT", "!wotltl2", Constant::kReal, &wotltl2},
    {"UNIT", "!wptltl1", Constant::kReal, &wptltl1},      {"UNIT", "!wptltl2", Constant::kReal, &wptltl2},
    {"UNIT", "WALKMULT", Constant::kReal, &walkmult},     {"UNIT", "WALKRMUL", Constant::kReal, &walkrmul},
    {"UCUSTOM", "OFFESCID", Constant::kI16, &offescid},   {"UCUSTOM", "FARECIQM", Constant::kReal, &fareciqm},
    {"UCUSTOM", "FARECIOR", Constant::kReal, &farecior},  {"UCUSTOM", "FARECIEA", Constant::kReal, &fareciea},
    {"UCUSTOM", "FAREPRIC", Constant::kReal, &farepric},  {"UCUSTOM", "POPRANBC", Constant::kReal, &popranbc},
    {"UCUSTOM", "POPRANCO", Constant::kReal, &popranco},  {"UCUSTOM", "POPRANCB", Constant::kReal, &poprancb},
    {"UCUSTOM", "POPRANCH", Constant::kReal, &popranch},  {"UCUSTOM", "DISMFQMU", Constant::kReal, &dismfqmu},
    {"UCUSTOM", "FORADIMU", Constant::kReal, &foradimu},  {"SSTEAK", "NSTEAK", Constant::kI16, &nsteak},
    {"SFRENCH", "FDRATING", Constant::kI16, &fdrating},   {"SFRENCH", "NQUALIFY", Constant::kI16, &nqualify},
    {"SMUSIC", "NAMERICA", Constant::kI16, &namerica},    {"SMUSIC", "NFRENCH", Constant::kI16, &nfrench},
    {"SMUSIC", "NITALIAN", Constant::kI16, &nitalian},    {"SSEAFOOD", "NSEAFOOD", Constant::kI16, &nseafood},
    {"SITALIAN", "NPASTA", Constant::kI16, &npasta},      {"NOISE", "UNITSQUA", Constant::kReal, &unitsqua},
    {"NOISE", "CUSTOMER", Constant::kReal, &customer},    {"NOISE", "EFFCUSDI", Constant::kReal, &effcusdi},
    {"NOISE", "PARTITIO", Constant::kReal, &partitio},    {"NOISE", "EFFPATDI", Constant::kI32, &effpatdi},
    {"NOISE", "BASENOIS", Constant::kReal, &basenois},    {"LIGHT", "AREALIT", Constant::kReal, &arealit},
    {"LIGHT", "MAXRADIU", Constant::kReal, &maxradiu},    {"LIGHT", "MAXINTEN", Constant::kReal, &maxinten},
    {"UNITMDL", "CHHB", Constant::kI16, &chhb},           {"UNITMDL", "CHRHB", Constant::kI16, &chrhb},
    {"UNITMDL", "CHLHB", Constant::kI16, &chlhb},         {"UNITMDL", "CUHB", Constant::kI16, &cuhb},
    {"UNITMDL", "CURHB", Constant::kI16, &curhb},         {"UNITMDL", "CULHB", Constant::kI16, &culhb},
    {"UNITMDL", "CMSTYC", Constant::kI16, &cmstyc},       {"UNITMDL", "CMBLC", Constant::kI16, &cmblc},
    {"COOKMETH", "PREPARET", Constant::kReal, &preparet},
};

// The order of the names is the first index of the grid: "LUPP" is third, so its values land in
// l_grid[2].
constexpr const char* kLRowKeys[GamePlayConst::kLRows] = {"LPRE", "LUPRE", "LUPP", "LUMID", "LMID", "LLMID", "LLOW"};
constexpr const char* kTRowKeys[GamePlayConst::kTRows] = {"TPRE", "TUPP", "TMID", "TLOW"};

// The text is read as 32 bits and then narrowed without a range check, so 70000 would be stored as
// 4464.
i16 int16_of(const char* section, const char* key) { return i16(gameplay_int(game_play_res.value(section, key))); }

// Rows is deduced from both arguments, so a grid and a name list of different lengths do not
// compile.
template <int Rows>
void read_grid(i16 (&grid)[Rows][GamePlayConst::kGridColumns], const char* const (&row_keys)[Rows]) {
  std::memset(grid, 0, sizeof grid);
  // The longest row names have five letters; with one digit and the closing zero they take 7
  // bytes.
  char key[16];
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < GamePlayConst::kGridColumns; ++c) {
      // Columns count from 1 in the keys and from 0 in the array: LUPP1 goes to l_grid[2][0] and
      // LUPP6 to l_grid[2][5].
      std::snprintf(key, sizeof key, "%s%d", row_keys[r], c + 1);
      grid[r][c] = int16_of("UCUSTOM", key);
    }
}

// Reads the constant's text into its variable; no text reads as 0 (the
// conversions take null as empty).
void store(const Constant& c, const char* text) {
  // Each case casts the pointer back to the type its kind stands for, so a new kind needs its own
  // case here.
  switch (c.kind) {
    case Constant::kReal:
      *static_cast<float*>(c.target) = float(gameplay_real(text));
      break;
    case Constant::kI16:
      *static_cast<i16*>(c.target) = i16(gameplay_int(text));
      break;
    // Narrowed to 8 bits: a text of 200 would be stored as -56.
    case Constant::kI8:
      *static_cast<i8*>(c.target) = i8(gameplay_int(text));
      break;
    case Constant::kI32:
      *static_cast<i32*>(c.target) = gameplay_int(text);
      break;
    case Constant::kFlag:
      *static_cast<bool*>(c.target) = gameplay_flag(text);
      break;
  }
}

}  // namespace

void GamePlayConst::load() {
  for (const Constant& c : kConstants) store(c, game_play_res.value(c.section, c.key));
  read_grid(l_grid, kLRowKeys);
  read_grid(t_grid, kTRowKeys);

  // The CM grid's storage holds 3 rows of 5 columns: larger sizes would
  // write past it.
  if (cmstyc > kCmRows) err.fatal("GAMEPLAY.RES: key CMSTYC in section UNITMDL above %d", kCmRows);
  if (cmblc > kCmColumns) err.fatal("GAMEPLAY.RES: key CMBLC in section UNITMDL above %d", kCmColumns);
  char key[16];
  // Only the cells within the two sizes are looked up, so keys beyond them may be absent from the
  // file. A size of 0 or less reads no cell.
  for (int r = 1; r <= cmstyc; ++r)
    for (int c = 1; c <= cmblc; ++c) {
      // Row and column are one digit each, as the checks above cap them at 3 and 5, so no two
      // cells share a key: row 2, column 3 is CMGP23, kept in cm_grid[1][2].
      std::snprintf(key, sizeof key, "CMGP%d%d", r, c);
      cm_grid[r - 1][c - 1] = int16_of("UNITMDL", key);
    }
}

// Null text makes each conversion return 0 or false, so the table used for loading also clears,
// without touching the store.
void GamePlayConst::reset() {
  for (const Constant& c : kConstants) store(c, nullptr);
  std::memset(l_grid, 0, sizeof l_grid);
  std::memset(t_grid, 0, sizeof t_grid);
  std::memset(cm_grid, 0, sizeof cm_grid);
}
