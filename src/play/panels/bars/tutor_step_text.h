#pragma once
// The filling of a tutorial step's text with what the step names (a
// performance group, a chef, the booked hours). The text comes from a file
// the player can replace, so it is never handed to printf: only "%s" and
// "%d" (with an optional zero flag and width) are filled, each from the
// next argument when that argument is of its kind; every other "%"
// sequence, and any conversion past the arguments, is written as it
// stands. The result always ends within its buffer.
#include <cstddef>
#include <span>

#include "platform/types.h"

struct TutorialStep;

struct TutorStepArg {
  const char* text = nullptr;  // fills a "%s" when set
  i32 number = 0;              // fills a "%d" when `text` is null

  static TutorStepArg of_text(const char* t) { return {t ? t : "", 0}; }
  static TutorStepArg of_number(i32 n) { return {nullptr, n}; }
};

// The filled text into out (size bytes, at least 1), cut at size - 1 bytes
// and zero-terminated; its length.
size_t tutor_fill_text(char* out, size_t size, const char* format, std::span<const TutorStepArg> args);
// The step's own text taken as the format and replaced by the filled one.
void tutor_fill_step(TutorialStep& step, std::span<const TutorStepArg> args);

// A campaign variable as the tutorials read it: its text, "" when missing.
const char* tutor_var_text(const char* name);
// A campaign variable's decimal integer (an optional sign and digits, in
// the range of i32); 0 when missing or anything else, `valid` false then.
i32 tutor_var_number(const char* name, bool* valid = nullptr);
i32 tutor_decimal(const char* text, bool* valid = nullptr);
// A record's code equals the variable's text exactly; an empty text
// matches no record.
bool tutor_code_is(const char* code, const char* var_text);
