// The slots of the sound manager's seams.
#include "audio/seams/sound_firm_seam.h"
#include "audio/seams/sound_traffic_seam.h"
#include "audio/seams/sound_unit_seam.h"
#include "core/seam.h"

// Each line ties a seam class to the accessor and the install function that its header declares
// for it.
KV_REQUIRED_SEAM(SoundTrafficSeam, sound_traffic_seam, install_sound_traffic_seam)
KV_REQUIRED_SEAM(SoundFirmSeam, sound_firm_seam, install_sound_firm_seam)
KV_REQUIRED_SEAM(SoundUnitSeam, sound_unit_seam, install_sound_unit_seam)
