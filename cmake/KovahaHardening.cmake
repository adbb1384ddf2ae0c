# SPDX-License-Identifier: LGPL-2.1-or-later
# Hardened by default, as Debian builds its libraries: stack protector, checked libc calls,
# read-only relocations bound at load time, position-independent code and executables.
option(KOVAHA_HARDENING "Build with stack protector, _FORTIFY_SOURCE=2, full RELRO and PIE" ON)

# Whether the built library is expected to call the checked (_chk) twins of libc functions.
# _FORTIFY_SOURCE does nothing without optimisation (and glibc warns about it), so a Debug
# build goes without; so does the sanitizer build, whose interceptors catch the plain calls
# and would see only part of the checked ones. A _FORTIFY_SOURCE already in the flags (a
# distribution's build flags) is left as it is.
set(KOVAHA_FORTIFIED OFF)

if(KOVAHA_HARDENING)
  add_compile_options(-fstack-protector-strong)
  if(NOT KOVAHA_SANITIZED AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(KOVAHA_FORTIFIED ON)
    if(NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} $ENV{CPPFLAGS}" MATCHES "_FORTIFY_SOURCE")
      add_compile_definitions(_FORTIFY_SOURCE=2)
    endif()
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  include(CheckPIESupported)
  check_pie_supported()
endif()
