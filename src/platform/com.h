#pragma once
// The component-object basics the original interfaces share: interface
// identities, reference counting and queries, and the per-thread library
// start and stop, which here only count.
#include <initializer_list>

#include "platform/d3d_types.h"

// Interface identities for QueryInterface; the graphics and media layers
// number theirs in ranges of their own.
struct IID {
  u32 value;
  bool operator==(const IID& o) const { return value == o.value; }
};
using REFIID = const IID&;
constexpr IID IID_IUnknown{1};
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

// S_OK the first time on a thread, S_FALSE when already started there.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

namespace plat {

// Starts minus stops of the calling thread.
i32 com_init_count();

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

}  // namespace plat
