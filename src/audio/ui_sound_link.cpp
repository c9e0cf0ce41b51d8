#include "audio/ui_sound_link.h"

#include "audio/sound_man.h"

// The origin stands for the listener's own position.
void UiSoundLink::play_sound(const char* code) { sound_man.play_sound(code, 0, 0, 0); }
