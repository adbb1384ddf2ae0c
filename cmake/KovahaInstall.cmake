# SPDX-License-Identifier: LGPL-2.1-or-later
# What `cmake --install` puts under the prefix, in three components:
#   runtime      libkovahacore.so.6 (the file and its SONAME link);
#   development  the public headers under include/kovaha/, the libkovahacore.so link,
#                kovahacore.pc and the CMake package kovahacore (target kovahacore::kovahacore);
#   tool         kovahactl (its man page and completion are installed beside its sources).
# The platform stand-in libkovacore.so.6 and its header are installed only on request: on an
# appliance a copy under /usr/local/lib would be found before the real platform library.
include(CMakePackageConfigHelpers)

option(KOVAHA_INSTALL_PLATFORM_STANDIN
  "Also install the platform stand-in libkovacore.so.6 and kovacore.h (never on an appliance)" OFF)

set(KOVAHA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kovahacore)

install(TARGETS kovahacore
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kovaha COMPONENT development
  FILES_MATCHING PATTERN "*.h")
install(TARGETS kovahactl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)

# pkg-config: canonical paths (-I/usr/include/kovaha -lkovahacore for the Debian
# install). The file is written when it is installed, from the prefix of that install, so
# it holds for "cmake --install --prefix DIR" too; DESTDIR is not part of the prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(FATAL_ERROR "CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR must be relative to the prefix")
endif()
install(CODE "
  set(KOVAHA_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/kovahacore.pc.in\" \"${PROJECT_BINARY_DIR}/kovahacore.pc\" @ONLY)
  " COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/kovahacore.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# CMake package: find_package(kovahacore 6) accepts any 6.x. The imported target is
# written by hand rather than exported: an export would also name the library's link
# dependency, our platform stand-in, which is never installed.
set(KOVAHA_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(KOVAHA_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kovaha)
configure_package_config_file(cmake/kovahacoreConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kovahacoreConfig.cmake INSTALL_DESTINATION ${KOVAHA_INSTALL_CMAKEDIR}
  PATH_VARS KOVAHA_LIBDIR KOVAHA_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kovahacoreConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kovahacoreConfig.cmake ${PROJECT_BINARY_DIR}/kovahacoreConfigVersion.cmake
  DESTINATION ${KOVAHA_INSTALL_CMAKEDIR} COMPONENT development)

if(KOVAHA_INSTALL_PLATFORM_STANDIN)
  install(TARGETS kovacore LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT platform-standin)
  install(FILES platform/include/kovacore.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT platform-standin)
endif()
