// Expanded memory: a store of 16 KB pages reached through one mapping window.
// The page count is a setting (set_emm_pages); 0 pages means no manager.
#pragma once

#include <cstdint>

constexpr int kEmmPageSize = 16384;

int emm_type();                       // major version when usable, else 0
int emm_pgsleft();                    // unallocated pages, 0 on error
int emm_maloc(int pages);             // new non-zero handle, 0 on failure
// Maps `pages` (1 to 4) consecutive logical pages from `start` (taken modulo
// 256) of `handle`; the pointer stays valid until the next emm_map anywhere.
uint8_t* emm_map(const int& handle, int pages, int start);
void emm_free(const int& Handle);

// Size of the store in pages, set once at start-up (--ems-pages=N).
void set_emm_pages(int pages);
