# SPDX-License-Identifier: GPL-2.0-or-later
# Included by debian/rules after project() when dpkg-buildflags left out its map of the
# build folder's path, which it does when the path holds a character it will not put into
# a flag: the same map (LITERFAL_PREFIX_MAP, -ffile-prefix-map or -fdebug-prefix-map) of
# the source tree to ".", which CMake hands the compiler as one argument whatever the path.
add_compile_options("${LITERFAL_PREFIX_MAP}=${CMAKE_SOURCE_DIR}=.")
