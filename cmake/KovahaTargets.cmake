# SPDX-License-Identifier: LGPL-2.1-or-later
# kovaha_add_library_pair(NAME SOURCES ... PUBLIC_INCLUDE dir [PRIVATE_INCLUDE dir]
#                         [LINK_PRODUCTION lib] [LINK_TESTING lib])
#
# Builds NAME (production: fixed paths exactly as shipped, SONAME lib<NAME>.so.6) and
# NAME_testing (the same sources with KOVAHA_TESTING_BUILD, every fixed path under the
# sandbox root named by KOVAHA_SANDBOX_ROOT). Both hide everything not marked for export
# and link the matching variant of the base. A target's include path holds only what it
# names: its public headers and, privately, its own source folder.
function(kovaha_add_library_pair name)
  cmake_parse_arguments(ARG "" "PUBLIC_INCLUDE;PRIVATE_INCLUDE;LINK_PRODUCTION;LINK_TESTING" "SOURCES" ${ARGN})
  foreach(variant production testing)
    if(variant STREQUAL production)
      set(target ${name})
      set(link ${ARG_LINK_PRODUCTION})
      set(base kovaha_base)
    else()
      set(target ${name}_testing)
      set(link ${ARG_LINK_TESTING})
      set(base kovaha_base_testing)
    endif()
    add_library(${target} SHARED ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${ARG_PUBLIC_INCLUDE})
    if(ARG_PRIVATE_INCLUDE)
      target_include_directories(${target} PRIVATE ${ARG_PRIVATE_INCLUDE})
    endif()
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR})
    if(variant STREQUAL testing)
      target_compile_definitions(${target} PUBLIC KOVAHA_TESTING_BUILD=1)
      set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name}-testing)
    endif()
    target_link_libraries(${target} PRIVATE ${base})
    if(link)
      target_link_libraries(${target} PUBLIC ${link})
    endif()
  endforeach()
endfunction()
