#pragma once
// The 22 fonts the engine start loads, in order. The 2D toolkit's font
// globals and the font writer take their grids from here too.
#include "app/seams/ui_seam.h"

inline constexpr int kEngineFontCount = 22;

// The fonts in start order: name, two sizes, a third value, the first and
// last character, four switches.
inline constexpr FontSpec engine_fonts[kEngineFontCount] = {
    {"font_futura_12_bold_outline", 18, 18, 53, 33, 255, {1, 0, 0, 0}},
    {"font_futura_14_bold", 18, 18, 53, 33, 255, {1, 0, 0, 0}},
    {"CC_large_font", 28, 28, 53, 33, 255, {1, 0, 0, 0}},
    {"font_verdana_10", 12, 12, 39, 33, 255, {1, 1, 0, 0}},
    {"font_verdana_10_bold", 12, 12, 39, 33, 255, {1, 1, 0, 0}},
    {"verdana10_reg_outline", 14, 14, 69, 33, 255, {1, 0, 0, 0}},
    {"verdana10_bold_outline", 14, 14, 69, 33, 255, {1, 0, 0, 0}},
    {"verdana10_reg_outline_shadow", 17, 17, 56, 33, 255, {1, 0, 0, 0}},
    {"verdana10_bold_outline_shadow", 17, 17, 56, 33, 255, {1, 0, 0, 0}},
    {"font_verdana_12", 14, 14, 34, 33, 255, {1, 1, 0, 0}},
    {"font_verdana_12_bold", 14, 14, 34, 33, 255, {1, 1, 0, 0}},
    {"verdana12_bold_outline", 16, 16, 60, 33, 255, {1, 0, 0, 0}},
    {"verdana12_bold_outline_shadow", 19, 19, 51, 33, 255, {1, 0, 0, 0}},
    {"FUTURA XBLK 12 BOLD SHADOW crop", 18, 18, 25, 33, 57, {1, 1, 0, 0}},
    {"FUTURA XBLK 20 BOLD SHADOW crop", 28, 28, 25, 33, 57, {1, 1, 0, 0}},
    {"zapf chancery 20", 28, 28, 35, 33, 255, {1, 1, 0, 0}},
    {"square721 14", 20, 20, 48, 33, 255, {1, 1, 0, 0}},
    {"poster bodoni 20", 28, 28, 35, 33, 255, {1, 1, 0, 0}},
    {"impact 20", 28, 28, 35, 33, 255, {1, 1, 0, 0}},
    {"glass gauge 14", 20, 20, 48, 33, 255, {1, 1, 0, 0}},
    {"blacklight d 20", 28, 28, 35, 33, 255, {1, 1, 0, 0}},
    {"baker signet 14", 20, 20, 48, 33, 255, {1, 1, 0, 0}},
};
