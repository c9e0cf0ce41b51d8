/*
 * Exercises a growable array of fixed-size elements and a variant that keeps deleted slots for
 * reuse. Elements are numbered from 1, -1 stands for the last, and a current position moves along
 * with adds, inserts and searches. The tests check sizes and positions after each operation, then
 * the saved images byte by byte, in files with and without length prefixes and in byte streams.
 * Damaged images must be refused without changing the array that was to receive them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dyn_array.h"
#include "core/dyn_array_b.h"
#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"
#include "platform/bytes.h"
#include "support/test_support.h"

namespace {

// Copies the four bytes out, so the element's address needs no i32 alignment. The index must name
// an existing element, because element_ptr gives null for a missing one.
i32 value_at(const DynArray& a, i32 i) {
  i32 v;
  std::memcpy(&v, a.element_ptr(i), 4);
  return v;
}

std::vector<i32> values(const DynArray& a) {
  std::vector<i32> out;
  for (i32 i = 1; i <= a.size(); ++i) out.push_back(value_at(a, i));
  return out;
}

// Passing the address of the loop variable works because add copies the element's bytes into the
// array.
void add_values(DynArray& a, std::initializer_list<i32> vs) {
  for (i32 v : vs) a.add(&v);
}

// Runs fresh_dir on each call, so a test that needs two paths in one directory takes both before
// it creates a file.
std::string file_in(const char* dir, const char* name) { return kvtest::fresh_dir(dir) + "/" + name; }

}  // namespace

TEST(DynArray, GrowsAndShrinksByItsStep) {
  DynArray a(4, 3, 0);
  EXPECT_EQ(a.capacity(), 0);
  // Nothing is allocated yet, so even the first element has no address.
  EXPECT_EQ(a.element_ptr(1), nullptr);
  add_values(a, {10});
  EXPECT_EQ(a.capacity(), 3);
  add_values(a, {11, 12, 13, 14, 15, 16, 17, 18, 19});  // 10 elements
  // Ten elements need four steps of 3: the capacity goes 3, 6, 9, 12.
  EXPECT_EQ(a.capacity(), 12);
  EXPECT_EQ(a.get_position(), 10);

  // Capacity 12, step 3: it shrinks one step only once size < 12 - 6.
  for (int i = 0; i < 4; ++i) a.remove(1);
  // Six is not below 12 - 6, so the capacity stays. The next removal leaves five, which is below
  // it, and one step of 3 is given back.
  EXPECT_EQ(a.size(), 6);
  EXPECT_EQ(a.capacity(), 12);
  a.remove(1);
  EXPECT_EQ(a.capacity(), 9);
  EXPECT_EQ(values(a), (std::vector<i32>{15, 16, 17, 18, 19}));

  // Removing the current last element moves the position to the new last.
  a.go_last();
  a.remove(-1);
  EXPECT_EQ(a.get_position(), 4);
  EXPECT_EQ(value_at(a, -1), 18);
  a.remove(0);  // ignored
  a.remove(9);  // ignored
  EXPECT_EQ(a.size(), 4);

  DynArray one(4, 5);
  add_values(one, {1});
  // Emptying the array leaves no valid position: it becomes 0 and the current element is null.
  one.remove(-1);
  EXPECT_EQ(one.size(), 0);
  EXPECT_EQ(one.get_position(), 0);
  EXPECT_EQ(one.get_current(), nullptr);
}

TEST(DynArray, InsertUpdateAndAccessors) {
  DynArray a(4, 2);
  i32 v = 5;
  a.insert(&v);  // empty: appends
  add_values(a, {7, 9});
  // The array holds 5, 7, 9 here. Inserting 6 at position 2 pushes 7 up and leaves the position on
  // the new element. The 8 then goes in at 4, before the 9.
  a.go(2);
  v = 6;
  a.insert(&v);  // before the current position
  EXPECT_EQ(a.get_position(), 2);
  v = 8;
  a.insert_at(4, &v);
  v = 10;
  a.insert_at(99, &v);  // beyond the size: appends
  EXPECT_EQ(values(a), (std::vector<i32>{5, 6, 7, 8, 9, 10}));
  v = 42;
  a.update(&v, 3);
  a.update(&v, 7);  // ignored
  // A null source clears the element to zero bytes, which is why the first value below is 0.
  a.update(nullptr, 1);
  EXPECT_EQ(values(a), (std::vector<i32>{0, 6, 42, 8, 9, 10}));

  a.add_zeroed(3);
  EXPECT_EQ(a.size(), 9);
  // The position goes to the first of the three new elements, 6 + 1, and not to the last.
  EXPECT_EQ(a.get_position(), 7);
  v = 8;
  a.add_unique(&v);  // exists: only moves
  EXPECT_EQ(a.size(), 9);
  EXPECT_EQ(a.get_position(), 4);
  a.go(0);  // ignored
  EXPECT_EQ(a.get_position(), 4);
  EXPECT_EQ(a.find_bytes(&v), 4);
  i32 missing = 77;
  EXPECT_EQ(a.find_bytes(&missing), 0);
  // Unlike the ignored go(0), a search that finds nothing moves the position, so there is no
  // current element afterwards.
  EXPECT_EQ(a.get_current(), nullptr);  // left past the end

  // Adding an element of the array itself survives the body moving.
  DynArray b(4, 1);
  // With a growth step of 1 there is no spare slot after the first add. The second add must
  // enlarge the block while its source still points into the old one.
  add_values(b, {3});
  b.add(b.element_ptr(1));
  EXPECT_EQ(values(b), (std::vector<i32>{3, 3}));
}

TEST(DynArray, PointerArraysAndClearFree) {
  DynArray a(sizeof(void*), 4);
  void* block = mem.add(16, __FILE__, __LINE__);
  void* none = nullptr;
  a.add(&block);
  a.add(&none);
  EXPECT_EQ(a.get_ptr(1), block);
  EXPECT_EQ(a.is_null(2), 1);
  EXPECT_EQ(a.get_ptr(3), nullptr);
  a.go(1);
  EXPECT_EQ(a.current_ptr(), block);
  // Counted after both adds, so the array's own body is already included and the difference below
  // is due to clear_free alone.
  u32 before = mem.block_count();
  const i32 offsets[] = {1, 0};
  a.clear_free(offsets);
  // One block is freed for two elements, since the second holds a null pointer. The array keeps
  // its capacity of 4 for later adds.
  EXPECT_EQ(mem.block_count(), before - 1);
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.capacity(), 4);
}

TEST(DynArray, SortedInsertionsAndFieldSearch) {
  struct Rec {
    i32 key;
    char name[12];
  };
  DynArray a(sizeof(Rec), 4);
  // The key's offset and type have to be set before the first add_sorted, which orders the records
  // by them.
  a.set_sort_key(0, DynArray::kKeyI32);
  for (Rec r : {Rec{5, "five"}, Rec{1, "one extra"}, Rec{9, "nine"}, Rec{5, "five b"}, Rec{3, "three"}})
    a.add_sorted(&r);
  std::vector<i32> keys;
  for (i32 i = 1; i <= a.size(); ++i) keys.push_back(static_cast<Rec*>(a.element_ptr(i))->key);
  EXPECT_EQ(keys, (std::vector<i32>{1, 3, 5, 5, 9}));
  // The two records with key 5 keep their order of arrival: "five" stands at 3 and "five b" at 4.
  EXPECT_STREQ(static_cast<Rec*>(a.element_ptr(4))->name, "five b");  // after its equal

  // Text fields match exactly or up to a following blank.
  a.go(5);
  EXPECT_EQ(a.find_field("one", offsetof(Rec, name), 'C', 1), 1);
  EXPECT_EQ(a.get_position(), 5);
  EXPECT_EQ(a.find_field("fiv", offsetof(Rec, name), 'C', 0), 0);
  EXPECT_EQ(a.find_field("five", offsetof(Rec, name), 'C', 0), 3);
  EXPECT_EQ(a.get_position(), 3);
  i32 key = 9;
  EXPECT_EQ(a.find_field(&key, 0, 'i', 0), 5);
  // An unknown field type finds nothing, even though the same key was just found as 'i'.
  EXPECT_EQ(a.find_field(&key, 0, 'x', 0), 0);

  // Compares instead of subtracting, which could overflow for values far apart.
  auto cmp = [](const void* x, const void* y) {
    i32 p, q;
    std::memcpy(&p, x, 4);
    std::memcpy(&q, y, 4);
    return p < q ? -1 : p > q ? 1 : 0;
  };
  DynArray b(4, 4);
  for (i32 v : {4, 8, 2, 6}) b.add_sorted_cb(&v, cmp);
  i32 dup = 6, fresh = 5;
  // A value that compares equal is not added and yields 0. A new one yields its index: 5 goes
  // between 4 and 6, at 3.
  EXPECT_EQ(b.add_sorted_cb(&dup, cmp), 0);
  EXPECT_EQ(b.add_sorted_cb(&fresh, cmp), 3);
  EXPECT_EQ(values(b), (std::vector<i32>{2, 4, 5, 6, 8}));
  // Comparing one byte is enough because the values are below 256 and their low byte is stored
  // first. The minus sign makes the order descending, so 8 comes first.
  b.sort([](const void* x, const void* y) { return -std::memcmp(x, y, 1); });
  EXPECT_EQ(value_at(b, 1), 8);
}

TEST(DynArray, SaveImageLayoutAndRoundTrip) {
  std::string plain = file_in("dyn_save", "PLAIN.BIN");
  std::string prefixed = file_in("dyn_save", "PREFIX.SAV");
  DynArray empty(4, 5);
  DynArray full(6, 2);
  // The first byte of each element is its number from 0, which lets the check after loading tell
  // the third element from the others.
  for (int i = 0; i < 3; ++i) {
    u8 e[6] = {u8(i), 1, 2, 3, 4, 5};
    full.add(e);
  }
  {
    File f;
    f.create(plain.c_str(), 0, 0);
    ASSERT_TRUE(empty.save(f));
    File g;
    g.create(prefixed.c_str(), 0, 1);
    ASSERT_TRUE(empty.save(g));
    ASSERT_TRUE(full.save(g));
  }
  // Without prefixes an empty array is its 32-byte image alone, with no element bytes after it.
  EXPECT_EQ(kvtest::read_file(plain).size(), 32u);
  auto bytes = kvtest::read_file(prefixed);
  // u16 32, image; u16 32, image, u16 18, 18 element bytes.
  ASSERT_EQ(bytes.size(), 34u + 34u + 2u + 18u);
  // The prefix is a little-endian u16, so 32 is stored as the bytes 32 and 0.
  EXPECT_EQ(bytes[0], 32);
  EXPECT_EQ(bytes[1], 0);
  // The first record takes 34 bytes and the second prefix 2, so the second image starts at 36. The
  // size is the field at offset 12 within it.
  EXPECT_EQ(bytes[34 + 2 + 12], 3);     // size
  EXPECT_EQ(bytes[34 + 2 + 16], 6);     // element size
  EXPECT_EQ(bytes[34 + 2 + 20], 0xFF);  // no sort key: -1
  // The third prefix stands after two records of 34 bytes and counts the element bytes, 3 x 6 =
  // 18.
  EXPECT_EQ(bytes[68], 18);

  File g;
  g.open(prefixed.c_str(), 0, 1);
  // Both arrays are built with other steps, and b with another element size, so the values checked
  // below must come from the file. Loading follows the order of saving.
  DynArray a(4, 9), b(2, 1);
  ASSERT_TRUE(a.load(g));
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.get_position(), 0);
  ASSERT_TRUE(b.load(g));
  EXPECT_EQ(b.element_size(), 6u);  // the stored element size is adopted
  EXPECT_EQ(b.growth_step(), 2);
  EXPECT_EQ(b.size(), 3);
  // After a load the position is on the first element, or 0 if there are none.
  EXPECT_EQ(b.get_position(), 1);
  EXPECT_EQ(std::memcmp(b.element_ptr(3), "\x02\x01\x02\x03\x04\x05", 6), 0);
}

TEST(DynArray, DamagedImagesAreRefused) {
  DynArray src(4, 2);
  add_values(src, {1, 2, 3});
  std::string p = file_in("dyn_bad", "A.BIN");
  {
    File f;
    // Saved without prefixes, so the offsets in the cases below count straight from the start of
    // the image.
    f.create(p.c_str(), 0, 0);
    src.save(f);
  }
  auto good = kvtest::read_file(p);
  // One byte at offset at is replaced, then the image is cut to keep bytes. The cases about length
  // write byte 0 back unchanged, so only the cut damages them. For the capacity, byte 3 is the top
  // one: 0x80 sets the sign, and 0x04 asks for more than 67 million elements.
  struct Case {
    const char* what;
    size_t at;
    u8 value;
    size_t keep;
  };
  const Case cases[] = {
      {"size above capacity", 12, 200, good.size()},
      {"negative capacity", 3, 0x80, good.size()},
      {"zero growth step", 4, 0, good.size()},
      {"element bytes cut short", 0, good[0], good.size() - 1},
      {"header cut short", 0, good[0], 20},
      {"body past the limit", 3, 0x04, good.size()},
      {"growth step past the limit", 6, 0x20, good.size()},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    bytes[c.at] = c.value;
    bytes.resize(c.keep);
    kvtest::write_file(p, bytes);
    File f;
    f.open(p.c_str(), 0, 0);
    DynArray a(4, 2);
    // The array is filled before the load, so a refused image that had already replaced or emptied
    // it would show.
    add_values(a, {7});
    EXPECT_EQ(a.load(f), 0) << c.what;
    EXPECT_EQ(values(a), (std::vector<i32>{7})) << c.what;
    // The same image within a byte stream.
    ByteReader r(bytes.data(), bytes.size());
    DynArray b(4, 2);
    add_values(b, {7});
    EXPECT_EQ(b.load(r), 0) << c.what;
    EXPECT_EQ(values(b), (std::vector<i32>{7})) << c.what;
  }
}

// Saves one array to a file and to a byte stream and expects equal bytes, so that either form can
// be loaded by the other's reader. The 0xAB put after the image shows that load takes exactly its
// own bytes.
TEST(DynArray, StreamImageIsTheFileImage) {
  DynArray src(4, 3);
  add_values(src, {5, -6, 7, 8});
  std::string p = file_in("dyn_stream", "A.BIN");
  {
    File f;
    f.create(p.c_str(), 0, 0);
    src.save(f);
  }
  ByteWriter w;
  src.save(w);
  w.put_u8(0xAB);
  std::vector<u8> stream(w.data(), w.data() + w.size());
  std::vector<u8> file = kvtest::read_file(p);
  file.push_back(0xAB);
  EXPECT_EQ(stream, file);
  ByteReader r(stream.data(), stream.size());
  DynArray back(4, 1);
  ASSERT_EQ(back.load(r), 1);
  EXPECT_EQ(values(back), (std::vector<i32>{5, -6, 7, 8}));
  EXPECT_EQ(back.growth_step(), 3);
  EXPECT_EQ(r.take_u8(), 0xAB);  // the reader stands after the image
}

TEST(DynArrayB, DeletedSlotsAreReusedNewestFirst) {
  DynArrayB a(4, 4);
  add_values(a, {1, 2, 3, 4, 5, 6});
  a.remove(3);
  a.remove(5);
  // Removing does not close the gap: the slot is zeroed and still counts, so the indexes of the
  // other elements stay valid.
  EXPECT_EQ(a.size(), 6);
  EXPECT_EQ(value_at(a, 3), 0);
  // Slots 3 and 5 are deleted, so slot 6 holds the fourth live element.
  EXPECT_EQ(a.live_index(6), 4);
  i32 v = 50;
  a.add(&v);
  EXPECT_EQ(a.get_position(), 5);
  v = 30;
  a.add(&v);
  EXPECT_EQ(a.get_position(), 3);
  // Both deleted slots have been filled again, so this element is appended.
  v = 70;
  a.add(&v);
  EXPECT_EQ(a.get_position(), 7);
  EXPECT_EQ(values(a), (std::vector<i32>{1, 2, 30, 4, 50, 6, 70}));
}

TEST(DynArrayB, QueueCompactsOrGrows) {
  DynArrayB a(4, 2);
  add_values(a, {1, 2, 3, 4, 5, 6});
  // Ten removals and reuses in a row keep the list within two entries.
  for (int round = 0; round < 10; ++round) {
    a.remove(2);
    a.remove(4);
    a.add(nullptr);
    a.add(nullptr);
  }
  // In each round the adds fill slot 4 and then slot 2, so nothing is left in the queue and the
  // array never needs a seventh slot.
  EXPECT_EQ(a.empty_count(), 0);
  EXPECT_EQ(a.size(), 6);
  for (i32 i = 1; i <= 6; ++i) a.remove(i);
  EXPECT_EQ(a.empty_count(), 6);
  // The queue runs from the oldest removal to the newest. Its entries are counted from 0, but the
  // slots they name from 1.
  EXPECT_EQ(a.empty_slot(0)->slot, 1u);
  EXPECT_EQ(a.empty_slot(5)->slot, 6u);
}

TEST(DynArrayB, ClockDelaysReuseOfTheOldestSlot) {
  i32 now = 1000;
  DynArrayB a(4, 4, 300);
  // The array keeps the address and reads the time from it later, so now must live as long as the
  // array uses it.
  a.set_clock_i32(&now);
  add_values(a, {1, 2, 3});
  a.remove(1);
  now = 1100;
  a.remove(2);
  // Slot 1 was removed at 1000 and has waited 299, one short of the 300 given to the constructor.
  // At 1300 the wait is exactly 300, which is enough.
  now = 1299;
  a.add(nullptr);
  EXPECT_EQ(a.get_position(), 4);  // nothing old enough
  now = 1300;
  a.add(nullptr);
  EXPECT_EQ(a.get_position(), 1);  // the oldest, not the newest
  // Slot 2 was removed at 1100 and has waited 200, so without the lock the next add would append.
  a.set_lock(1);
  a.add(nullptr);
  EXPECT_EQ(a.get_position(), 2);  // locked: newest first, no waiting
}

TEST(DynArrayB, SaveImagesRoundTrip) {
  std::string p = file_in("dynb_save", "B.SAV");
  DynArrayB src(4, 3);
  add_values(src, {1, 2, 3, 4});
  DynArrayB none(4, 3);
  add_values(none, {9});
  src.remove(2);
  src.remove(4);
  {
    File f;
    f.create(p.c_str(), 0, 1);
    ASSERT_TRUE(none.save(f));
    ASSERT_TRUE(src.save(f));
  }
  auto bytes = kvtest::read_file(p);
  // The first array's empty-slot image is a bare u32 0 after the image.
  EXPECT_EQ(bytes.size(), (34 + 2 + 4 + 4) + (34 + 2 + 16 + 4 + 2 + 16u));
  File f;
  f.open(p.c_str(), 0, 1);
  DynArrayB a(4, 1), b(4, 1);
  ASSERT_TRUE(a.load(f));
  EXPECT_EQ(a.empty_count(), 0);
  ASSERT_TRUE(b.load(f));
  EXPECT_EQ(b.empty_count(), 2);
  EXPECT_EQ(b.get_position(), 1);
  // The order of removal survives the file: slot 4 was deleted last and is reused first.
  b.add(nullptr);
  EXPECT_EQ(b.get_position(), 4);
  b.add(nullptr);
  EXPECT_EQ(b.get_position(), 2);
}

TEST(DynArrayB, ASlotListTooLargeIsOutOfMemoryNotAWrappedBlock) {
  // 2^29 slots of 8 bytes pass the 32-bit range: never a block of 0 bytes.
  DynArrayB a(4, 0x20000000, 0, 1);
  i32 v = 1;
  // This add lies outside the fatal check and has to succeed. The failure belongs to remove, which
  // needs room for the slot list.
  a.add(&v);
  EXPECT_FATAL(a.remove(1), "Insufficient Memory");
}

TEST(DynArrayB, EmptySlotImageNamingAMissingSlotIsRefused) {
  std::string p = file_in("dynb_bad", "B.SAV");
  {
    File f;
    f.create(p.c_str(), 0, 0);
    DynArrayB big(4, 2);
    add_values(big, {1, 2, 3, 4, 5});
    // The saved list names slot 5, which the two-element array below does not have.
    big.remove(5);
    ASSERT_TRUE(big.save_empty_slots(f));
  }
  DynArrayB small(4, 2);
  add_values(small, {1, 2});
  // Gives the receiving array a list of its own, so the test can tell a kept list from an emptied
  // one.
  small.remove(1);
  File f;
  f.open(p.c_str(), 0, 0);
  EXPECT_EQ(small.load_empty_slots(f), 0);
  EXPECT_EQ(small.empty_count(), 1);  // the old list is kept
  small.add(nullptr);
  EXPECT_EQ(small.get_position(), 1);
}

// The array holds pointers, but save_objects writes the objects they point to, as addresses would
// mean nothing after loading. The removed second entry must come back as a null pointer in an
// empty slot.
TEST(DynArrayB, ObjectImagesRoundTrip) {
  std::string p = file_in("dynb_obj", "O.SAV");
  struct Obj {
    i32 id;
    char tag[4];
  };
  std::vector<Obj> store_a = {{1, "aa"}, {2, "bb"}, {3, "cc"}};
  DynArrayB src(sizeof(void*), 4);
  for (Obj& o : store_a) {
    Obj* ptr = &o;
    src.add(&ptr);
  }
  src.remove(2);
  {
    File f;
    f.create(p.c_str(), 0, 1);
    ASSERT_TRUE(src.save_objects(f, sizeof(Obj)));
  }
  // Sized in advance, because growing the vector would move the objects and invalidate the
  // pointers already handed to dst.
  std::vector<Obj> store_b(3);
  size_t used = 0;
  DynArrayB dst(sizeof(void*), 4);
  File f;
  f.open(p.c_str(), 0, 1);
  // Called by load_objects when it needs storage: it adds the pointer to dst and returns the
  // address to be filled.
  ASSERT_TRUE(dst.load_objects(f, sizeof(Obj), [&]() -> void* {
    Obj* o = &store_b[used++];
    dst.add(&o);
    return o;
  }));
  ASSERT_EQ(dst.size(), 3);
  EXPECT_EQ(static_cast<Obj*>(dst.get_ptr(1))->id, 1);
  EXPECT_EQ(dst.get_ptr(2), nullptr);
  EXPECT_STREQ(static_cast<Obj*>(dst.get_ptr(3))->tag, "cc");
  EXPECT_EQ(dst.empty_count(), 1);
  EXPECT_EQ(dst.empty_slot(0)->slot, 2u);
}
