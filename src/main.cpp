// Program entry. The application shell is not built yet: the program starts,
// reports what it is and ends.
#include <cstdio>

int main() {
  std::printf("Kelvora 2: the core library is built; the game window comes with the application shell.\n");
  return 0;
}
