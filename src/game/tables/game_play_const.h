#pragma once
// GamePlayConst: the unit, customer, noise, light and model constants that
// other subsystems read many times a frame, copied once out of the
// gameplay constants right after they are parsed. Each global carries its
// key's name in lower case ('/' and '-' become '_', '!' is dropped).
#include "platform/types.h"

class GamePlayConst {
 public:
  static constexpr int kLRows = 7, kTRows = 4, kGridColumns = 6;
  static constexpr int kCmRows = 3, kCmColumns = 5;
  // Fills every constant below; a missing key is fatal, and so is a CM
  // grid size beyond its storage.
  static void load();
  // Every constant back to 0, as before the first load.
  static void reset();
};

// UNIT
extern float ucemtr, ucemdr, ucbter, minq_p, minq_pb;
extern i16 qerand1, qerand2, atemuch, ldlfc;
extern i8 atmrc;
extern float wftltl;
extern bool st_part, st_toas, st_cele;
extern float wotltl1, wotltl2, wptltl1, wptltl2;
extern float walkmult, walkrmul;
// UCUSTOM
extern i16 offescid;
extern float fareciqm, farecior, fareciea, farepric, popranbc, popranco, poprancb, popranch, dismfqmu, foradimu;
extern i16 l_grid[GamePlayConst::kLRows][GamePlayConst::kGridColumns];
extern i16 t_grid[GamePlayConst::kTRows][GamePlayConst::kGridColumns];
// SSTEAK, SFRENCH, SMUSIC, SSEAFOOD, SITALIAN
extern i16 nsteak, fdrating, nqualify, namerica, nfrench, nitalian, nseafood, npasta;
// NOISE
extern float unitsqua, customer, effcusdi, partitio;
extern i32 effpatdi;
extern float basenois;
// LIGHT
extern float arealit, maxradiu, maxinten;
// UNITMDL
extern i16 chhb, chrhb, chlhb, cuhb, curhb, culhb, cmstyc, cmblc;
extern i16 cm_grid[GamePlayConst::kCmRows][GamePlayConst::kCmColumns];
// COOKMETH
extern float preparet;
