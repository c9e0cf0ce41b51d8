#pragma once
// What a machine's sound asks of the restaurants: the model file of a placed
// furniture item, whose name is its sound code.
class ActorOwner;

class SoundFirmSeam {
 public:
  virtual ~SoundFirmSeam() = default;
  // The model file name of the item's type; null when unknown.
  virtual const char* item_model_file(const ActorOwner* item) = 0;
};

SoundFirmSeam& sound_firm_seam();
void install_sound_firm_seam(SoundFirmSeam& seam);
