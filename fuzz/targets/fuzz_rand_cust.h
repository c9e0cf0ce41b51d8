#pragma once
// What the special random customers' targets share: the tables the
// definitions name, and a catalogue used as the game uses it.
#include "fuzz_target.h"

namespace kvfuzz {

// The demo tables the definitions look their codes up in, loaded once.
void rand_cust_tables();
// Every record looked at, the offers chosen for a few campaign stages and
// for free play, every free offer handed out and given back, and the
// catalogue saved and read again (aborts when that fails).
void use_rand_cust();

}  // namespace kvfuzz
