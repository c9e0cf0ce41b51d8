/*
 * Compiles an effect file on the device set beforehand; success can also mean that no compile was
 * attempted.
 */
#include "scene/effect_holder.h"

EffectHolder effect_holder;

HRESULT EffectHolder::load(const char* file_name) {
  if (!file_name || !*file_name || !device) return D3D_OK;
  return D3DXCreateEffectFromFileA(device, file_name, nullptr, nullptr, 0, nullptr, &effect, nullptr);
}

void EffectHolder::release() {
  device = nullptr;
  if (effect) effect->Release();
  effect = nullptr;
}
