#pragma once
// The game's small shared services: the random generators, number
// formatting for interface texts, fixed-width field conversion, rounding,
// integer geometry, file checks, the millisecond clock, plain-array helpers
// and text operations. One global instance, `misc`, and a second one,
// `misc_effects`, whose generator serves only what is seen or heard.
#include "platform/types.h"

class Misc {
 public:
  using Compare = int (*)(const void* key, const void* element);

  constexpr Misc() = default;

  // Random numbers: one linear congruential sequence per instance.
  void seed_from_time();
  void set_seed(u32 s) { seed_ = s; }
  u32 get_seed() const { return seed_; }
  int rand15();
  int random(int n);
  float random_unit();
  int random_range(int lo, int hi);
  float random_real(float a, float b);
  u32 rand32();
  float random_unit_open();

  // Number formatting; each result stays valid until the next call of the
  // same operation.
  const char* format_int(i32 value, i32 type);
  const char* format_short(i16 value, i32 type) { return format_int(value, type); }
  const char* format_real(double value, i32 type);
  const char* format_int_dot(i32 value);
  const char* int_text(i32 value);
  const char* guid_text(const void* guid);

  // Fixed-width fields (not necessarily terminated).
  const char* trim_field(const char* field, int width);
  // Copies the field without trailing blanks into dest (dest_size bytes,
  // always terminated, never overrun); width -1 means up to the terminator.
  char* copy_field(char* dest, size_t dest_size, const char* field, int width);
  int field_to_int(const char* field, int width);
  double field_to_real(const char* field, int width);
  int field_len(const char* text, int start, int width);

  // Rounding and clamping.
  static int round_to_int(double x);
  static float round_decimals(float x, int decimals, int mode);
  static float round_cents(float x);
  static double round_digits(double x, i16 n);
  static int clamp_int(int v, int low, int high) { return v < low ? low : (v < high ? v : high); }
  static double clamp_real(double v, double low, double high) { return v < low ? low : v > high ? high : v; }

  // Geometry and integers.
  static int isqrt(i32 v);
  // Squared in 64 bits, so that any two points of 32-bit coordinates have
  // a length; one beyond the int range gives the largest int.
  static int vector_length(i64 dx, i64 dy);
  static int distance(int x1, int y1, int x2, int y2) { return vector_length(i64(x2) - x1, i64(y2) - y1); }
  static int box_distance(int x1, int y1, int x2, int y2);
  static int rect_gap(int ax1, int ay1, int ax2, int ay2, int bx1, int by1, int bx2, int by2);
  void spiral_offset(i16 n, i16 w, i16 h, int& dx, int& dy) const;
  static void spiral_compute(int k, int& dx, int& dy);

  // Files and time.
  static bool file_exists(const char* path);
  static bool dir_exists(const char* path);
  static int compare_file_time(const char* a, const char* b);
  static char* file_name_of(char* dest, size_t dest_size, const char* path);
  static u32 get_time();
  static char* replace_extension(char* dest, size_t dest_size, const char* text, const char* ext);
  static u64 avail_phys_memory();
  static void wait_seconds(int seconds);

  // Plain arrays, 1-based positions.
  static void* array_insert(void* base, int count, int size, int pos, const void* src);
  static void array_remove(void* base, int count, int size, int pos);
  static int binary_search(const void* key, const void* base, int count, int size, Compare cmp, int* insert_pos);
  static int binary_search_range(const void* key, const void* base, int count, int size, Compare cmp, int* last);
  static void fill16(void* dest, u16 value, int count);
  // Fills the region except the listed ranges (n pairs of address, length).
  static void fill_gaps(u8* start, u8 value, int length, int n, const u8* const* addrs, const int* lengths);

  // Text operations.
  static char* rtrim(char* text);
  static char* ltrim(char* text);
  static char* copy_sub(char* dest, size_t dest_size, const char* src, int start, int n);
  static int to_lower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
  static int to_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
  static bool word_equal(const char* text, const char* word);
  static int collapse_spaces(char* text, int length);
  static int find_char(const char* text, char c, int start, int end);
  static int find_text(const char* text, const char* sub, int start, int length);
  static int len_without_lead(const char* text, int width);
  static char* rtrim_copy(char* dest, size_t dest_size, const char* text);
  static int ltrim_copy(char* dest, size_t dest_size, const char* text);
  static char* first_word_copy(char* dest, size_t dest_size, const char* text);
  static char* first_word(char* text);
  static char* blank_field(char* dest, size_t dest_size, int n);
  static bool is_blank(const char* text, int n);
  static char* pad_blanks(char* text, size_t text_size, int n, char from_char);
  static bool is_name_char(int c);
  static bool starts_with(const char* text, const char* prefix);
  static bool starts_with_nocase(const char* text, const char* prefix);
  static u32 hash_text(const char* text);
  static char* copy_word_cut(char* dest, size_t dest_size, const char* src, int n);

  // Other small operations.
  static u32 set_bit(u32 word, int bit);
  static const char* numeral_text(int n);
  static int step_degrees(int dy, int dx);
  static void degrees_step(int degrees, int& dx, int& dy);
  void chance_start();
  bool chance_add(int v);
  static int dir8_distance(int a, int b);
  static bool nearly_equal(double a, double b, double t);
  void flag_on() { flag_ = 1; }
  void flag_off() { flag_ = 0; }
  bool flag_is_on() const { return flag_ != 0; }

 private:
  char field_buffer_[121] = {};
  u8 flag_ = 0;
  u32 seed_ = 0;
  i32 chance_limit_ = 0;
  i32 chance_sum_ = 0;
};

i32 mul_div(i32 a, i32 b, i32 d);
u32 mul_div_unsigned(u32 a, u32 b, u32 d);
i32 mul_div_round(i32 a, i32 b, i32 d);
u32 mul_div_round_unsigned(u32 a, u32 b, u32 d);

extern Misc misc;
// The generator of particles and sounds: they draw per drawn frame and by
// the sound device's own timing, so on the world's generator they would
// make the world's sequence depend on the frames a process happens to show
// (a loaded game would not go on as saved).
extern Misc misc_effects;
