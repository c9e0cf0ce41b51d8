// The message layer's receive path: any byte stream from a peer, fed in
// pieces through the frame reader. Byte 0 picks the mode (1, 2, plain),
// byte 1 the number of split points and the next two bytes each their
// offsets; the rest is the stream. Every message delivered is at most
// 65,535 bytes and, framed again, reads back equal; the receive buffer stays
// within two longest frames and a block.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crash/comm_frames.h"
#include "fuzz_target.h"

namespace {

struct CommFramesRun {
  u32 mode;
  CommScratch scratch;
  CommPacker packer;
  std::vector<std::vector<u8>> messages;
};

void comm_frames_collect(void* context, const u8* data, u32 n) {
  static_cast<std::vector<std::vector<u8>>*>(context)->emplace_back(data, data + n);
}

// Called with each message delivered for the stream. It frames the message again in the run's
// mode, puts that frame alone in a new receive buffer and reads it back through
// comm_frames_collect, which must yield exactly this one message.
void comm_frames_check(void* context, const u8* data, u32 n) {
  auto* run = static_cast<CommFramesRun*>(context);
  if (n > kCommMaxMessage) std::abort();
  CommSendQueue queue;
  comm_frame_message(queue, run->mode, data, n, run->packer);
  u32 count = 0;
  const u8* frame = queue.peek(&count);
  CommRecvBuffer again;
  again.append(frame, count);
  if (run->mode == 3) {
    // Plain bytes go out as they are.
    if (count != n || (n && std::memcmp(frame, data, n) != 0)) std::abort();
    run->messages.emplace_back(data, data + n);
    return;
  }
  std::vector<std::vector<u8>> back;
  comm_read_frames(again, run->mode, run->scratch, comm_frames_collect, &back);
  if (back.size() != 1 || back[0].size() != n || (n && std::memcmp(back[0].data(), data, n) != 0)) std::abort();
  run->messages.emplace_back(data, data + n);
}

void comm_frames_run(const u8* data, size_t size) {
  if (size < 2) return;
  static const u32 modes[] = {1, 2, 3};
  CommFramesRun run;
  run.mode = modes[data[0] % 3];
  u32 splits = data[1] % 8;
  size_t at = 2 + 2 * size_t(splits);
  // The split offsets must fit whole: with 3 splits the stream starts at byte 8, and a shorter
  // input is dropped.
  if (at > size) return;
  std::vector<size_t> cuts;
  for (u32 i = 0; i < splits; ++i) cuts.push_back(size_t(data[2 + 2 * i] | data[3 + 2 * i] << 8));
  const u8* stream = data + at;
  size_t length = size - at;
  CommRecvBuffer buffer;
  size_t done = 0;
  for (size_t k = 0; k <= cuts.size() && done < length; ++k) {
    // Each offset is reduced to between 0 and the bytes still left, so a piece can be empty but
    // cannot run past the end; the last pass takes the remainder. With 10 bytes and offsets 25 and
    // 12, the pieces are 25 % 11 = 3, 12 % 8 = 4 and then 3.
    size_t piece = k < cuts.size() ? cuts[k] % (length - done + 1) : length - done;
    // The socket hands over at most one block a read.
    for (size_t off = 0; off < piece; off += kCommBlock) {
      u32 n = u32(piece - off < kCommBlock ? piece - off : kCommBlock);
      if (run.mode == 3) {
        comm_frames_check(&run, stream + done + off, n);
        continue;
      }
      buffer.append(stream + done + off, n);
      comm_read_frames(buffer, run.mode, run.scratch, comm_frames_check, &run);
      // Checked after every block rather than at the end, so a buffer that grows too far in the
      // middle of the stream is caught even if it later shrinks.
      if (buffer.capacity() > 2 * kCommMaxFrame + kCommBlock) std::abort();
    }
    done += piece;
  }
  kvfuzz::reached();
}

// Builds an input in the layout comm_frames_run reads. The mode byte is an index, so 0, 1 and 2
// select modes 1, 2 and 3. splits must equal the number of cuts, or the stream would be taken to
// start at the wrong byte.
std::vector<u8> comm_frames_seed(u8 mode, u8 splits, std::initializer_list<u16> cuts,
                                 const std::vector<std::vector<u8>>& messages, bool damage = false) {
  std::vector<u8> out = {mode, splits};
  for (u16 c : cuts) {
    out.push_back(u8(c));
    out.push_back(u8(c >> 8));
  }
  CommPacker packer;
  for (const std::vector<u8>& m : messages) {
    CommSendQueue q;
    comm_frame_message(q, mode == 0 ? 1 : mode == 1 ? 2 : 3, m.data(), u32(m.size()), packer);
    u32 n = 0;
    const u8* p = q.peek(&n);
    size_t start = out.size();
    out.insert(out.end(), p, p + n);
    // Changes the next-to-last byte of the first frame only; damage is cleared after that, so the
    // second message stays intact and shows how the reader goes on after a bad frame.
    if (damage && n >= 2) out[start + n - 2] ^= 0x5A;
    damage = false;
  }
  return out;
}

void comm_frames_seeds(kvfuzz::Seeds& out) {
  std::vector<u8> abc = {'a', 'b', 'c'};
  std::vector<u8> long_message(2101);
  for (size_t i = 0; i < long_message.size(); ++i) long_message[i] = u8(i * 31 + i / 7);
  std::vector<u8> packable(6000, 'k');
  std::vector<u8> unpackable(3000);
  u32 x = 1;
  // Takes bits 16 to 23 of a linear congruential generator, whose low bits repeat quickly. The
  // fixed start value gives the same seed every time.
  for (u8& b : unpackable) b = u8((x = x * 1103515245u + 12345u) >> 16);
  out.push_back({"empty_mode1", comm_frames_seed(0, 0, {}, {{}})});
  out.push_back({"abc_mode1", comm_frames_seed(0, 1, {2}, {abc})});
  out.push_back({"long_mode1_split", comm_frames_seed(0, 2, {700, 1500}, {long_message})});
  out.push_back({"packable_mode2", comm_frames_seed(1, 1, {100}, {packable})});
  out.push_back({"unpackable_mode2", comm_frames_seed(1, 0, {}, {unpackable})});
  out.push_back({"two_frames_mode1", comm_frames_seed(0, 0, {}, {abc, long_message})});
  out.push_back({"two_frames_mode2", comm_frames_seed(1, 0, {}, {packable, abc})});
  out.push_back({"damaged_check_mode1", comm_frames_seed(0, 0, {}, {long_message, abc}, true)});
  out.push_back({"damaged_check_mode2", comm_frames_seed(1, 0, {}, {packable, abc}, true)});
  out.push_back({"plain", comm_frames_seed(2, 1, {3}, {abc, abc})});
}

const int comm_frames_registered = kvfuzz::add_target({"comm_frames", comm_frames_run, comm_frames_seeds, nullptr});

}  // namespace
