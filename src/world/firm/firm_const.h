#pragma once
// The restaurants' tuning numbers, read once from GAMEPLAY.RES by
// FirmArray::load_constants and only read after that. Each member carries
// its key's name in lower case; the hour keys hold minutes of the day.
#include "platform/types.h"

struct FirmConst {
  // FIRMRATI
  float food = 0, envir = 0, service = 0, francons = 0, satis = 0, exclus = 0;
  float reexclus = 0, grexclus = 0, reexclur = 0, grexclur = 0;
  // COMFRATI
  float items = 0, spaces = 0, bestfs = 0;
  float sharepen = 0;  // an integer key kept as a real
  // VIEWRATI
  float viewattr = 0, upgradei = 0;
  // ENVIRATI
  float comfort = 0, decorate = 0, musicent = 0, view = 0, perform = 0, perfinc = 0;
  // RESTATT
  float pricerat = 0, comprat = 0;
  // DEMAND (and BUILCOST MLANCOST)
  i16 mindade = 0, maxdade = 0;
  i32 mlancost = 0;
  i16 pricecon = 0, foodcon = 0, evncon = 0, servcon = 0, distcon = 0, exclucon = 0, cacon = 0;
  float landveff = 0, rankeff = 0;
  i16 basicrat = 0;  // a real key cut to a whole number
  float bpcom = 0, bppool = 0, bpulled = 0;
  // ORDER
  i16 bbreak = 0, bhot = 0, lsounapp = 0, lapp = 0, lmain = 0, ldess = 0, lbev = 0, aapp = 0;
  i16 adess = 0, ahot = 0, dapp = 0, dsoup = 0, dmain = 0, ddess = 0, dbev = 0, dhot = 0;
  float foodrand = 0, selsetp = 0, minsetcr = 0;
  // RESTATT, hours as minutes of the day
  float eopen = 0, lclose = 0, dopen = 0, dclose = 0;
  i16 tcweight = 0, tsweight = 0, trweight = 0;
  float decratca = 0, decratcb = 0, decratcc = 0, decratcd = 0, decratce = 0, decratmx = 0;
  float tcac2r = 0, tcac3r = 0, tcaconc = 0;
  float caavcon = 0, caaddec = 0, cachruin = 0, caupint = 0;
  float caavw = 0, cachrew = 0, casatw = 0, casatcv = 0, casetbon = 0;
  // FIRMMISC, FIRMPROC, ITEM$$$$
  float maxtrspn = 0, skilincc = 0, maxadspn = 0;
  float prodemin = 0;
  float writeoff = 0;
  float maxrrspn = 0;
  // FIRMRATI, handed to a rating hook that does nothing
  i16 debfirmr = 0, debfoodr = 0, debservr = 0, debcomr = 0, debdecr = 0;
  i16 debmuenr = 0, debviewr = 0, debenvr = 0, debpricr = 0;
  // GAMEPLAY: the cap of every running mean's sample count
  i16 mcounter = 0;

  // Every key in reading order; a missing section or key is fatal.
  void load();
};

extern FirmConst firm_const;
