#pragma once
// What another peer may name of the saved games without their headers.
#include "platform/types.h"

class GameFile;
class GameFileArray;
struct SaveSection;
