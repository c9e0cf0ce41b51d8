#pragma once
// The include reader of fragment sources: an include names another record
// of the fragment archive being read, exactly as it is spelled.
#include "core/res_lx.h"
#include "platform/gfx/d3dx9.h"

// The fragment archive open while the fragment library loads; null
// otherwise (every include then fails).
extern ResLx* fragment_archive;

class ShaderInclude final : public ID3DXInclude {
 public:
  // The record's bytes, owned by the archive; a failure result (outputs
  // untouched) without a current archive or such a record.
  HRESULT open(D3DXINCLUDE_TYPE type, const char* name, const void* parent, const void** data, UINT* bytes);
  // Nothing to free.
  HRESULT close(const void* data);

  HRESULT Open(D3DXINCLUDE_TYPE type, const char* name, const void* parent, const void** data, UINT* bytes) override {
    return open(type, name, parent, data, bytes);
  }
  HRESULT Close(const void* data) override { return close(data); }
};
