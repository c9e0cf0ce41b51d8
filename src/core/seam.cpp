/*
 * Chains each slot into one list as it is constructed, newest first, and unlinks it on
 * destruction, so that verify_all can walk the list for an empty slot.
 */
#include "core/seam.h"

#include "core/err.h"

namespace {
// Constant-initialized, so it is already null when the first slot constructor runs, whichever
// source file that slot is in.
SeamSlotBase* g_slots = nullptr;
}  // namespace

SeamSlotBase::SeamSlotBase(const char* name, void* initial) : target_(initial), name_(name), next_(g_slots) {
  g_slots = this;
}

SeamSlotBase::~SeamSlotBase() {
  for (SeamSlotBase** at = &g_slots; *at; at = &(*at)->next_) {
    if (*at == this) {
      *at = next_;
      break;
    }
  }
}

void SeamSlotBase::missing() const { err.fatal("Nothing is installed for %s (src/wiring.cpp)", name_); }

void SeamSlotBase::verify_all() {
  for (const SeamSlotBase* slot = g_slots; slot; slot = slot->next_)
    if (!slot->installed()) slot->missing();
}
