/*
 * Tests reads of files and archive records through AsyncFile and the one global manager,
 * async_file_man, which serves them synchronously, on a worker thread or by overlapped reads. A
 * request is opened, may be given a priority, is started with a read and is then polled until
 * done, when its error and buffer can be looked at. The mode belongs to the shared manager, so
 * start() and stop() bracket the tests that choose one. Files with known bytes, and pipes that
 * hold the worker in place, make the results predictable.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/async_file.h"
#include "core/res_lx.h"
#include "lib/res_writer.h"
#include "platform/alertable.h"
#include "platform/sync.h"
#include "support/test_support.h"

using kvtools::Bytes;

namespace {

// Neighbouring bytes differ by 7, so a read from a slightly wrong offset shows up, and the seed
// shifts the whole sequence. Seed 1 gives 13, 20, 27 and so on; the sequence repeats after 256
// bytes.
Bytes pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((i * 7 + seed * 13) & 0xFF);
  return b;
}

// The text "<null>" keeps a missing buffer apart from a read of zero bytes, which gives an empty
// string.
std::string contents(const AsyncFile& f) {
  if (!f.buffer()) return "<null>";
  return std::string(static_cast<const char*>(f.buffer()), size_t(f.bytes_read()));
}

// The range is not checked: at + n must not exceed the size of `b`.
std::string slice(const Bytes& b, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data()) + at, n);
}

// Polls the way a client does once a frame; the sleep is alertable so that
// completions of the overlapped mode arrive. The bound only ends a test that
// has already failed.
bool wait_done(const AsyncFile& f) {
  // Up to 10000 waits of one millisecond, so about ten seconds at least before it gives up.
  for (int i = 0; i < 10000 && !f.is_done(); ++i) plat::sleep_ex(1, true);
  return f.is_done();
}

// A named pipe: the worker's open of it blocks until the test opens the
// other end, which makes "the worker is busy with this request" a state the
// test controls instead of a matter of timing.
class Gate {
 public:
  // mkfifo fails if the path exists already, so the gate needs a fresh folder.
  explicit Gate(std::string path) : path_(std::move(path)) { EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0); }
  ~Gate() {
    if (fd_ >= 0) close(fd_);
  }
  const char* path() const { return path_.c_str(); }
  // True once a reader has the pipe open; keeps the writing end.
  bool try_attach() {
    // A non-blocking open for writing fails as long as nobody has the pipe open for reading.
    // Success therefore proves that the worker has reached this request.
    if (fd_ < 0) fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    return fd_ >= 0;
  }
  bool wait_reader() {
    for (int i = 0; i < 10000; ++i) {
      if (try_attach()) return true;
      plat::sleep_ms(1);
    }
    return false;
  }
  // A reader must already be attached. Closing the pipe after the write gives the reader its end
  // of file, and resetting the descriptor keeps the destructor from closing it twice.
  void release(const std::string& data) {
    ASSERT_GE(fd_, 0);
    ASSERT_EQ(write(fd_, data.data(), data.size()), ssize_t(data.size()));
    close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// The mode is set between deinit and init because init acts on it. The check makes sure that init
// has kept the mode asked for and not chosen another.
void start(i32 mode) {
  async_file_man.deinit();
  async_file_man.set_mode(mode);
  async_file_man.init();
  ASSERT_EQ(async_file_man.mode(), mode);
}

// Undecided is the state in which init chooses a mode itself, so no test hands its own mode on to
// the next.
void stop() {
  async_file_man.deinit();
  async_file_man.set_mode(AsyncFileMan::kUndecided);
}

// The parameter is the manager's mode, so the same cases run once in each mode listed at the
// instantiation.
class AsyncFileTest : public ::testing::TestWithParam<i32> {
 protected:
  void SetUp() override { start(GetParam()); }
  void TearDown() override { stop(); }
};

// These tests need a real worker thread. In the synchronous mode a read from a pipe would block
// the test itself before it could open the writing end.
class AsyncFileWorker : public ::testing::Test {
 protected:
  void SetUp() override { start(AsyncFileMan::kWorker); }
  void TearDown() override { stop(); }
};

}  // namespace

// The read steps the synchronous mode and the worker share.
TEST_P(AsyncFileTest, ReadsFilesAndRecordsWithTheDocumentedErrors) {
  std::string dir = kvtest::fresh_dir("async_cases");
  Bytes data = pattern(1000, 1);
  kvtest::write_file(dir + "/DATA.BIN", data);
  kvtest::write_file(dir + "/EMPTY.BIN", {});
  Bytes rec_a = pattern(300, 2), rec_b = pattern(77, 3);
  // Records count from 1, so record 2 used below is b.dds with its 77 bytes.
  kvtest::write_file(dir + "/PACK.RES", kvtools::make_res_lx({{"a.dds", rec_a}, {"b.dds", rec_b}}));
  ResLx pack;
  pack.open((dir + "/PACK.RES").c_str(), 0, 0);

  struct Case {
    const char* what;
    const char* file;  // null: record 2 of the archive
    u32 offset;
    i32 size;
    u8 error;
    std::string expect;  // for successful reads
  };
  // A size of -1 reads to the end. A read that cannot be filled fails as a whole: 200 bytes from
  // offset 900 of 1000 leaves bytes_read at 0, not 100. An empty file succeeds, while offset 1000,
  // with nothing left behind it, fails.
  const Case cases[] = {
      {"whole file", "DATA.BIN", 0, -1, AsyncFile::kOk, slice(data, 0, 1000)},
      {"rest of the file", "DATA.BIN", 990, -1, AsyncFile::kOk, slice(data, 990, 10)},
      {"sized part", "DATA.BIN", 100, 25, AsyncFile::kOk, slice(data, 100, 25)},
      {"empty file", "EMPTY.BIN", 0, -1, AsyncFile::kOk, ""},
      {"zero bytes at the end", "DATA.BIN", 1000, -1, AsyncFile::kFailed, ""},
      {"offset past the end", "DATA.BIN", 5000, -1, AsyncFile::kFailed, ""},
      {"short read", "DATA.BIN", 900, 200, AsyncFile::kFailed, ""},
      {"missing file", "NONE.BIN", 0, -1, AsyncFile::kNotFound, ""},
      {"missing folder", "NODIR/NONE.BIN", 0, -1, AsyncFile::kFailed, ""},
      {"whole record", nullptr, 0, -1, AsyncFile::kOk, slice(rec_b, 0, 77)},
      {"part of a record", nullptr, 7, 10, AsyncFile::kOk, slice(rec_b, 7, 10)},
  };
  kvtest::BoxRecorder boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsyncFile f;
    if (c.file)
      ASSERT_EQ(f.file_open((dir + "/" + c.file).c_str(), 1), 1);
    else
      ASSERT_EQ(f.file_open_from_res_index(&pack, 2), 1);
    f.set_priority(110);
    ASSERT_EQ(f.file_read(nullptr, c.offset, c.size, nullptr, 0), 1);
    // In this mode the read is finished by the time file_read returns, without any wait.
    if (GetParam() == AsyncFileMan::kSynchronous) {
      EXPECT_TRUE(f.is_done());
    }
    ASSERT_TRUE(wait_done(f));
    EXPECT_EQ(f.error(), c.error);
    if (c.error == AsyncFile::kOk) {
      EXPECT_TRUE(f.succeeded());
      EXPECT_EQ(contents(f), c.expect);
      EXPECT_EQ(f.size(), i32(c.expect.size()));  // the buffer was sized to the read
    } else {
      EXPECT_FALSE(f.succeeded());
      EXPECT_EQ(f.bytes_read(), 0);
    }
  }
  EXPECT_TRUE(boxes.calls.empty());

  // A caller's buffer is filled and never freed by the request.
  char mine[8] = "-------";
  {
    AsyncFile f;
    f.file_open((dir + "/DATA.BIN").c_str(), 0);
    auto on_done = [](u32, void*, i32) {};
    // Five bytes go into mine[0] to mine[4]. The dash in mine[5] has to survive, which shows that
    // the read stops at its size.
    f.file_read(mine, 10, 5, on_done, 42);
    ASSERT_TRUE(wait_done(f));
    EXPECT_EQ(f.buffer(), mine);
    EXPECT_FALSE(f.owns_buffer());
    EXPECT_EQ(f.user(), 42u);
    EXPECT_EQ(f.on_done(), static_cast<AsyncFile::OnDone>(on_done));
  }
  EXPECT_EQ(std::string(mine, 5), slice(data, 10, 5));
  EXPECT_EQ(mine[5], '-');
}

INSTANTIATE_TEST_SUITE_P(AsyncFile, AsyncFileTest,
                         ::testing::Values(AsyncFileMan::kSynchronous, AsyncFileMan::kWorker));

TEST(AsyncFileOpen, ReportsMissingSourcesUnlessTold) {
  std::string dir = kvtest::fresh_dir("async_open");
  std::string missing = dir + "/GONE.DDS";
  kvtest::write_file(dir + "/PACK.RES", kvtools::make_res_lx({{"rec", pattern(9, 4)}}));
  kvtest::BoxRecorder boxes;
  AsyncFile f;
  EXPECT_EQ(f.file_open(missing.c_str(), 0), 0);
  EXPECT_EQ(f.file_open(missing.c_str(), 1), 1);
  EXPECT_EQ(f.file_open_from_res_index(nullptr, 1), 0);
  ResLx pack;
  pack.open((dir + "/PACK.RES").c_str(), 0, 0);
  EXPECT_EQ(f.file_open_from_res_index(&pack, 2), 0);  // no such record
  EXPECT_EQ(f.file_open_from_res_name(missing.c_str(), "rec"), 0);
  EXPECT_EQ(f.file_open_from_res_name((dir + "/PACK.RES").c_str(), "other"), 0);
  // Five opens failed but three boxes came up: for the missing file, the null archive and the
  // missing archive. A record that is not in an existing archive fails silently.
  ASSERT_EQ(boxes.calls.size(), 3u);
  EXPECT_EQ(boxes.calls[0].text, "Cannot open " + missing);
  EXPECT_EQ(boxes.calls[1].text, "null pointer resourceFile in AsyncFile::file_open_from_res_index");
  EXPECT_EQ(boxes.calls[2].text, "Cannot open " + missing);

  // Found by name: the record alone is read (no manager running: at once).
  ASSERT_EQ(f.file_open_from_res_name((dir + "/PACK.RES").c_str(), "rec"), 1);
  EXPECT_EQ(f.source(), 1);
  f.file_read(nullptr, 0, -1, nullptr, 0);
  ASSERT_TRUE(f.is_done());
  EXPECT_EQ(contents(f), slice(pattern(9, 4), 0, 9));
}

TEST(AsyncFileBlock, ReadsOneLengthPrefixedBlock) {
  std::string dir = kvtest::fresh_dir("async_block");
  // The length 14 at the front counts the whole block: ten header bytes, themselves included, and
  // the four of "body". "TAIL" lies behind the block.
  Bytes block = {14, 0, 1, 2, 3, 4, 5, 6, 7, 8, 'b', 'o', 'd', 'y', 'T', 'A', 'I', 'L'};
  kvtest::write_file(dir + "/B.SAV", block);
  // TINY claims 4 bytes, fewer than its ten-byte header. CUT claims 40, but the file holds 11.
  kvtest::write_file(dir + "/TINY.SAV", {4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  kvtest::write_file(dir + "/CUT.SAV", {40, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9});

  AsyncFile f;
  f.file_open((dir + "/B.SAV").c_str(), 1);
  EXPECT_EQ(f.file_read_block(nullptr, nullptr, 0), 1);
  ASSERT_TRUE(f.is_done());
  EXPECT_TRUE(f.succeeded());
  EXPECT_EQ(f.bytes_read(), 14);
  EXPECT_EQ(contents(f), slice(block, 0, 14));
  EXPECT_EQ(f.continue_at(), 14);
  // A later read at a non-zero offset carries on behind the block.
  f.file_read(nullptr, 1, 4, nullptr, 0);
  ASSERT_TRUE(f.is_done());
  // The offset 1 is not taken as a position: the four bytes come from 14 to 17, where
  // continue_at() pointed.
  EXPECT_EQ(contents(f), "TAIL");

  // A length too small to hold its own header is a failed read, not an
  // underflowing one; a block cut short leaves the request not done.
  AsyncFile tiny, cut;
  tiny.file_open((dir + "/TINY.SAV").c_str(), 1);
  EXPECT_EQ(tiny.file_read_block(nullptr, nullptr, 0), 0);
  EXPECT_TRUE(tiny.is_done());
  EXPECT_EQ(tiny.error(), AsyncFile::kFailed);
  cut.file_open((dir + "/CUT.SAV").c_str(), 1);
  EXPECT_EQ(cut.file_read_block(nullptr, nullptr, 0), 0);
  EXPECT_FALSE(cut.is_done());
}

// A lower priority value is served sooner. The worker opens one pipe at a time, so the pipe that
// has a reader tells which request is being served, and the letters collected in that way give the
// order.
TEST_F(AsyncFileWorker, ServesByPriorityThenArrival) {
  std::string dir = kvtest::fresh_dir("async_order");
  const char* names[] = {"A", "B", "C", "D", "E"};
  std::vector<std::unique_ptr<Gate>> gates;
  std::vector<std::unique_ptr<AsyncFile>> req;
  for (const char* n : names) {
    gates.push_back(std::make_unique<Gate>(dir + "/" + n));
    req.push_back(std::make_unique<AsyncFile>());
    req.back()->file_open(gates.back()->path(), 1);
  }
  // A keeps the worker busy while the others queue up behind it.
  req[0]->file_read(nullptr, 0, 1, nullptr, 0);
  ASSERT_TRUE(gates[0]->wait_reader());
  req[1]->set_priority(110);
  req[1]->file_read(nullptr, 0, 1, nullptr, 0);
  req[2]->set_priority(110);
  req[2]->file_read(nullptr, 0, 1, nullptr, 0);
  req[3]->file_read(nullptr, 0, 1, nullptr, 0);  // default 100
  req[4]->set_priority(120);
  req[4]->file_read(nullptr, 0, 1, nullptr, 0);
  // The queue goes from D (100), B and C (110), E (120) to E (90), D, B, C. Setting C to 110 once
  // more then puts it ahead of B, which gives E, D, C, B.
  req[4]->set_priority(90);   // moves ahead of everything
  req[2]->set_priority(110);  // same value: in front of its equals
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(req[i]->is_queued()) << names[i];

  std::string order;
  std::vector<int> waiting = {1, 2, 3, 4};
  // Only now can the worker finish A and take the next request; until here the queue could be
  // rearranged without a race.
  gates[0]->release("a");
  while (!waiting.empty()) {
    int served = -1;
    for (int i = 0; i < 10000 && served < 0; ++i) {
      // Tries the pipes not served yet. An attach succeeds just for the one the worker has opened,
      // and the others stay closed until their turn.
      for (size_t k = 0; k < waiting.size() && served < 0; ++k)
        if (gates[waiting[k]]->try_attach()) served = waiting[k];
      if (served < 0) plat::sleep_ms(1);
    }
    ASSERT_GE(served, 0) << "served so far: " << order;
    order += names[served];
    std::erase(waiting, served);
    // Each pipe delivers its own letter, so the contents checked at the end also prove that no
    // request received the data of another.
    gates[served]->release(std::string(1, char('a' + served)));
  }
  EXPECT_EQ(order, "EDCB");
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(wait_done(*req[i]));
    EXPECT_EQ(contents(*req[i]), std::string(1, char('a' + i)));
  }
}

TEST_F(AsyncFileWorker, ClosingCancelsQueuedAndWaitsForCurrent) {
  std::string dir = kvtest::fresh_dir("async_close");
  kvtest::write_file(dir + "/Q.BIN", pattern(64, 5));
  Gate gate(dir + "/PIPE");
  // One byte more than is read, and zeroed, so the four characters form a terminated string for
  // the comparison below.
  char got[5] = {};
  AsyncFile busy, queued;
  busy.file_open(gate.path(), 1);
  busy.file_read(got, 0, 4, nullptr, 0);
  ASSERT_TRUE(gate.wait_reader());
  queued.file_open((dir + "/Q.BIN").c_str(), 1);
  queued.file_read(nullptr, 0, -1, nullptr, 0);
  ASSERT_TRUE(queued.is_queued());

  // A queued request is taken out without being served: it is not done, and its buffer is gone.
  queued.file_close();
  EXPECT_FALSE(queued.is_queued());
  EXPECT_FALSE(queued.is_done());
  EXPECT_EQ(queued.buffer(), nullptr);

  // file_close on the busy request blocks this thread until the worker has its data, so the pipe
  // has to be fed from another one.
  std::thread writer([&] {
    plat::sleep_ms(50);
    gate.release("wxyz");
  });
  busy.file_close();  // returns only once the worker has finished it
  EXPECT_TRUE(busy.is_done());
  EXPECT_EQ(busy.bytes_read(), 4);
  EXPECT_STREQ(got, "wxyz");
  writer.join();
  // The worker is free by now, and the cancelled request must still not have been served.
  EXPECT_FALSE(queued.is_done());
}

TEST_F(AsyncFileWorker, DeinitDropsQueuedReadsAndStopsTheWorker) {
  std::string dir = kvtest::fresh_dir("async_deinit");
  kvtest::write_file(dir + "/Q.BIN", pattern(4096, 6));
  Gate gate(dir + "/PIPE");
  AsyncFile busy;
  std::vector<std::unique_ptr<AsyncFile>> queued;
  busy.file_open(gate.path(), 1);
  busy.file_read(nullptr, 0, 4, nullptr, 0);
  ASSERT_TRUE(gate.wait_reader());
  for (int i = 0; i < 20; ++i) {
    queued.push_back(std::make_unique<AsyncFile>());
    queued.back()->file_open((dir + "/Q.BIN").c_str(), 1);
    queued.back()->file_read(nullptr, 0, 4096, nullptr, 0);
    // The buffer exists as soon as the read is queued, so deinit has buffers to free for requests
    // that were never served.
    ASSERT_NE(queued.back()->buffer(), nullptr);
  }
  // deinit waits for the read in progress, which cannot end until another thread has written to
  // the pipe.
  std::thread writer([&] {
    plat::sleep_ms(20);
    gate.release("done");
  });
  async_file_man.deinit();
  writer.join();
  EXPECT_FALSE(async_file_man.inited());
  EXPECT_TRUE(busy.is_done());
  EXPECT_TRUE(busy.succeeded());
  EXPECT_EQ(busy.buffer(), nullptr);  // the reader's own buffer is freed
  for (auto& q : queued) {
    EXPECT_FALSE(q->is_done());
    EXPECT_FALSE(q->is_queued());
    EXPECT_EQ(q->buffer(), nullptr);
  }
  // A fresh start serves again.
  start(AsyncFileMan::kWorker);
  // The request is read again without a new file_open: deinit dropped the read but not the source
  // it was opened on.
  queued[0]->file_read(nullptr, 0, -1, nullptr, 0);
  ASSERT_TRUE(wait_done(*queued[0]));
  EXPECT_EQ(queued[0]->bytes_read(), 4096);
}

TEST_F(AsyncFileWorker, ManyRequestsFromManySourcesAllArriveIntact) {
  std::string dir = kvtest::fresh_dir("async_many");
  std::vector<Bytes> files;
  for (unsigned i = 0; i < 6; ++i) {
    files.push_back(pattern(100 + i * 997, i));
    kvtest::write_file(dir + "/F" + std::to_string(i), files.back());
  }
  std::vector<kvtools::ResRecord> recs;
  // Seeds from 20 on keep the records different from the files, which use 0 to 5, so mixed-up
  // sources are noticed.
  for (unsigned i = 0; i < 5; ++i) recs.push_back({"r" + std::to_string(i), pattern(50 + i * 31, i + 20)});
  kvtest::write_file(dir + "/P.RES", kvtools::make_res_lx(recs));
  ResLx pack;
  pack.open((dir + "/P.RES").c_str(), 0, 0);

  // A fixed seed repeats the same choices in each run; what still varies is the timing of the
  // worker.
  std::mt19937 rng(7);
  // The request is held by pointer, so moving an Item or growing the vector leaves the AsyncFile
  // where the worker expects it.
  struct Item {
    std::unique_ptr<AsyncFile> f;
    std::string expect;
    bool closed = false;
  };
  std::vector<Item> items;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 60; ++i) {
      Item it{std::make_unique<AsyncFile>(), {}};
      if (rng() % 3 == 0) {
        unsigned r = rng() % recs.size();
        it.f->file_open_from_res_index(&pack, i32(r + 1));
        it.expect = slice(recs[r].data, 0, recs[r].data.size());
      } else {
        unsigned k = rng() % files.size();
        it.f->file_open((dir + "/F" + std::to_string(k)).c_str(), 1);
        it.expect = slice(files[k], 0, files[k].size());
      }
      it.f->set_priority(100 + i32(rng() % 20));
      it.f->file_read(nullptr, 0, -1, nullptr, 0);
      // The request may be queued, being read or finished at this moment, and the change of
      // priority must do no harm in any of these states.
      if (rng() % 4 == 0) it.f->set_priority(100 + i32(rng() % 20));
      // A closed request may have been served or cancelled, depending on how far the worker was,
      // so its result is not checked later.
      if (rng() % 5 == 0) {
        it.f->file_close();
        it.closed = true;
      }
      items.push_back(std::move(it));
    }
    // Some requests finish and are deleted while others are still queued.
    for (size_t i = 0; i < items.size(); i += 3) {
      // The loop goes over the items of the earlier rounds again, where some requests have already
      // been deleted.
      if (!items[i].f) continue;
      if (!items[i].closed) {
        ASSERT_TRUE(wait_done(*items[i].f));
        EXPECT_TRUE(items[i].f->succeeded());
        EXPECT_EQ(contents(*items[i].f), items[i].expect);
      }
      // Closed requests are deleted here without a wait, the others once they are done.
      items[i].f.reset();
    }
  }
  for (auto& it : items) {
    if (!it.f || it.closed) continue;
    ASSERT_TRUE(wait_done(*it.f));
    EXPECT_TRUE(it.f->succeeded());
    EXPECT_EQ(contents(*it.f), it.expect);
  }
}

TEST(AsyncFileOverlapped, SectorAlignedReadsCompleteInAlertableWaits) {
  start(AsyncFileMan::kOverlapped);
  std::string dir = kvtest::fresh_dir("async_overlapped");
  Bytes data = pattern(20000, 9);
  kvtest::write_file(dir + "/BIG.BIN", data);
  kvtest::write_file(dir + "/PACK.RES", kvtools::make_res_lx({{"x", pattern(33, 1)}, {"y", pattern(5000, 2)}}));
  ResLx pack;
  pack.open((dir + "/PACK.RES").c_str(), 0, 0);

  std::vector<std::unique_ptr<AsyncFile>> reqs;
  std::vector<std::string> expect;
  for (u32 i = 0; i < 20; ++i) {
    reqs.push_back(std::make_unique<AsyncFile>());
    u32 offset = i * 977 + 3;  // never on a sector boundary
    i32 size = i32(i * 51 + 1);
    reqs.back()->file_open((dir + "/BIG.BIN").c_str(), 1);
    reqs.back()->file_read(nullptr, offset, size, nullptr, 0);
    expect.push_back(slice(data, offset, size_t(size)));
  }
  // Twenty reads were started but only the first 16 are under way; the last four wait in the
  // queue.
  EXPECT_EQ(async_file_man.in_flight(), AsyncFileMan::kMaxInFlight);
  for (size_t i = 0; i < reqs.size(); ++i) {
    // Completions run only inside an alertable wait, and there has been none yet, so no request
    // can be done, however fast the disk is.
    EXPECT_FALSE(reqs[i]->is_done()) << i;
    EXPECT_EQ(reqs[i]->is_queued(), i >= 16) << i;
  }
  // One alertable wait of zero length is enough for all twenty: the four queued requests are
  // started and completed within it too.
  EXPECT_EQ(plat::sleep_ex(0, true), plat::WAIT_IO_COMPLETION);
  EXPECT_EQ(async_file_man.in_flight(), 0);
  for (size_t i = 0; i < reqs.size(); ++i) {
    ASSERT_TRUE(reqs[i]->is_done()) << i;
    EXPECT_TRUE(reqs[i]->succeeded()) << i;
    EXPECT_EQ(contents(*reqs[i]), expect[i]) << i;
  }

  struct Case {
    const char* what;
    u32 offset;
    i32 size;
    u8 error;
    std::string expect;
  };
  // Reads past the end and short reads end with kNotFound here, while the other two modes report
  // kFailed for them.
  const Case cases[] = {
      {"rest of the file", 19990, -1, AsyncFile::kOk, slice(data, 19990, 10)},
      {"past the end", 30000, 8, AsyncFile::kNotFound, ""},  // nothing to copy
      {"short", 19990, 100, AsyncFile::kNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsyncFile f;
    f.file_open((dir + "/BIG.BIN").c_str(), 1);
    f.file_read(nullptr, c.offset, c.size, nullptr, 0);
    ASSERT_TRUE(wait_done(f));
    EXPECT_EQ(f.error(), c.error);
    if (c.error == AsyncFile::kOk) {
      EXPECT_EQ(contents(f), c.expect);
    }
  }
  {
    AsyncFile record, missing;
    record.file_open_from_res_index(&pack, 2);
    record.file_read(nullptr, 0, -1, nullptr, 0);
    missing.file_open((dir + "/NONE").c_str(), 1);
    missing.file_read(nullptr, 0, -1, nullptr, 0);
    // The missing file is reported at once, without an alertable wait, because no read was ever
    // started.
    EXPECT_TRUE(missing.is_done());
    EXPECT_EQ(missing.error(), AsyncFile::kNotFound);
    // Closing before the completion has run waits for it.
    record.file_close();
    EXPECT_TRUE(record.is_done());
    EXPECT_TRUE(record.succeeded());
    EXPECT_EQ(record.bytes_read(), 5000);
  }
  {
    // Sources whose volume cannot be told end at once, with a box.
    kvtest::BoxRecorder boxes;
    AsyncFile unnamed, share;
    unnamed.file_open("", 1);
    unnamed.file_read(nullptr, 0, -1, nullptr, 0);
    share.file_open("\\\\nohost\\share\\f.dds", 1);
    share.file_read(nullptr, 0, -1, nullptr, 0);
    EXPECT_TRUE(unnamed.is_done() && share.is_done());
    EXPECT_EQ(share.error(), AsyncFile::kFailed);
    ASSERT_EQ(boxes.calls.size(), 2u);
    // The empty name fails when its root directory is looked up, so nothing follows "of ". The
    // share gets one step further and fails at the sector size.
    EXPECT_EQ(boxes.calls[0].text, "cannot get root directory name of ");
    EXPECT_EQ(boxes.calls[1].text, "cannot get sector size of file \\\\nohost\\share\\f.dds");
  }
  EXPECT_EQ(async_file_man.in_flight(), 0);
  stop();
}

TEST(AsyncFileMan, InitProbesForAThreadAndChoosesTheWorker) {
  // Makes sure that the manager is down and its mode undecided, so that init has to choose one
  // itself.
  stop();
  async_file_man.init();
  EXPECT_TRUE(async_file_man.inited());
  EXPECT_EQ(async_file_man.mode(), AsyncFileMan::kWorker);
  async_file_man.init();  // again: stops and restarts
  EXPECT_TRUE(async_file_man.inited());
  async_file_man.deinit();
  EXPECT_FALSE(async_file_man.inited());
  stop();
}
