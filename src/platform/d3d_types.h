#pragma once
// Plain value types shared by the graphics layer and the math library, laid
// out as the original platform's (row vectors, translation in the fourth
// row, 16 floats row-major).
#include "platform/types.h"

using HRESULT = i32;
using D3DCOLOR = u32;

// Plain integer names of the original platform's interfaces.
using BYTE = u8;
using WORD = u16;
using DWORD = u32;
using UINT = u32;
using INT = i32;
using BOOL = i32;
using ULONG = u32;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

struct D3DVECTOR {
  float x, y, z;
};

struct D3DCOLORVALUE {
  float r, g, b, a;
};

struct D3DMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

struct RECT {
  i32 left, top, right, bottom;
};

struct POINT {
  i32 x, y;
};

constexpr D3DCOLOR D3DCOLOR_ARGB(u32 a, u32 r, u32 g, u32 b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
constexpr D3DCOLOR D3DCOLOR_XRGB(u32 r, u32 g, u32 b) { return D3DCOLOR_ARGB(0xFF, r, g, b); }
