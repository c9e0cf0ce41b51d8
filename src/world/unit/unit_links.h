#pragma once
// What the game object, the sound and the dialogue box ask of the units.
#include "audio/seams/sound_unit_seam.h"
#include "game/seams/game_unit_seam.h"
#include "ui/seams/ui_unit_seam.h"

class UnitGameLink final : public GameUnitSeam {
 public:
  void load(ResStep) override {}  // the UNIT table is the game's own
  void release(ResStep) override {}
  // The unit array's in-game steps: init at game start, clear at its end.
  void init_ingame(IngameStep step) override;
  void deinit_ingame(IngameStep step) override;
  BmpRes* bitmap_set(BmpStep) override { return nullptr; }  // units draw from no bitmap set
  // Unit::get_custom_anim_clip of the unit (an actor's owner).
  const char* chosen_clip_name(const void* unit) override;
};

class SoundUnitLink final : public SoundUnitSeam {
 public:
  // The gender of a unit's model class; 0 for an owner that is no unit.
  i32 unit_gender(const ActorOwner* unit) override;
  // The gender of the model class of a walker's look; 0 for no walker.
  i32 walker_gender(const ActorOwner* walker) override;
};

class UiUnitLink final : public UiUnitSeam {
 public:
  // A customer's display name; the staff and the player's characters bring
  // theirs with their classes, until then they have none.
  const char* speaker_name(i32 unit) override;
};
