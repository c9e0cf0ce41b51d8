#pragma once
// What a forked child of the game (the message box's helper process) must not
// keep: the game's lock files, and its life after the game has ended.

namespace plat {

// The descriptor is closed in every child forked from now on (the lock stays
// the parent's: a flock is held while any descriptor of it is open). -1 or a
// descriptor given back with `forget_in_children` stops it.
void close_in_children(int fd);
void forget_in_children(int fd);

// Children forked while one of these lives are killed when this process ends.
class ChildrenEndWithUs {
 public:
  ChildrenEndWithUs();
  ~ChildrenEndWithUs();
  ChildrenEndWithUs(const ChildrenEndWithUs&) = delete;
  ChildrenEndWithUs& operator=(const ChildrenEndWithUs&) = delete;
};

}  // namespace plat
