/*
 * Keeps a byte buffer in a block taken from `mem`; copying allocates a separate block, so each
 * Blob frees its own.
 */
#include "core/blob.h"

#include <cstring>

#include "core/mem.h"

namespace {
constexpr const char* kSource = "ilib\\blob";
}

Blob::Blob(u32 n) : data(static_cast<u8*>(mem.add(n, kSource, __LINE__))), size(n) {}

Blob::Blob(const Blob& other) {
  if (!other.data) return;
  data = static_cast<u8*>(mem.add(other.size, kSource, __LINE__));
  size = other.size;
  if (size) std::memcpy(data, other.data, size);
}

Blob& Blob::operator=(const Blob& other) {
  assign(other);
  return *this;
}

Blob::~Blob() {
  if (data) mem.del(data, kSource, __LINE__);
}

void Blob::resize(u32 n) {
  data = static_cast<u8*>(mem.resize(data, n, kSource, __LINE__));
  size = n;
}

void Blob::assign(const Blob& other) {
  // Without this test, self-assignment would hand memcpy the same range as source and destination.
  if (this == &other) return;
  resize(other.size);
  if (size) std::memcpy(data, other.data, size);
}
