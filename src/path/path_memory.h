#pragma once
// Heap blocks of the waypoint graph (per-node lists, extra blocks), tagged
// with the graph's source name in the debug heap.
#include <cstddef>

void* path_resize(void* block, size_t bytes);
void* path_alloc_zeroed(size_t bytes);
void path_free(void* block);
