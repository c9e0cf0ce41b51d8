#pragma once
// The 27 interface text tables the engine start loads from RESOURCE\, each
// a global of its own, read through TxtRes's accessors.
#include "core/txt_res.h"

extern TxtRes txt_basic, txt_ckcont, txt_mess, txt_zt, txt_inter, txt_gameop, txt_help, txt_help2, txt_help3,
    txt_idetail, txt_pdetail, txt_chefin, txt_botbar, txt_recipe, txt_sandb, txt_custin, txt_advent, txt_progre,
    txt_error, txt_restin, txt_chefas, txt_cust4, txt_winlos, txt_tipsin, txt_new, txt_new2, txt_tgame;

struct InterfaceTextFile {
  const char* path;
  TxtRes* table;
  void (TxtRes::*load)();  // the table's loader, which reads `path`
};
inline constexpr int kInterfaceTextCount = 27;
// In load order.
extern const InterfaceTextFile interface_text_files[kInterfaceTextCount];

void load_interface_texts();
void release_interface_texts();
