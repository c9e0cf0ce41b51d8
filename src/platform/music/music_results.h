#pragma once
// Result codes and flags of the music player's interface, with the original
// platform's values.
#include "platform/d3d_types.h"

constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);

// Segment play flag: play over the primary segment instead of replacing it.
constexpr u32 DMUS_SEGF_SECONDARY = 0x80;
// Segment repeat count meaning "for ever".
constexpr u32 DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFFu;
