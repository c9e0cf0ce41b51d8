#pragma once
// The message framing the client and the server share. All lengths are
// 16-bit little-endian; a message is at most 65,535 bytes.
//
//   mode 1: N, the message scrambled, its check word            (N + 4 bytes)
//   mode 2: P, N, the carried bytes scrambled, their check word (P + 6 bytes)
//           carried: the LZO1X-1 packed message when shorter, else the
//           message itself (P = N)
//   other:  the bytes as they are; each received block is one message
//
// The check word's high byte sums the running exclusive-or of the bytes; its
// low byte is the low byte of the length combined with kCommCheckMask.
#include <vector>

#include "crash/comm_buffers.h"
#include "platform/types.h"

constexpr u8 kCommCheckMask = 0xA5;
constexpr u32 kCommMaxMessage = 65535;
// The longest frame on the wire (mode 2 of an unpackable message).
constexpr u32 kCommMaxFrame = kCommMaxMessage + 6;

u16 comm_check_word(const u8* data, u32 n);
// Writes the scrambled form of `n` bytes of `in` to `out` (which may be `in`).
void comm_scramble(const u8* in, u8* out, u32 n, u16 check);
// Restores scrambled bytes in place; true when their check word is `check`.
bool comm_unscramble(u8* data, u32 n, u16 check);

// LZO1X-1 packing with its work memory and a buffer of the packer's
// worst-case size, made the first time they are needed.
class CommPacker {
 public:
  // The packed form of the message (valid until the next call); null when
  // packing failed.
  const u8* pack(const u8* data, u32 n, u32* packed);

 private:
  std::vector<u8> work_;
  std::vector<u8> out_;
};

// Frames a message of at most kCommMaxMessage bytes into a new chunk of the
// queue in the given mode.
void comm_frame_message(CommSendQueue& queue, u32 mode, const u8* data, u32 n, CommPacker& packer);

// Where the frame reader hands each message it takes from the buffer.
using CommDeliver = void (*)(void* context, const u8* data, u32 n);

// Takes every whole frame of a mode-1 or mode-2 buffer, oldest first,
// handing each message that verifies to `deliver`; a frame that fails the
// length test, its check word or unpacking is skipped. Does nothing while
// the buffer is locked (a read of it is under way further up). Unpacked
// messages use the scratch ring.
void comm_read_frames(CommRecvBuffer& buffer, u32 mode, CommScratch& scratch, CommDeliver deliver, void* context);

// The LZO library's start-up test; when it fails, its two lines of advice go
// to the standard output.
bool comm_lzo_ready();
