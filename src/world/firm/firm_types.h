#pragma once
// What the world's peers may name of the restaurants in their headers.
#include "platform/types.h"

class Firm;
class FirmArray;
struct FirmConst;
class AiGroup;
class Group;
class Franchise;

// Firm::open_state.
enum FirmOpenState : i32 {
  kFirmOpen = 0,
  kFirmClosed = 2,
  kFirmClosing = 3,
};
