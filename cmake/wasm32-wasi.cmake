# SPDX-License-Identifier: GPL-2.0-or-later
# WebAssembly with Debian's clang and its WASI C and C++ libraries (wasi-libc,
# libc++-dev-wasm32, libclang-rt-dev-wasm32): a module that imports nothing.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# No exceptions: a throw would have nowhere to go, so the code for the web throws none.
# The string templates are made here rather than taken from libc++.a, whose copies report
# their failures on standard error and so would make the module import WASI's files.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -D_LIBCPP_DISABLE_EXTERN_TEMPLATE=1")
# A library module (no main): the page calls its exported functions after _initialize.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mexec-model=reactor -Wl,--gc-sections -Wl,--strip-all")
