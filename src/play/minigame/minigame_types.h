#pragma once
// What other peers may name of the mini-games without their headers.
#include "platform/types.h"

class TileGame;
class TileGameView;
class TileGameFx;
struct TileCell;
struct TileRun;
struct TilePos;
struct TileResults;
