#pragma once
// What people's sounds ask of the units: the gender (1 or 2) of a unit's
// model class and of a walker's, which picks the sample set.
#include "platform/types.h"

class ActorOwner;

class SoundUnitSeam {
 public:
  virtual ~SoundUnitSeam() = default;
  virtual i32 unit_gender(const ActorOwner* unit) = 0;
  virtual i32 walker_gender(const ActorOwner* walker) = 0;
};

SoundUnitSeam& sound_unit_seam();
void install_sound_unit_seam(SoundUnitSeam& seam);
