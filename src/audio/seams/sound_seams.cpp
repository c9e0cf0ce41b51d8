// The installed implementations of the sound manager's seams.
#include "audio/seams/sound_firm_seam.h"
#include "audio/seams/sound_traffic_seam.h"
#include "audio/seams/sound_unit_seam.h"

namespace {
NullSoundTrafficSeam g_null_traffic;
NullSoundFirmSeam g_null_firm;
NullSoundUnitSeam g_null_unit;
SoundTrafficSeam* g_traffic = &g_null_traffic;
SoundFirmSeam* g_firm = &g_null_firm;
SoundUnitSeam* g_unit = &g_null_unit;
}  // namespace

SoundTrafficSeam& sound_traffic_seam() { return *g_traffic; }
void install_sound_traffic_seam(SoundTrafficSeam& seam) { g_traffic = &seam; }
SoundFirmSeam& sound_firm_seam() { return *g_firm; }
void install_sound_firm_seam(SoundFirmSeam& seam) { g_firm = &seam; }
SoundUnitSeam& sound_unit_seam() { return *g_unit; }
void install_sound_unit_seam(SoundUnitSeam& seam) { g_unit = &seam; }
