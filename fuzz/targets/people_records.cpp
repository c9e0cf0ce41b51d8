// The saved records of visitors (the array's slot frame, each visitor with
// its party copy), walker emitters (18 bytes and the waiting list), walkers
// (world object, proxy, 177-byte block, followers, route) and walker
// proxies, picked by the first byte: read as the saved-game loader reads
// them, then written again.
#include <cstdlib>

#include "fuzz_target.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"

namespace {

enum : u8 { kVisitors, kEmitter, kWalker, kProxy, kKinds };

// A graph of two nodes for the walkers' routes, made once a process.
PathNodes& people_records_graph() {
  static PathNodes* graph = [] {
    auto* g = new PathNodes();
    g->init();
    for (const float x : {100.0f, 300.0f}) g->get_node(i32(g->add_node()))->pos = {x, 100, 0};
    return g;
  }();
  return *graph;
}

void people_records_run(const u8* data, size_t size) {
  if (size < 1) return;
  ByteReader r(data + 1, size - 1);
  ByteWriter w;
  bool ok = false;
  switch (data[0] % kKinds) {
    case kVisitors:
      ok = visitor_array.read(r);
      if (ok && !visitor_array.write(w)) std::abort();
      visitor_array.deinit();
      break;
    case kEmitter: {
      WalkerEmitter e;
      ok = e.read_record(r);
      if (ok) e.write_record(w);
      break;
    }
    case kWalker: {
      Walker walker;
      ok = walker.read_record(r, &people_records_graph());
      if (ok) {
        walker.write_record(w);
        walker.formation_slot();
        walker.queue_pop();
      }
      break;
    }
    default: {
      WalkerProxy p;
      ok = p.read(r);
      if (ok) p.write(w);
      break;
    }
  }
  if (ok) kvfuzz::reached();
}

void people_records_seeds(kvfuzz::Seeds& out) {
  auto add = [&](const char* name, u8 kind, const ByteWriter& body) {
    kvfuzz::Bytes bytes{kind};
    bytes.insert(bytes.end(), body.bytes().begin(), body.bytes().end());
    out.push_back({name, bytes});
    out.push_back({std::string("cut_") + name, kvfuzz::Bytes(bytes.begin(), bytes.end() - 1), true});
  };

  // Visitors: a leader with two followers, a single visitor and an empty
  // slot.
  auto* lead = new Visitor();
  auto* one = new Visitor();
  auto* two = new Visitor();
  lead->f.record_no = 1, one->f.record_no = 2, two->f.record_no = 3;
  for (Visitor* v : {lead, one, two}) v->f.gender = Visitor::kFemale;
  lead->party = new VisitorParty();
  lead->party->type = VisitorParty::kThreeFriends;
  lead->f.in_party = 1;
  for (const u32 n : {1u, 2u, 3u}) lead->party->append(n == 1 ? VisitorParty::kLeader : VisitorParty::kFriend, n);
  ByteWriter visitors;
  visitors.put_u32(4);
  visitors.put_u8(0);
  lead->write_record(visitors);
  for (Visitor* v : {one, two}) {
    v->party = lead->party;
    v->f.follower = v->f.in_party = 1;
    visitors.put_u8(0);
    v->write_record(visitors);
    v->party = nullptr;
    v->f.follower = 0;
  }
  visitors.put_u8(1);
  visitors.put_u32(1);  // the empty slot queued
  visitors.put_u32(4);
  visitors.put_u32(0);
  visitors.put_f32(-1);  // the generation's and the departures' clocks
  visitors.put_f32(-1);
  add("visitors.bin", kVisitors, visitors);
  delete lead, delete one, delete two;

  WalkerEmitter e;
  e.init(1, 10, 20);
  e.add_waiting(1);
  e.add_waiting(3);
  ByteWriter emitter;
  e.write_record(emitter);
  add("emitter.bin", kEmitter, emitter);

  Walker walker;
  walker.f.record_no = 1;
  walker.f.kind = Walker::kLeader;
  walker.add_follower(2);
  walker.f.look.model_class = 2;
  auto* route = new NodeStack();
  PathNodes& g = people_records_graph();
  route->reset(g.get_node(1), g.get_node(2));
  walker.attach_route(route);
  ByteWriter walker_bytes;
  walker.write_record(walker_bytes);
  add("walker.bin", kWalker, walker_bytes);

  ByteWriter proxy;
  walker.proxy.write(proxy);
  add("proxy.bin", kProxy, proxy);
}

const int people_records_registered =
    kvfuzz::add_target({"people_records", people_records_run, people_records_seeds, nullptr});

}  // namespace
