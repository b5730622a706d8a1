// SPDX-License-Identifier: GPL-2.0-or-later
// What the C++ runtime needs in a WebAssembly module that has no C library start-up to
// report failures to: a failed allocation or a pure virtual call stops the module at once.
// Linked into every module of the web build.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) __builtin_trap();
  return memory;
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
extern "C" void __cxa_pure_virtual() { __builtin_trap(); }
