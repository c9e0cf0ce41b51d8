/*
 * Keeps two independent settings in file-level variables: the locale's code page, which steers
 * case mapping, and the multi-byte code page, which steers the lead-byte test. Selecting a locale
 * finds the language in a table, lets an explicit code page override the one found there, and
 * checks the result against the known pages. It does not switch the multi-byte page; that takes a
 * separate call.
 */
#include "platform/locale.h"

#include <cstring>

namespace plat {

namespace {

// Both ends belong to the range.
struct LeadRange {
  u8 first, last;
};

struct CodePageInfo {
  u32 number;
  LeadRange leads[3];  // unused ranges are {0, 0}
};

// Code pages the platform knows; the double-byte ones with their lead bytes.
constexpr CodePageInfo kCodePages[] = {
    {0, {}},
    {437, {}},
    {737, {}},
    {775, {}},
    {850, {}},
    {852, {}},
    {855, {}},
    {857, {}},
    {860, {}},
    {861, {}},
    {862, {}},
    {863, {}},
    {864, {}},
    {865, {}},
    {866, {}},
    {869, {}},
    {874, {}},
    {1250, {}},
    {1251, {}},
    {1252, {}},
    {1253, {}},
    {1254, {}},
    {1255, {}},
    {1256, {}},
    {1257, {}},
    {1258, {}},
    {28591, {}},
    {28592, {}},
    {28595, {}},
    {28597, {}},
    {28605, {}},
    {932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
    {936, {{0x81, 0xFE}}},
    {949, {{0x81, 0xFE}}},
    {950, {{0x81, 0xFE}}},
    {1361, {{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}},
};

struct LanguageInfo {
  const char* name;
  u32 code_page;
};

// Language names and abbreviations of the original runtime, with the ANSI
// code page each one uses.
constexpr LanguageInfo kLanguages[] = {
    {"english", 1252},
    {"enu", 1252},
    {"eng", 1252},
    {"american", 1252},
    {"american english", 1252},
    {"english-us", 1252},
    {"english-uk", 1252},
    {"german", 1252},
    {"deu", 1252},
    {"french", 1252},
    {"fra", 1252},
    {"italian", 1252},
    {"ita", 1252},
    {"spanish", 1252},
    {"esp", 1252},
    {"dutch", 1252},
    {"nld", 1252},
    {"portuguese", 1252},
    {"ptg", 1252},
    {"swedish", 1252},
    {"sve", 1252},
    {"danish", 1252},
    {"dan", 1252},
    {"norwegian", 1252},
    {"nor", 1252},
    {"finnish", 1252},
    {"fin", 1252},
    {"icelandic", 1252},
    {"isl", 1252},
    {"polish", 1250},
    {"plk", 1250},
    {"czech", 1250},
    {"csy", 1250},
    {"hungarian", 1250},
    {"hun", 1250},
    {"slovak", 1250},
    {"sky", 1250},
    {"russian", 1251},
    {"rus", 1251},
    {"greek", 1253},
    {"ell", 1253},
    {"turkish", 1254},
    {"trk", 1254},
    {"hebrew", 1255},
    {"heb", 1255},
    {"arabic", 1256},
    {"ara", 1256},
    {"lithuanian", 1257},
    {"lth", 1257},
    {"vietnamese", 1258},
    {"vit", 1258},
    {"thai", 874},
    {"tha", 874},
    {"japanese", 932},
    {"jpn", 932},
    {"chinese", 936},
    {"chs", 936},
    {"chinese-simplified", 936},
    {"chinese-traditional", 950},
    {"cht", 950},
    {"korean", 949},
    {"kor", 949},
};

u32 g_mb_code_page = 0;
u32 g_locale_code_page = 0;
// Indexed by byte value and refilled whenever the multi-byte page changes, so testing a byte is a
// single array read.
bool g_lead[256] = {};

int lower_ascii(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Compares the first n bytes of a, which need not end there, with the whole of b. The check of
// b[i] stops at the end of a shorter b, and the last line turns down a longer one: "eng" with n =
// 3 matches "eng" but not "english".
bool equal_nocase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!b[i] || lower_ascii(u8(a[i])) != lower_ascii(u8(b[i]))) return false;
  }
  return b[n] == 0;
}

const CodePageInfo* find_code_page(u32 number) {
  for (const CodePageInfo& cp : kCodePages)
    if (cp.number == number) return &cp;
  return nullptr;
}

// Reads a decimal code page; false unless the whole text is digits.
bool parse_code_page(const char* text, size_t n, u32& out) {
  // At most six digits keep v below 1,000,000, so it cannot overflow. A dot with nothing after it
  // fails here too.
  if (n == 0 || n > 6) return false;
  u32 v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + u32(text[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

bool select_locale(const char* name, u32& code_page) {
  if (!name) return false;
  size_t len = std::strlen(name);
  u32 cp = 0;
  // The name goes in as the second argument, so it must end where the literal does: "c" passes,
  // "Czech" goes on to the language table.
  if (equal_nocase("C", name, 1) || equal_nocase("POSIX", name, 5)) {
    cp = 0;
  } else {
    // For "Korean_Korea.949" the dot cuts the language part to 12 characters and the underscore
    // then to 6, leaving "Korean". The country is skipped without a check.
    const char* dot = std::strchr(name, '.');
    size_t lang_end = dot ? size_t(dot - name) : len;
    const char* underscore = static_cast<const char*>(std::memchr(name, '_', lang_end));
    if (underscore) lang_end = size_t(underscore - name);
    bool have_language = lang_end > 0;
    bool found = false;
    if (have_language) {
      for (const LanguageInfo& l : kLanguages) {
        if (equal_nocase(name, l.name, lang_end)) {
          cp = l.code_page;
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
    // A code page after the dot replaces the language's own, so "German.1250" gives 1250, not
    // 1252. Without a dot the language is the only source of a page, so "_Germany" fails.
    if (dot) {
      if (!parse_code_page(dot + 1, std::strlen(dot + 1), cp)) return false;
    } else if (!have_language) {
      return false;
    }
    if (!find_code_page(cp)) return false;
  }
  // Nothing outside the function is written before this point, so each failure above leaves the
  // old locale and the caller's variable as they were.
  g_locale_code_page = cp;
  code_page = cp;
  return true;
}

bool set_multibyte_code_page(u32 code_page) {
  const CodePageInfo* info = find_code_page(code_page);
  if (!info) return false;
  g_mb_code_page = code_page;
  // Cleared only once the page is known to exist; otherwise lead bytes of the previous page would
  // linger beside the new ones.
  std::memset(g_lead, 0, sizeof g_lead);
  for (const LeadRange& r : info->leads) {
    // Without this skip an unused {0, 0} range would mark byte 0, the string terminator, as a lead
    // byte.
    if (r.first == 0) continue;
    for (int b = r.first; b <= r.last; ++b) g_lead[b] = true;
  }
  return true;
}

u32 multibyte_code_page() { return g_mb_code_page; }

bool is_lead_byte(u8 byte) { return g_lead[byte]; }

u32 locale_to_lower(u32 c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (g_locale_code_page == 1252) {
    // The accented capitals sit 32 below their small letters, so 0xC4 becomes 0xE4. 0xD7 is the
    // multiplication sign and has no case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // These three letters lie 16 below their small forms, and 0x9F pairs with 0xFF, so neither
    // offset fits it.
    if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
    if (c == 0x9F) return 0xFF;
  }
  return c;
}

u32 locale_to_upper(u32 c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (g_locale_code_page == 1252) {
    // Mirrors the lower-case mapping, with 0xF7, the division sign, left out. 0xDF, the sharp s,
    // is below the range because the code page has no capital for it.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
    if (c == 0xFF) return 0x9F;
  }
  return c;
}

void reset_locale() {
  g_locale_code_page = 0;
  set_multibyte_code_page(0);
}

}  // namespace plat
