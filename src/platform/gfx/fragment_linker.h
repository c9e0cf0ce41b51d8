#pragma once
// Vertex shader fragments and the fragment linker of the extension library:
// fragment sources are gathered into a fragments buffer, added to a linker,
// picked by handle and linked in the given order into one vertex shader.
//
// Fragment language. A fragment source is run through our bounded
// preprocessor first (#include, #define, #if; the macros and the include
// reader of the gathering call apply; see fragment_preprocessor.h), then
// read as statements ending in ';' (comments are // or /* */):
//
//   constant NAME TYPE [COUNT];   a named shader constant; TYPE is float4
//                                 (one register), float4x3 (three),
//                                 float4x4 (four), int4 or bool; COUNT
//                                 elements (default 1)
//   value NAME [= in.USAGE];      a value handed from fragment to fragment;
//                                 with an input, a fragment that reads it
//                                 before any fragment wrote it reads that
//                                 vertex input instead
//   fragment NAME { INSTRUCTION; ... }
//
// Instructions are vertex shader assembly (profiles vs_1_1 and vs_2_0) with
// named operands in place of register numbers:
//   $name               a value (a temporary register kept between fragments)
//   %name               a temporary of this fragment only
//   @name, @name[k]     a constant, register k of it
//   @name[a0.x + k]     relative to the address register (aL in vs_2_0 loops)
//   in.USAGE            a vertex input by usage: position, normal,
//                       blendweight, blendindices, psize, tangent, binormal,
//                       color0..1, texcoord0..7 (no digit means 0)
//   oPos oFog oPts oD0 oD1 oT0..oT7, a0, aL as in the assembly
// followed by the usual '.' write mask or swizzle and an optional leading
// '-'. Declarations are gathered with the fragments that follow them; a
// record usually includes one header that declares every constant and value.
//
// Linking assigns input, temporary and constant registers, checks the
// profile's rules (its instruction set, 12 temporaries, the device's
// constant registers, 128 instruction slots for vs_1_1 and 256 for vs_2_0)
// and assembles the result with a constant table naming every constant it
// uses, so the constant table of the shader's code gives each constant's
// register. Both profiles are emitted as 2.0 byte code (the assembler cannot
// encode 1.x relative addressing); a vs_1_1 link still holds its fragments to
// the 1.1 rules. The address register is loaded with mov or mova in either
// profile.
#include "platform/gfx/d3dx9.h"

struct ID3DXFragmentLinker : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual UINT GetNumberOfFragments() = 0;
  // Handles stay valid for the life of the linker; null when absent.
  virtual D3DXHANDLE GetFragmentHandleByIndex(UINT index) = 0;
  virtual D3DXHANDLE GetFragmentHandleByName(const char* name) = 0;
  // Adds the fragments of a gathered buffer; a buffer that is damaged or
  // names a fragment the linker already has is refused whole.
  virtual HRESULT AddFragments(const DWORD* fragments) = 0;
  // Links `count` fragments in order into shader byte code ("vs_1_1" or
  // "vs_2_0"); on failure `errors` (when given) receives the messages.
  virtual HRESULT LinkShader(const char* profile, DWORD flags, const D3DXHANDLE* handles, UINT count,
                             ID3DXBuffer** code, ID3DXBuffer** errors) = 0;
  virtual HRESULT LinkVertexShader(const char* profile, DWORD flags, const D3DXHANDLE* handles, UINT count,
                                   IDirect3DVertexShader9** shader, ID3DXBuffer** errors) = 0;
  // Forgets the byte code of earlier links.
  virtual HRESULT ClearCache() = 0;
};

// A linker on `device` that keeps up to `cache_size` bytes of linked code.
HRESULT D3DXCreateFragmentLinker(IDirect3DDevice9* device, UINT cache_size, ID3DXFragmentLinker** linker);

// Reads the fragment source `data` of `length` bytes. Includes go to
// `include` (no include reader: every include fails). On failure the result
// is D3DXERR_INVALIDDATA and `errors` (when given) receives the messages.
HRESULT D3DXGatherFragments(const char* data, UINT length, const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags,
                            ID3DXBuffer** fragments, ID3DXBuffer** errors);
