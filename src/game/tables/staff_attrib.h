#pragma once
// The staff tuning constants (global `staff_attrib`): morale, skill growth,
// the kitchen porter's and the waiter's loads, hiring candidates and chef
// skills, read from the gameplay constants once they are parsed. The porter
// and the waiter share the capacity key names in their own sections.
#include "platform/types.h"

struct StaffAttrib {
  // STAFFATT
  float tresignc, resmoral;
  i8 tmorale, tmoraleo;  // fractions in the file, truncated
  float tmorloli, tmorupli;
  i8 tmcookt1, tmcookt2, tmstafs1, tmstafs2, tmlworkt, tmlworkc;
  float tmsalaic, tmsaladc;
  i8 tmwcookc, tmprombc, tmpromoc, tmsatlv, tmsatlv2;
  float tmsatic, tmiexpc;
  i16 tmcompcc, tmcompc2;
  float tmcompdc;
  i8 tmoccprt, tmoccpr2;
  float tmoccprd;
  i16 skimorco;
  float skimodiv, usprmoin, moralesp, moralein, peakhefm;
  // UPORTER
  float wd_lc_mp, wd_lc_mf, wd_lc_mt, wd_lc_hp, wd_lc_hf, wd_lc_ht;
  float wd_dc_mp, wd_dc_mf, wd_dc_mt, wd_dc_hp, wd_dc_hf, wd_dc_ht;
  float porter_ddcp, porter_ddcf, porter_ddct;
  // USERVER
  float server_ddcp, server_ddcf, server_ddct;
  // STAFFRES
  i16 dechef, decapt, deserv, dekitp, derece;
  float stafrain, stafpoin;
  // CHEFSKIL
  float catsfcc, catsasc;

  // Every key; a missing one is fatal.
  void load();
};

extern StaffAttrib staff_attrib;
