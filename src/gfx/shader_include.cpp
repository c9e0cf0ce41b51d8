/*
 * Looks an include name up in the open fragment archive and lends out the record's own bytes,
 * writing both outputs only after every check passes.
 */
#include "gfx/shader_include.h"

ResLx* fragment_archive = nullptr;

HRESULT ShaderInclude::open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) {
  if (!fragment_archive || !name || !data || !bytes) return E_FAIL;
  i32 n = fragment_archive->find(name);
  if (n == 0) return E_FAIL;
  u8* rec = fragment_archive->read(n);
  if (!rec) return E_FAIL;
  *data = rec;
  *bytes = fragment_archive->rec_size(n);
  return S_OK;
}

HRESULT ShaderInclude::close(const void*) { return S_OK; }
