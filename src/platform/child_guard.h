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
// The first one alive also hears of every child forked meanwhile, so that it
// can end them sooner (a message box's helper at a termination request).
class ChildrenEndWithUs {
 public:
  ChildrenEndWithUs();
  ~ChildrenEndWithUs();
  ChildrenEndWithUs(const ChildrenEndWithUs&) = delete;
  ChildrenEndWithUs& operator=(const ChildrenEndWithUs&) = delete;

  // Kills the children forked since this one began (none for a later one
  // while the first lives); the count killed.
  int kill_forked();

 private:
  int pids_[2] = {-1, -1};  // the pipe the children write their ids into
};

}  // namespace plat
