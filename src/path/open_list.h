#pragma once
// The open list of the best-first searches. Entries rank by key, and among
// equal keys the one placed last goes first; a node whose cost drops is
// placed again by the same rule, except that it goes first whenever its
// total does not exceed the first entry's (the key's other part aside).
//
// While every entry sits where its key ranks it, the list is an indexed
// binary heap: the placing order breaks ties, each entry keeps its slot, so
// a cost drop is re-placed in O(log n). A search that breaks that order (a
// cost drop placed first by its total alone, or an open entry's key changed
// where it stands) turns it into the sorted chain it then is, and goes on
// with the chain's own rules: the same entries come off in the same order.
//
// Traits give, for a node: compare (the key order, negative when the first
// ranks first), head_first (whether a cost drop goes before that first
// entry), next (the chain link), order (placing number) and slot.
#include <algorithm>
#include <vector>

#include "platform/types.h"

template <typename Node, typename Traits>
class OpenList {
 public:
  void reset() {
    items_.clear();
    head_ = nullptr;
    chained_ = false;
    placed_ = 0;
  }
  bool empty() const { return chained_ ? head_ == nullptr : items_.empty(); }

  Node* pop() {
    if (chained_) {
      Node* first = head_;
      head_ = Traits::next(first);
      Traits::next(first) = nullptr;
      return first;
    }
    Node* first = items_[0];
    Traits::slot(first) = -1;
    Node* last = items_.back();
    items_.pop_back();
    if (last != first) {
      items_[0] = last;
      Traits::slot(last) = 0;
      sift_down(0);
    }
    return first;
  }

  // A node new to the search: before every entry it does not rank behind.
  void add(Node* node) {
    if (chained_) {
      if (!head_ || Traits::compare(node, head_) <= 0) {
        Traits::next(node) = head_;
        head_ = node;
      } else {
        chain_after(head_, node);
      }
      return;
    }
    Traits::order(node) = ++placed_;
    Traits::slot(node) = i32(items_.size());
    items_.push_back(node);
    sift_up(i32(items_.size()) - 1);
  }

  // A node of the search whose key has just dropped. (One not in the list,
  // the node being expanded, joins it as the chain would take it.)
  void lower(Node* node) {
    if (!chained_ && Traits::slot(node) >= 0) {
      const Node* first = best_besides(node);
      const bool by_total = !first || Traits::head_first(node, first);
      const bool by_key = !first || Traits::compare(node, first) <= 0;
      if (by_total == by_key) {
        Traits::order(node) = ++placed_;
        sift_up(Traits::slot(node));
        return;
      }
    }
    if (!chained_) to_chain();
    unchain(node);
    if (!head_ || Traits::head_first(node, head_)) {
      Traits::next(node) = head_;
      head_ = node;
    } else {
      chain_after(head_, node);
    }
  }

  // Before an open entry's key changes where it stands.
  void keep_in_place() {
    if (!chained_) to_chain();
  }

  // The first entry in list order with the smallest key(n), or null.
  template <typename Key>
  Node* first_smallest(Key key, i64& smallest) const {
    Node* best = nullptr;
    if (chained_) {
      for (Node* at = head_; at; at = Traits::next(at)) {
        i64 k = key(at);
        if (!best || k < smallest) best = at, smallest = k;
      }
      return best;
    }
    for (Node* at : items_) {
      i64 k = key(at);
      if (!best || k < smallest || (k == smallest && before(at, best))) best = at, smallest = k;
    }
    return best;
  }

 private:
  static bool before(const Node* a, const Node* b) {
    int c = Traits::compare(a, b);
    return c < 0 || (c == 0 && Traits::order(a) > Traits::order(b));
  }

  const Node* best_besides(const Node* node) const {
    if (items_[0] != node) return items_[0];
    const size_t n = items_.size();
    if (n < 2) return nullptr;
    if (n < 3) return items_[1];
    return before(items_[2], items_[1]) ? items_[2] : items_[1];
  }

  void sift_up(i32 i) {
    Node* node = items_[size_t(i)];
    while (i > 0) {
      i32 up = (i - 1) / 2;
      Node* parent = items_[size_t(up)];
      if (!before(node, parent)) break;
      items_[size_t(i)] = parent;
      Traits::slot(parent) = i;
      i = up;
    }
    items_[size_t(i)] = node;
    Traits::slot(node) = i;
  }

  void sift_down(i32 i) {
    const i32 n = i32(items_.size());
    Node* node = items_[size_t(i)];
    for (;;) {
      i32 c = 2 * i + 1;
      if (c >= n) break;
      if (c + 1 < n && before(items_[size_t(c + 1)], items_[size_t(c)])) ++c;
      Node* child = items_[size_t(c)];
      if (!before(child, node)) break;
      items_[size_t(i)] = child;
      Traits::slot(child) = i;
      i = c;
    }
    items_[size_t(i)] = node;
    Traits::slot(node) = i;
  }

  void to_chain() {
    std::sort(items_.begin(), items_.end(), before);
    head_ = nullptr;
    for (size_t i = items_.size(); i-- > 0;) {
      Traits::next(items_[i]) = head_;
      head_ = items_[i];
    }
    items_.clear();
    chained_ = true;
  }

  // After the first entry from `at` whose successor is none or is not ranked
  // ahead of the node.
  static void chain_after(Node* at, Node* node) {
    while (Traits::next(at) && Traits::compare(node, Traits::next(at)) > 0) at = Traits::next(at);
    Traits::next(node) = Traits::next(at);
    Traits::next(at) = node;
  }

  void unchain(Node* node) {
    for (Node** at = &head_; *at; at = &Traits::next(*at))
      if (*at == node) {
        *at = Traits::next(node);
        break;
      }
    Traits::next(node) = nullptr;
  }

  std::vector<Node*> items_;
  Node* head_ = nullptr;
  bool chained_ = false;
  u32 placed_ = 0;
};
