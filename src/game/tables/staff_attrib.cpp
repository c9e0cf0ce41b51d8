/*
 * Fills the staff constants from the parsed gameplay constants by walking one table of section,
 * key, conversion and byte offset. load() fetches each row's text, converts it as the row's kind
 * asks and writes the result into the object at the row's offset, so a new constant needs one
 * field and one row. The gameplay constants must be parsed before load() runs. Running it again
 * overwrites the fields with the values then current.
 */
#include "game/tables/staff_attrib.h"

#include <cstddef>

#include "game/tables/game_play_res.h"

StaffAttrib staff_attrib;

namespace {

// The kind has to agree with the type of the field in the same row. load() writes through a raw
// offset, so the compiler can't catch a mismatch: a real aimed at an i8 field would overwrite the
// three bytes after it.
enum class Kind : u8 { real, i8_fraction, i8_int, i16_int };

struct Key {
  const char* section;
  const char* key;
  Kind kind;
  size_t offset;
};

// The field passes through offsetof, so a misspelt field fails to compile, while a misspelt key
// shows only when load() runs. The offsets rely on StaffAttrib staying a plain struct without
// virtual methods.
#define KV_KEY_(section, key, kind, field) \
  { section, key, Kind::kind, offsetof(StaffAttrib, field) }
#define KV_ATT_(key, kind, field) KV_KEY_("STAFFATT", key, kind, field)

const Key kKeys[] = {
    KV_ATT_("TRESIGNC", real, tresignc),
    KV_ATT_("RESMORAL", real, resmoral),
    KV_ATT_("TMORALE", i8_fraction, tmorale),
    KV_ATT_("TMORALEO", i8_fraction, tmoraleo),
    KV_ATT_("TMORLOLI", real, tmorloli),
    KV_ATT_("TMORUPLI", real, tmorupli),
    KV_ATT_("TMCOOKT1", i8_int, tmcookt1),
    KV_ATT_("TMCOOKT2", i8_int, tmcookt2),
    KV_ATT_("TMSTAFS1", i8_int, tmstafs1),
    KV_ATT_("TMSTAFS2", i8_int, tmstafs2),
    KV_ATT_("TMLWORKT", i8_int, tmlworkt),
    KV_ATT_("TMLWORKC", i8_int, tmlworkc),
    KV_ATT_("TMSALAIC", real, tmsalaic),
    KV_ATT_("TMSALADC", real, tmsaladc),
    KV_ATT_("TMWCOOKC", i8_int, tmwcookc),
    KV_ATT_("TMPROMBC", i8_int, tmprombc),
    KV_ATT_("TMPROMOC", i8_int, tmpromoc),
    KV_ATT_("TMSATLV", i8_int, tmsatlv),
    KV_ATT_("TMSATLV2", i8_int, tmsatlv2),
    KV_ATT_("TMSATIC", real, tmsatic),
    KV_ATT_("TMIEXPC", real, tmiexpc),
    KV_ATT_("TMCOMPCC", i16_int, tmcompcc),
    KV_ATT_("TMCOMPC2", i16_int, tmcompc2),
    KV_ATT_("TMCOMPDC", real, tmcompdc),
    KV_ATT_("TMOCCPRT", i8_int, tmoccprt),
    KV_ATT_("TMOCCPR2", i8_int, tmoccpr2),
    KV_ATT_("TMOCCPRD", real, tmoccprd),
    KV_ATT_("SKIMORCO", i16_int, skimorco),
    KV_ATT_("SKIMODIV", real, skimodiv),
    KV_ATT_("USPRMOIN", real, usprmoin),
    KV_ATT_("MORALESP", real, moralesp),
    KV_ATT_("MORALEIN", real, moralein),
    KV_ATT_("PEAKHEFM", real, peakhefm),
    KV_KEY_("UPORTER", "WD_LC_MP", real, wd_lc_mp),
    KV_KEY_("UPORTER", "WD_LC_MF", real, wd_lc_mf),
    KV_KEY_("UPORTER", "WD_LC_MT", real, wd_lc_mt),
    KV_KEY_("UPORTER", "WD_LC_HP", real, wd_lc_hp),
    KV_KEY_("UPORTER", "WD_LC_HF", real, wd_lc_hf),
    KV_KEY_("UPORTER", "WD_LC_HT", real, wd_lc_ht),
    KV_KEY_("UPORTER", "WD_DC_MP", real, wd_dc_mp),
    KV_KEY_("UPORTER", "WD_DC_MF", real, wd_dc_mf),
    KV_KEY_("UPORTER", "WD_DC_MT", real, wd_dc_mt),
    KV_KEY_("UPORTER", "WD_DC_HP", real, wd_dc_hp),
    KV_KEY_("UPORTER", "WD_DC_HF", real, wd_dc_hf),
    KV_KEY_("UPORTER", "WD_DC_HT", real, wd_dc_ht),
    KV_KEY_("UPORTER", "DDCP", real, porter_ddcp),
    KV_KEY_("UPORTER", "DDCF", real, porter_ddcf),
    KV_KEY_("UPORTER", "DDCT", real, porter_ddct),
    KV_KEY_("USERVER", "DDCP", real, server_ddcp),
    KV_KEY_("USERVER", "DDCF", real, server_ddcf),
    KV_KEY_("USERVER", "DDCT", real, server_ddct),
    KV_KEY_("STAFFRES", "DECHEF", i16_int, dechef),
    KV_KEY_("STAFFRES", "DECAPT", i16_int, decapt),
    KV_KEY_("STAFFRES", "DESERV", i16_int, deserv),
    KV_KEY_("STAFFRES", "DEKITP", i16_int, dekitp),
    KV_KEY_("STAFFRES", "DERECE", i16_int, derece),
    KV_KEY_("STAFFRES", "STAFRAIN", real, stafrain),
    KV_KEY_("STAFFRES", "STAFPOIN", real, stafpoin),
    KV_KEY_("CHEFSKIL", "CATSFCC", real, catsfcc),
    KV_KEY_("CHEFSKIL", "CATSASC", real, catsasc),
};

#undef KV_ATT_
#undef KV_KEY_

}  // namespace

void StaffAttrib::load() {
  u8* base = reinterpret_cast<u8*>(this);
  for (const Key& k : kKeys) {
    const char* text = game_play_res.value(k.section, k.key);
    void* field = base + k.offset;
    switch (k.kind) {
      case Kind::real:
        *static_cast<float*>(field) = float(gameplay_real(text));
        break;
      // The text is parsed as a real and cut toward zero before it narrows, so 12.9 is stored as
      // 12 and 0.9 as 0.
      case Kind::i8_fraction:
        *static_cast<i8*>(field) = i8(i32(gameplay_real(text)));
        break;
      // The narrowing casts here and below check no range: an i8 field holds -128 to 127, and an
      // i16 field -32768 to 32767.
      case Kind::i8_int:
        *static_cast<i8*>(field) = i8(gameplay_int(text));
        break;
      case Kind::i16_int:
        *static_cast<i16*>(field) = i16(gameplay_int(text));
        break;
    }
  }
}
