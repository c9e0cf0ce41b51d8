/*
 * Declares helpers that sit on top of the device interfaces and hand their results back through
 * out pointers, with an HRESULT saying whether the call worked. Image bytes or files can be
 * inspected without a device, then turned into textures on one. Shader text goes through the
 * assembler into a buffer of byte code, and the constant table read from that code maps names to
 * registers, so that values can be set on a device by name. Buffers, tables and textures are
 * reference counted and must be released by whoever receives them.
 */
#pragma once
// The graphics extension library's calls the game uses: textures from files
// and memory, texture requirement checks, saving a surface or texture to a
// file, shader constant tables, shader assembly, FVF declarators and the
// names of result codes. Matrix and vector helpers live in the math library.
#include <string>
#include <vector>

#include "platform/gfx/d3d9.h"

// The markers wrap to the top of the unsigned range (-1 becomes 4294967295, -2 becomes
// 4294967294), so they cannot collide with a real width, height or level count.
constexpr UINT D3DX_DEFAULT = UINT(-1);
constexpr UINT D3DX_DEFAULT_NONPOW2 = UINT(-2);
constexpr UINT D3DX_FROM_FILE = UINT(-3);
// The same -3 as D3DX_FROM_FILE, typed as a format because a UINT does not convert to an enum by
// itself.
constexpr D3DFORMAT D3DFMT_FROM_FILE = D3DFORMAT(-3);

// These values are a sequence, not bits: LINEAR (3) equals NONE | POINT, so compare the whole
// value rather than masking for one filter. NONE is 1, so zero is not the way to ask for no
// filtering.
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;

// The kind of file, as opposed to D3DFORMAT, which gives the layout of the pixels inside it.
enum D3DXIMAGE_FILEFORMAT : u32 {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
};

// Describes the image as stored in the file. A texture made from it can differ: a 100x60 image
// loaded into a 128x64 texture still reports 100 and 60 here.
struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Four single bytes with no padding, so a 256-entry palette takes 1024 bytes. Functions taking a
// palette pointer get no entry count with it.
struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

// ---- buffers ---------------------------------------------------------------

struct ID3DXBuffer : IUnknown {
  // The memory belongs to the buffer object, so the pointer must not be used after the last
  // Release.
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

// ---- textures --------------------------------------------------------------

HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* levels, DWORD usage,
                                     D3DFORMAT* format, D3DPOOL pool);
// The pointers work both ways: they bring in the wanted values and come back adjusted to what the
// device can create. One size is enough because cube faces are square.
HRESULT D3DXCheckCubeTextureRequirements(IDirect3DDevice9* device, UINT* size, UINT* levels, DWORD usage,
                                         D3DFORMAT* format, D3DPOOL pool);
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture);
HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, UINT size, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture9** texture);

// Needs no device, so an image can be examined before one exists.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);
HRESULT D3DXGetImageInfoFromFileA(const char* file, D3DXIMAGE_INFO* info);

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* file, IDirect3DTexture9** texture);
// A color_key of 0 turns keying off. Keying out opaque black therefore needs its alpha bits as
// well: 0xFF000000.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* file, UINT width, UINT height, UINT levels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mip_filter,
                                     D3DCOLOR color_key, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                     IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture);
// Here size is the byte count of data, while width and height are in texels.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mip_filter, D3DCOLOR color_key, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice9* device, const char* file, IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice9* device, const char* file, UINT size, UINT levels,
                                         DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mip_filter,
                                         D3DCOLOR color_key, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                         IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                              IDirect3DCubeTexture9** texture);
// Here size counts the bytes of data and edge is the face size in texels. In
// D3DXCreateCubeTextureFromFileExA the parameter called size is the face size, so arguments cannot
// be carried over by name.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT edge,
                                                UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                                DWORD mip_filter, D3DCOLOR color_key, D3DXIMAGE_INFO* info,
                                                PALETTEENTRY* palette, IDirect3DCubeTexture9** texture);

// Writes a surface (BMP: 24-bit Windows bitmap; DDS: its own format) or a
// texture (DDS with every level, BMP of level 0).
HRESULT D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* rect);
HRESULT D3DXSaveTextureToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture9* texture,
                               const PALETTEENTRY* palette);
inline HRESULT D3DXSaveTextureToFile(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture9* texture,
                                     const PALETTEENTRY* palette) {
  return D3DXSaveTextureToFileA(file, format, texture, palette);
}

// ---- vertex formats ----------------------------------------------------------

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declarator[MAXD3DDECLLENGTH]);
// The result is the stride for a tightly packed vertex: an untransformed position (12 bytes), a
// diffuse color (4) and one 2D texture coordinate (8) give 24.
UINT D3DXGetFVFVertexSize(DWORD fvf);
// Measures one stream only and finds the end of decl by its end marker, so an unterminated array
// would be read past its end.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* decl, DWORD stream);

// ---- shader constant tables ------------------------------------------------------

using D3DXHANDLE = const char*;

enum D3DXREGISTER_SET : u32 {
  D3DXRS_BOOL = 0,
  D3DXRS_INT4 = 1,
  D3DXRS_FLOAT4 = 2,
  D3DXRS_SAMPLER = 3,
};
// The two matrix classes differ in what a register holds, a row or a column. A matrix of 4 rows
// and 3 columns takes four registers by rows but three by columns.
enum D3DXPARAMETER_CLASS : u32 {
  D3DXPC_SCALAR = 0,
  D3DXPC_VECTOR = 1,
  D3DXPC_MATRIX_ROWS = 2,
  D3DXPC_MATRIX_COLUMNS = 3,
  D3DXPC_OBJECT = 4,
  D3DXPC_STRUCT = 5,
};
// Keep the gap between 5 and 10: constant tables inside byte code store these numbers, so
// renumbering would misread existing shaders.
enum D3DXPARAMETER_TYPE : u32 {
  D3DXPT_VOID = 0,
  D3DXPT_BOOL = 1,
  D3DXPT_INT = 2,
  D3DXPT_FLOAT = 3,
  D3DXPT_STRING = 4,
  D3DXPT_TEXTURE = 5,
  D3DXPT_SAMPLER = 10,
  D3DXPT_SAMPLER1D = 11,
  D3DXPT_SAMPLER2D = 12,
  D3DXPT_SAMPLER3D = 13,
  D3DXPT_SAMPLERCUBE = 14,
};

struct D3DXCONSTANTTABLE_DESC {
  const char* Creator;
  DWORD Version;
  UINT Constants;
};

// A float 4x4 matrix has 4 rows, 4 columns and 64 bytes, and fills up to four registers.
// RegisterCount can be lower than the declared shape suggests when the shader leaves the last
// registers unused.
struct D3DXCONSTANT_DESC {
  const char* Name;
  D3DXREGISTER_SET RegisterSet;
  UINT RegisterIndex;
  UINT RegisterCount;
  D3DXPARAMETER_CLASS Class;
  D3DXPARAMETER_TYPE Type;
  UINT Rows;
  UINT Columns;
  UINT Elements;
  UINT StructMembers;
  UINT Bytes;
  const void* DefaultValue;
};

// Holds no device of its own: each setter is told which one to write to, so one table can serve
// several devices.
struct ID3DXConstantTable : IUnknown {
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
  virtual HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) = 0;
  // One name can occupy more than one register set, so desc may be an array; count brings in its
  // room and returns the number of entries.
  virtual HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) = 0;
  virtual UINT GetSamplerIndex(D3DXHANDLE constant) = 0;
  // A null parent selects the top-level constants, which are numbered from 0.
  virtual D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) = 0;
  virtual D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) = 0;
  virtual D3DXHANDLE GetConstantElement(D3DXHANDLE constant, UINT index) = 0;
  // Setting a shader on the device does not load the initial values written in its source; this
  // call does.
  virtual HRESULT SetDefaults(IDirect3DDevice9* device) = 0;
  // Takes a size in bytes, unlike the array setters, which count items: two vectors are 32 here
  // but 2 in SetVectorArray.
  virtual HRESULT SetValue(IDirect3DDevice9* device, D3DXHANDLE constant, const void* data, UINT bytes) = 0;
  virtual HRESULT SetBool(IDirect3DDevice9* device, D3DXHANDLE constant, BOOL b) = 0;
  virtual HRESULT SetBoolArray(IDirect3DDevice9* device, D3DXHANDLE constant, const BOOL* b, UINT count) = 0;
  virtual HRESULT SetInt(IDirect3DDevice9* device, D3DXHANDLE constant, INT n) = 0;
  virtual HRESULT SetIntArray(IDirect3DDevice9* device, D3DXHANDLE constant, const INT* n, UINT count) = 0;
  virtual HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE constant, float f) = 0;
  // Counts single floats, not registers, so filling one four-component register takes a count of
  // 4.
  virtual HRESULT SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE constant, const float* f, UINT count) = 0;
  // Vectors are four floats (the math library's vector type has this layout).
  virtual HRESULT SetVector(IDirect3DDevice9* device, D3DXHANDLE constant, const void* vector) = 0;
  virtual HRESULT SetVectorArray(IDirect3DDevice9* device, D3DXHANDLE constant, const void* vectors, UINT count) = 0;
  virtual HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE constant, const D3DMATRIX* matrix) = 0;
  virtual HRESULT SetMatrixArray(IDirect3DDevice9* device, D3DXHANDLE constant, const D3DMATRIX* matrices,
                                 UINT count) = 0;
  // Swaps rows and columns on the way in, so the element at row 0, column 3 lands where SetMatrix
  // would put row 3, column 0.
  virtual HRESULT SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE constant, const D3DMATRIX* matrix) = 0;
};

// The constant table of shader byte code; D3DXERR_INVALIDDATA when the code
// carries none or it is malformed.
HRESULT D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** table);
// The byte size of shader byte code (0 when malformed).
UINT D3DXGetShaderSize(const DWORD* function);

// ---- shader assembly ---------------------------------------------------------

struct D3DXMACRO {
  // Macro lists are passed without a length; an entry with a null Name ends the list.
  const char* Name;
  const char* Definition;
};

// LOCAL stands for an include written in quotes, SYSTEM for one in angle brackets.
enum D3DXINCLUDE_TYPE : u32 { D3DXINC_LOCAL = 0, D3DXINC_SYSTEM = 1 };

// Implemented by the caller and not reference counted, so the object must outlive the assembly
// call it is passed to.
struct ID3DXInclude {
  // The returned data must stay valid until Close receives the same pointer. For a nested include,
  // parent is the data of the including file, which lets a relative name be resolved.
  virtual HRESULT Open(D3DXINCLUDE_TYPE type, const char* name, const void* parent, const void** data, UINT* bytes) = 0;
  virtual HRESULT Close(const void* data) = 0;

 protected:
  // Protected and not virtual, so nobody can delete an implementation through this interface, and
  // the virtual table holds just Open and Close.
  ~ID3DXInclude() = default;
};

// Assembles shader assembly text into byte code; errors (when given) receive
// the messages as text.
HRESULT D3DXAssembleShader(const char* source, UINT length, const D3DXMACRO* defines, ID3DXInclude* include,
                           DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors);

// ---- effects -----------------------------------------------------------------

// A compiled effect. The layer has no effect compiler, so none is ever made.
struct ID3DXEffect : IUnknown {};
// Gives D3DXCreateEffectFromFileA a type for its pool parameter; it adds nothing to IUnknown.
struct ID3DXEffectPool : IUnknown {};

// Always fails with E_NOTIMPL and leaves *effect (and *errors) null.
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* file, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors);

namespace plat::gfx {
// A constant of the table written into assembled code.
struct ShaderSymbol {
  // The defaults below describe a single float4 in register 0. For a float 4x4 matrix, change
  // register_count to 4, klass to a matrix class and rows to 4 together, or the entry contradicts
  // itself.
  std::string name;
  D3DXREGISTER_SET register_set = D3DXRS_FLOAT4;
  u32 register_index = 0;
  u32 register_count = 1;
  D3DXPARAMETER_CLASS klass = D3DXPC_VECTOR;
  D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
  u32 rows = 1, columns = 4, elements = 1;
};
// Assembles `source` and writes `symbols` as the code's constant table.
// False with `errors` filled on failure.
bool assemble_shader(const std::string& source, const std::string& file_name, const std::vector<ShaderSymbol>& symbols,
                     ID3DXInclude* include, std::vector<u32>& code, std::string& errors);
}  // namespace plat::gfx

// ---- result codes ------------------------------------------------------------------

// The name of a result code ("D3DERR_INVALIDCALL"), or null when unknown.
const char* DXGetErrorString9A(HRESULT hr);
