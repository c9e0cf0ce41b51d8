#pragma once
// Position of the system pointer in desktop coordinates, as the original
// platform's cursor-position calls give and take it. Where the video driver
// has no real pointer (headless runs, tests) the last position set is kept
// and read back, so code that parks the pointer and reads it again behaves
// the same.
namespace plat {

void set_cursor_pos(int x, int y);
void get_cursor_pos(int* x, int* y);

}  // namespace plat
