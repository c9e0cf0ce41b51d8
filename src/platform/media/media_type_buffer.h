#pragma once
// A media type read out of a props object: GetMediaType asked first for
// its size, then into a buffer of that size kept in 8-byte words, so that
// the record and its format block behind it stay aligned.
#include <vector>

#include "platform/media/wm_interfaces.h"

class MediaTypeBuffer {
 public:
  bool read(IWMMediaProps* props) {
    DWORD size = 0;
    if (!props || FAILED(props->GetMediaType(nullptr, &size)) || size < sizeof(WM_MEDIA_TYPE)) return false;
    words_.assign((size + 7) / 8, 0);
    return SUCCEEDED(props->GetMediaType(type(), &size));
  }
  WM_MEDIA_TYPE* type() { return reinterpret_cast<WM_MEDIA_TYPE*>(words_.data()); }

 private:
  std::vector<u64> words_;
};
