#pragma once
// Reference counting and interface queries shared by every interface object
// of the graphics layer.
#include <initializer_list>

#include "platform/gfx/d3d9.h"

namespace plat::gfx {

// QueryInterface's answer: `self` for IID_IUnknown and for the identities
// listed, E_NOINTERFACE for anything else.
template <class I>
HRESULT query_interface(I* self, REFIID iid, void** out, std::initializer_list<IID> also = {}) {
  if (!out) return E_INVALIDARG;
  bool known = iid == IID_IUnknown;
  for (const IID& id : also) known = known || iid == id;
  if (!known) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = self;
  self->AddRef();
  return S_OK;
}

// An object made with one reference; the last Release deletes it.
template <class I>
class Com : public I {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override { return query_interface<I>(this, iid, out); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (--refs_ == 0) {
      delete this;
      return 0;
    }
    return refs_;
  }
  u32 refs() const { return refs_; }

 protected:
  u32 refs_ = 1;
};

}  // namespace plat::gfx
