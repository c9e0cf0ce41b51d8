// Hardware rating: a video preset and a quality-level limit from the
// device's shader versions, video memory and adapter model, the device
// capabilities the video page shows, and the model and texture details from
// the available physical memory.
#include <cstdio>
#include <cstring>

#include "app/hardware_rating.h"
#include "core/physical_memory.h"
#include "core/misc.h"
#include "gfx/sys3d.h"

namespace {

constexpr u32 kMiB = 1024 * 1024;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Saturates, so that 256 becomes 255 and not 0.
u8 byte_of(u32 v) { return v > 255 ? 255 : u8(v); }

}  // namespace

// For " 9800 pro" this returns 9800 and leaves *stop at the p. Blanks inside the number are
// skipped too, so "98 00" also reads as 9800.
u32 adapter_model_number(const char* text, const char** stop) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  u32 number = 0;
  for (;; ++p) {
    if (*p >= '0' && *p <= '9') {
      // The limit is tested before multiplying, since u32 would wrap. With digit 5, a number above
      // 429496729 saturates, and it stays saturated for the digits that follow.
      u32 digit = u32(*p - '0');
      // A run of digits too long for a model number stays at the largest.
      number = number > (0xFFFFFFFFu - digit) / 10 ? 0xFFFFFFFFu : number * 10 + digit;
    } else if (!is_blank(*p)) {
      break;
    }
  }
  if (stop) *stop = p;
  return number;
}

// Compares in lower case because strstr is case-sensitive. The text must be zero-terminated, and
// anything beyond the local buffer is ignored.
bool software_adapter(const char* description) {
  char lower[sizeof(HardwareFacts::description)];
  size_t n = 0;
  for (; description[n] && n + 1 < sizeof lower; ++n) lower[n] = char(Misc::to_lower(u8(description[n])));
  lower[n] = 0;
  static constexpr const char* kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"};
  for (const char* name : kSoftware)
    if (std::strstr(lower, name)) return true;
  return false;
}

// GeForce is looked for before Radeon, and a text with neither scores 1. A family name without a
// readable number counts as model 0 and scores 5.
i32 adapter_score(const char* description) {
  char lower[sizeof(HardwareFacts::description)];
  size_t n = 0;
  for (; description[n] && n + 1 < sizeof lower; ++n) lower[n] = char(Misc::to_lower(u8(description[n])));
  lower[n] = 0;

  if (const char* geforce = std::strstr(lower, "geforce")) {
    // In "GeForce FX 5700" the number follows fx; reading right after geforce would stop at the f
    // and give 0. Here 5700 scores 10.
    const char* fx = std::strstr(lower, "fx");
    u32 model = fx ? adapter_model_number(fx + 2) : adapter_model_number(geforce + 7);
    if (model <= 5200) return 5;
    if (model < 5800) return 10;
    if (model <= 6000) return 15;
    return 20;
  }
  if (const char* radeon = std::strstr(lower, "radeon")) {
    const char* stop = nullptr;
    u32 model = adapter_model_number(radeon + 6, &stop);
    // "Radeon X800" stops at the x before any digit, giving 0. Setting 10000 places such names
    // above the 9800 and scores 30.
    if (*stop == 'x') model = 10000;
    if (model < 8500) return 5;
    if (model < 9500) return 10;
    if (model < 9800) return 20;
    return 30;
  }
  return 1;
}

// Adds points for shader versions, memory and adapter. Pixel and vertex shader 2.0 give 10 each,
// 256 MiB gives 40 with limit 4, and a Radeon 9800 gives 30: a total of 90, which is preset 2.
i32 hardware_score(const HardwareFacts& f, i8* max_quality_level) {
  i32 ps = f.ps_major * 10 + f.ps_minor;
  i32 vs = f.vs_major * 10 + f.vs_minor;
  u32 video_mib = f.texture_memory / kMiB;

  i32 score = 0;
  score += ps <= 11 ? 1 : ps <= 13 ? 5 : ps <= 20 ? 10 : ps <= 30 ? 20 : 30;
  score += vs <= 11 ? 1 : vs <= 20 ? 10 : vs <= 30 ? 20 : 30;

  i8 limit;
  if (video_mib < 64) {
    score += 10, limit = 1;
  } else if (video_mib < 128) {
    score += 20, limit = 2;
  } else if (video_mib < 256) {
    score += 30, limit = 3;
  } else if (video_mib < 512) {
    score += 40, limit = 4;
  } else {
    score += 50, limit = 4;
  }
  if (max_quality_level) *max_quality_level = limit;

  // Works on a copy with a forced terminator, because adapter_score scans until it meets a zero.
  char description[sizeof f.description];
  std::memcpy(description, f.description, sizeof description);
  description[sizeof description - 1] = 0;
  return score + adapter_score(description);
}

// The upper bounds are inclusive: 30 is still preset 0 and 31 is preset 1.
u8 video_preset_of_score(i32 score) {
  if (score <= 30) return 0;
  if (score <= 60) return 1;
  if (score <= 90) return 2;
  return 3;
}

// Clears out before any test, so a false return leaves all facts zero. A failed adapter query is
// no failure: the description stays empty and the rest is still filled in.
bool read_hardware_facts(Sys3D& s, HardwareFacts& out) {
  out = HardwareFacts{};
  if (s.level < Sys3D::kDevice || !s.device || !s.d3d) return false;
  D3DDEVICE_CREATION_PARAMETERS cp{};
  // Falls back to the adapter recorded in the capabilities when the device won't report its own.
  if (FAILED(s.device->GetCreationParameters(&cp))) cp.AdapterOrdinal = s.caps.AdapterOrdinal;
  D3DADAPTER_IDENTIFIER9 id{};
  if (SUCCEEDED(s.d3d->GetAdapterIdentifier(cp.AdapterOrdinal, 0, &id))) {
    id.Description[sizeof id.Description - 1] = 0;
    std::snprintf(out.description, sizeof out.description, "%s", id.Description);
  }
  out.texture_memory = s.device->GetAvailableTextureMem();
  out.vs_major = s.vs_major;
  out.vs_minor = s.vs_minor;
  out.ps_major = s.ps_major;
  out.ps_minor = s.ps_minor;
  out.max_anisotropy = s.caps.MaxAnisotropy;
  out.multisample_levels = s.ms_levels;
  out.max_simultaneous_textures = s.caps.MaxSimultaneousTextures;
  return true;
}

// Without a device the preset, the limit and the capability fields keep their values, and
// detect_count does not rise.
void GameConfig::detect_hardware() {
  HardwareFacts facts;
  if (read_hardware_facts(sys3d, facts)) {
    rate_hardware(facts);
    return;
  }
  // Nothing to rate without a device; the memory rules still hold.
  detail_from_memory();
  texture_detail_from_memory();
}

void GameConfig::rate_hardware(const HardwareFacts& facts) {
  i8 limit = -1;
  video_preset = video_preset_of_score(hardware_score(facts, &limit));
  max_quality_level = limit;
  // A renderer on the processor takes the cheapest preset; the quality
  // limit stays that of its memory, so the player can still raise them.
  char description[sizeof facts.description];
  std::memcpy(description, facts.description, sizeof description);
  description[sizeof description - 1] = 0;
  // Must follow the scoring, which would otherwise overwrite the forced preset.
  if (software_adapter(description)) video_preset = 0;

  detail_from_memory();
  texture_detail_from_memory();

  i32 ps = facts.ps_major * 10 + facts.ps_minor;
  device_anisotropy = byte_of(facts.max_anisotropy);
  multisample_levels = byte_of(facts.multisample_levels);
  shader_capability = ps >= 14 ? 2 : 0;
  u32 textures = facts.max_simultaneous_textures;
  // Two or fewer simultaneous textures give 1, three give 2, four or more give 3.
  stage_capability = textures <= 2 ? 1 : textures == 3 ? 2 : 3;
  ++detect_count;
}
