# lx_add_filter_plugin(<Name> SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY dir])
#
# A filter plug-in: the MODULE "<Name>.so" (in the program folder unless
# OUTPUT_DIRECTORY says otherwise) with the plug-in frame linked in. It is
# built with hidden visibility, exports exactly DllRegisterServer,
# DllUnregisterServer, DllGetClassObject and DllCanUnloadNow, keeps the
# symbols of the static libraries it links to itself and binds its own
# references inside itself (-Bsymbolic): its object and lock counts are its
# own even in a host that links the same static libraries.
#
# filters/CMakeLists.txt includes this file before any plug-in folder.

function(lx_add_filter_plugin name)
  cmake_parse_arguments(P "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PluginExports.map)
  lx_add_plugin(${name} SOURCES ${P_SOURCES} LIBS lx_com_plugin lx_com ${P_LIBS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    AUTOMOC OFF
    LINK_DEPENDS ${exports})
  target_link_options(${name} PRIVATE
    LINKER:-Bsymbolic
    LINKER:--exclude-libs,ALL
    LINKER:--version-script=${exports})
  if(P_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY})
  endif()
endfunction()
