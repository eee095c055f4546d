# lx_add_outside_library(<Name> SOURCES ...): a stand-in for an outside
# library, "<Name>.so" in the program folder. It exports only the entries
# its sources mark with LX_OUTSIDE_EXPORT and records every call it gets
# (outside/common/OutsideLog.h).
include_guard(GLOBAL)

function(lx_add_outside_library name)
  cmake_parse_arguments(O "" "" "SOURCES" ${ARGN})
  lx_add_plugin(${name} SOURCES ${O_SOURCES} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/OutsideLog.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    AUTOMOC OFF)
  target_link_options(${name} PRIVATE LINKER:-Bsymbolic LINKER:--exclude-libs,ALL)
endfunction()
