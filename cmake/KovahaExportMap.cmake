# SPDX-License-Identifier: LGPL-2.1-or-later
# The shipped library's dynamic symbol table is its contract: exactly the names listed in
# exports/*.txt, one list per public header (one mangled name a line, # comments), and
# nothing else. From that
# one list, configure time writes into the build folder
#   kovahacore.exports       the names, sorted, one a line: what the ABI test compares with;
#   kovahacore.map           a linker version script exporting only them, so that weak
#                            instantiations of standard-library templates stay local;
#   libkovahacore6.symbols   the Debian symbols file, so a dropped export fails the package
#                            build (debian/rules hands it to dpkg-gensymbols -c4).
# The map is anonymous: the names keep no version tag, as the callers linked them.
set(KOVAHA_EXPORT_LISTS
  kovaha_bridge.txt
  kovaha_conf.txt
  kovaha_crm.txt
  kovaha_frame.txt
  kovaha_peer.txt
  kovaha_state.txt
  kovaha_sync.txt)
list(TRANSFORM KOVAHA_EXPORT_LISTS PREPEND ${PROJECT_SOURCE_DIR}/exports/)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KOVAHA_EXPORT_LISTS})

set(kovaha_exports "")
foreach(list_file ${KOVAHA_EXPORT_LISTS})
  file(STRINGS ${list_file} lines)
  foreach(line ${lines})
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line)
      list(APPEND kovaha_exports ${line})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES kovaha_exports)
list(SORT kovaha_exports)

set(KOVAHA_EXPORTS_FILE ${PROJECT_BINARY_DIR}/kovahacore.exports)
set(KOVAHA_EXPORT_MAP ${PROJECT_BINARY_DIR}/kovahacore.map)
set(KOVAHA_DEBIAN_SYMBOLS ${PROJECT_BINARY_DIR}/libkovahacore6.symbols)

# Rewritten only when the content changes, so an unchanged list relinks nothing.
function(kovaha_write_generated path content)
  file(WRITE ${path}.new "${content}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

list(JOIN kovaha_exports "\n" names)
kovaha_write_generated(${KOVAHA_EXPORTS_FILE} "${names}\n")
list(JOIN kovaha_exports ";\n    " names)
kovaha_write_generated(${KOVAHA_EXPORT_MAP}
  "/* Generated from exports/*.txt: the exported names of libkovahacore. */\n{\n  global:\n    ${names};\n  local:\n    *;\n};\n")
# Each name is there since the first release of SONAME 6 (the contract's version), older
# than any package version: dpkg-gensymbols then counts a missing one as lost.
list(JOIN kovaha_exports "@Base ${PROJECT_VERSION_MAJOR}\n " names)
kovaha_write_generated(${KOVAHA_DEBIAN_SYMBOLS}
  "libkovahacore.so.${PROJECT_VERSION_MAJOR} libkovahacore${PROJECT_VERSION_MAJOR} #MINVER#\n* Build-Depends-Package: libkovahacore-dev\n ${names}@Base ${PROJECT_VERSION_MAJOR}\n")
unset(names)
unset(kovaha_exports)

# Links target with the export map (the production library only: the testing build also
# exports internal helpers for the tests).
function(kovaha_apply_export_map target)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${KOVAHA_EXPORT_MAP}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KOVAHA_EXPORT_MAP})
endfunction()
