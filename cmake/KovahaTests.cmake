# SPDX-License-Identifier: LGPL-2.1-or-later
# Test executables. kovaha_add_gtest(SOURCE [INTERNAL] [LABELS ...] [LIBS ...]
# [UNDER_TEST lib] [PROPERTIES name value ...]) builds one executable from SOURCE, linked
# with the shared harness, the kit's log sink and the library under test (the testing build
# of libkovahacore unless UNDER_TEST names another), and registers each of its test cases as
# a ctest test of its own process. INTERNAL puts the library's source folder on the include
# path, for tests of internal helpers. The label is the name of the folder the source is in
# (the subsystem), plus LABELS; PROPERTIES are further ctest properties of every case (e.g. a
# fixture the cases need).
find_package(GTest REQUIRED)
include(GoogleTest)

function(kovaha_add_gtest source)
  cmake_parse_arguments(ARG "INTERNAL" "" "LABELS;LIBS;UNDER_TEST;PROPERTIES" ${ARGN})
  if(NOT ARG_UNDER_TEST)
    set(ARG_UNDER_TEST kovahacore_testing)
  endif()
  get_filename_component(name ${source} NAME_WE)
  get_filename_component(source ${source} ABSOLUTE)
  get_filename_component(dir ${source} DIRECTORY)
  get_filename_component(topic ${dir} NAME)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE kovaha_harness kovaha_log_sink kovaha_facts ${ARG_UNDER_TEST} GTest::gtest GTest::gmock ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_INTERNAL)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  endif()
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  set(labels ${topic} ${ARG_LABELS})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 300
    ENVIRONMENT "KOVAHA_TEST_BIN_DIR=${PROJECT_BINARY_DIR}" ${ARG_PROPERTIES})
endfunction()
