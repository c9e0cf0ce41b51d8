/*
 * Loads the interface text tables and releases them again, both driven by one array that ties each
 * global table to its resource path and its own loader. Loading walks the array in order and then
 * hands the basic table to Date; releasing takes that pointer back before it runs deinit on the
 * tables.
 */
#include "app/interface_texts.h"

#include "core/date.h"

TxtRes txt_basic, txt_ckcont, txt_mess, txt_zt, txt_inter, txt_gameop, txt_help, txt_help2, txt_help3, txt_idetail,
    txt_pdetail, txt_chefin, txt_botbar, txt_recipe, txt_sandb, txt_custin, txt_advent, txt_progre, txt_error,
    txt_restin, txt_chefas, txt_cust4, txt_winlos, txt_tipsin, txt_new, txt_new2, txt_tgame;

// The array bound rejects only surplus rows. A missing row would compile and leave a null table
// and loader for the loops below to run into, so a new table needs its global, its row and a
// higher kInterfaceTextCount together.
const InterfaceTextFile interface_text_files[kInterfaceTextCount] = {
    {"RESOURCE\\T_BASIC.TXR", &txt_basic, &TxtRes::load_basic},
    {"RESOURCE\\T_CKCONT.TXR", &txt_ckcont, &TxtRes::load_ckcont},
    {"RESOURCE\\T_MESS.TXR", &txt_mess, &TxtRes::load_mess},
    {"RESOURCE\\T_ZT.TXR", &txt_zt, &TxtRes::load_zt},
    {"RESOURCE\\T_INTER.TXR", &txt_inter, &TxtRes::load_inter},
    {"RESOURCE\\T_GAMEOP.TXR", &txt_gameop, &TxtRes::load_gameop},
    {"RESOURCE\\T_HELP.TXR", &txt_help, &TxtRes::load_help},
    {"RESOURCE\\T_HELP2.TXR", &txt_help2, &TxtRes::load_help2},
    {"RESOURCE\\T_HELP3.TXR", &txt_help3, &TxtRes::load_help3},
    {"RESOURCE\\T_IDETAIL.TXR", &txt_idetail, &TxtRes::load_idetail},
    {"RESOURCE\\T_PDETAIL.TXR", &txt_pdetail, &TxtRes::load_pdetail},
    {"RESOURCE\\T_CHEFIN.TXR", &txt_chefin, &TxtRes::load_chefin},
    {"RESOURCE\\T_BOTBAR.TXR", &txt_botbar, &TxtRes::load_botbar},
    {"RESOURCE\\T_RECIPE.TXR", &txt_recipe, &TxtRes::load_recipe},
    {"RESOURCE\\T_SANDB.TXR", &txt_sandb, &TxtRes::load_sandb},
    {"RESOURCE\\T_CUSTIN.TXR", &txt_custin, &TxtRes::load_custin},
    {"RESOURCE\\T_ADVENT.TXR", &txt_advent, &TxtRes::load_advent},
    {"RESOURCE\\T_PROGRE.TXR", &txt_progre, &TxtRes::load_progre},
    {"RESOURCE\\T_ERROR.TXR", &txt_error, &TxtRes::load_error},
    {"RESOURCE\\T_RESTIN.TXR", &txt_restin, &TxtRes::load_restin},
    {"RESOURCE\\T_CHEFAS.TXR", &txt_chefas, &TxtRes::load_chefas},
    {"RESOURCE\\T_CUST4.TXR", &txt_cust4, &TxtRes::load_cust4},
    {"RESOURCE\\T_WINLOS.TXR", &txt_winlos, &TxtRes::load_winlos},
    {"RESOURCE\\T_TIPSIN.TXR", &txt_tipsin, &TxtRes::load_tipsin},
    {"RESOURCE\\T_NEW.TXR", &txt_new, &TxtRes::load_new},
    {"RESOURCE\\T_NEW2.TXR", &txt_new2, &TxtRes::load_new2},
    {"RESOURCE\\T_TGAME.TXR", &txt_tgame, &TxtRes::load_tgame},
};

void load_interface_texts() {
  // The loader is called on the row's own table and gets no argument, so the path is not passed on
  // here.
  for (const InterfaceTextFile& f : interface_text_files) (f.table->*f.load)();
  // Set after the loop, so Date gets the table only once its loader has run.
  Date::texts = &txt_basic;
}

void release_interface_texts() {
  // Cleared first, so Date does not point at a table that deinit has already emptied.
  Date::texts = nullptr;
  for (const InterfaceTextFile& f : interface_text_files) f.table->deinit();
}
