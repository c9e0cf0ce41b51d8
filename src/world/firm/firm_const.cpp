/*
 * Fills one global record with the restaurants' tuning numbers, which the demand and environment
 * code then reads as plain fields. Small helpers look up a key's text in its section, turn it into
 * a number and narrow it to the member's type, and load() chains them section by section. It has
 * to run before the first rating or demand step, because until then each field is 0.
 */
#include "world/firm/firm_const.h"

#include <iterator>

#include "game/tables/game_play_res.h"

// The one shared instance; the rating and demand code reads it directly.
FirmConst firm_const;

namespace {

const char* firm_key(const char* section, const char* key) { return game_play_res.value(section, key); }
// Parsed by gameplay_real and then narrowed to float, the type the real members have.
float firm_real(const char* section, const char* key) { return float(gameplay_real(firm_key(section, key))); }
// The cast to i16 keeps 16 bits, so a key read this way has to stay within -32768..32767.
i16 firm_short(const char* section, const char* key) { return i16(gameplay_int(firm_key(section, key))); }
// The table gives hours and the members hold minutes: 10.5 becomes 630.
float firm_minutes(const char* key) { return firm_real("RESTATT", key) * 60; }

}  // namespace

// The variable s names the current section and is reassigned as the reading moves on; a key from
// another section passes its section name directly and leaves s alone.
void FirmConst::load() {
  const char* s = "FIRMRATI";
  food = firm_real(s, "FOOD"), envir = firm_real(s, "ENVIR"), service = firm_real(s, "SERVICE");
  francons = firm_real(s, "FRANCONS"), satis = firm_real(s, "SATIS"), exclus = firm_real(s, "EXCLUS");
  reexclus = firm_real(s, "REEXCLUS"), grexclus = firm_real(s, "GREXCLUS");
  reexclur = firm_real(s, "REEXCLUR"), grexclur = firm_real(s, "GREXCLUR");
  s = "COMFRATI";
  items = firm_real(s, "ITEMS"), spaces = firm_real(s, "SPACES"), bestfs = firm_real(s, "BESTFS");
  // SHAREPEN is parsed as an integer and then widened, because calc_comfort subtracts it from a
  // real sum.
  sharepen = float(gameplay_int(firm_key(s, "SHAREPEN")));
  s = "VIEWRATI";
  viewattr = firm_real(s, "VIEWATTR"), upgradei = firm_real(s, "UPGRADEI");
  s = "ENVIRATI";
  comfort = firm_real(s, "COMFORT"), decorate = firm_real(s, "DECORATE"), musicent = firm_real(s, "MUSICENT");
  view = firm_real(s, "VIEW"), perform = firm_real(s, "PERFORM"), perfinc = firm_real(s, "PERFINC");
  pricerat = firm_real("RESTATT", "PRICERAT"), comprat = firm_real("RESTATT", "COMPRAT");
  s = "DEMAND";
  mindade = firm_short(s, "MINDADE"), maxdade = firm_short(s, "MAXDADE");
  // Read without firm_short, since the member is an i32 and a cost above 32767 would not survive
  // the cast to i16.
  mlancost = gameplay_int(firm_key("BUILCOST", "MLANCOST"));
  pricecon = firm_short(s, "PRICECON"), foodcon = firm_short(s, "FOODCON"), evncon = firm_short(s, "EVNCON");
  servcon = firm_short(s, "SERVCON"), distcon = firm_short(s, "DISTCON"), exclucon = firm_short(s, "EXCLUCON");
  cacon = firm_short(s, "CACON");
  landveff = firm_real(s, "LANDVEFF"), rankeff = firm_real(s, "RANKEFF");
  // The cast drops the fraction: 12.9 is stored as 12.
  basicrat = i16(firm_real(s, "BASICRAT"));
  bpcom = firm_real(s, "BPCOM"), bppool = firm_real(s, "BPPOOL"), bpulled = firm_real(s, "BPULLED");
  s = "ORDER";
  // Paired by position with course_keys. Both lists hold 16 entries, and the loop takes its length
  // from this one, so a member added here needs its key at the same position there.
  i16* const courses[] = {&bbreak, &bhot, &lsounapp, &lapp,  &lmain, &ldess, &lbev, &aapp,
                          &adess,  &ahot, &dapp,     &dsoup, &dmain, &ddess, &dbev, &dhot};
  const char* const course_keys[] = {"BBREAK", "BHOT", "LSouNApp", "LAPP",  "LMAIN", "LDESS", "LBEV", "AAPP",
                                     "ADESS",  "AHOT", "DAPP",     "DSOUP", "DMAIN", "DDESS", "DBEV", "DHOT"};
  for (size_t i = 0; i < std::size(courses); ++i) *courses[i] = firm_short(s, course_keys[i]);
  foodrand = firm_real(s, "FOODRAND"), selsetp = firm_real(s, "SELSETP"), minsetcr = firm_real(s, "MINSETCR");
  s = "RESTATT";
  eopen = firm_minutes("EOPEN"), lclose = firm_minutes("LCLOSE");
  dopen = firm_minutes("DOPEN"), dclose = firm_minutes("DCLOSE");
  tcweight = firm_short(s, "TCWEIGHT"), tsweight = firm_short(s, "TSWEIGHT"), trweight = firm_short(s, "TRWEIGHT");
  decratca = firm_real(s, "DECRATCA"), decratcb = firm_real(s, "DECRATCB"), decratcc = firm_real(s, "DECRATCC");
  decratcd = firm_real(s, "DECRATCD"), decratce = firm_real(s, "DECRATCE"), decratmx = firm_real(s, "DECRATMx");
  tcac2r = firm_real(s, "TCAC2R"), tcac3r = firm_real(s, "TCAC3R"), tcaconc = firm_real(s, "TCACONC");
  caavcon = firm_real(s, "CAAVCON"), caaddec = firm_real(s, "CAADDEC");
  cachruin = firm_real(s, "CACHRUIN"), caupint = firm_real(s, "CAUPINT");
  caavw = firm_real(s, "CAAVW"), cachrew = firm_real(s, "CACHREW"), casatw = firm_real(s, "CASATW");
  casatcv = firm_real(s, "CASATCV"), casetbon = firm_real(s, "CASETBON");
  s = "FIRMMISC";
  maxtrspn = firm_real(s, "MaxTrSpn"), skilincc = firm_real(s, "SkilIncC"), maxadspn = firm_real(s, "MaxAdSpn");
  prodemin = firm_real("FIRMPROC", "PRODEMIN");
  // Read once although two places of the game keep it.
  writeoff = firm_real("ITEM$$$$", "writeOff");
  maxrrspn = firm_real(s, "MaxRRSpn");
  s = "FIRMRATI";
  // Paired with debug_keys by position in the same way, nine entries each.
  i16* const debug[] = {&debfirmr, &debfoodr, &debservr, &debcomr, &debdecr, &debmuenr, &debviewr, &debenvr, &debpricr};
  const char* const debug_keys[] = {"DEBFIRMR", "DEBFOODR", "DEBSERVR", "DEBCOMR", "DEBDECR",
                                    "DEBMUENR", "DEBVIEWR", "DEBENVR",  "DEBPRICR"};
  for (size_t i = 0; i < std::size(debug); ++i) *debug[i] = firm_short(s, debug_keys[i]);
  mcounter = firm_short("GAMEPLAY", "MCOUNTER");
}
