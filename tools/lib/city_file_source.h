#pragma once
// The readable source of a city file (content/CITY/NAME.MAP.cityfile), one
// command a line, '#' comments, words split at blanks, "double quotes" for
// words with blanks:
//   version V                 the file's version (1 to 33)
//   size W H                  the map in tiles
//   height X1 Y1 X2 Y2 H      corners X1..X2 x Y1..Y2 (inclusive) at height H
//   palette NAME T1 T2 T3 T4  the next land texture (numbered from 1)
//   texture X1 Y1 X2 Y2 A B C the corners' three land-texture bytes; older
//                             versions store the named palette entries
//                             (A and B, C the extra byte) instead
//   decor FOLDER MODEL SHADOW SW SH X Y Z ANGLE SCALE [swap TEX NEW]...
//   light X Y Z HEADING MODEL
//   box X1 Y1 Z1 X2 Y2 Z2
//   building X Y FACING TYPE STOREYS QUALITY SALE VIEW
//   firm X Y FACING TYPE FIRST GROUP VIEW FIRMTYPE CLASS PRICE NAME SCRIPT
//   space X Y SALE W L FACING VIEW
//   emitter X Y WEIGHT LETTER
//   place X Y FACING SETTING TYPE [script FILE] [name NAME] [running FILE]
//   plane A B C D
// Occupier records are laid out as the current version stores them and cut
// or padded to the record size of older versions. Errors throw naming the
// line.
#include <string>

#include "world/city/city_file.h"

namespace kvtools {

CityFileSections parse_city_file_source(const std::string& text);

}  // namespace kvtools
