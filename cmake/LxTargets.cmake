# Helpers every folder uses to declare its tests and plug-ins.

# The ASan+UBSan build builds and runs every test (label "asan" marks the
# tests that must stay clean there); the ThreadSanitizer build only the
# tests labelled "tsan" (the threaded ones).
if(LX_SANITIZE STREQUAL "address")
  set(LX_SANITIZE_LABEL "")
elseif(LX_SANITIZE STREQUAL "thread")
  set(LX_SANITIZE_LABEL tsan)
else()
  set(LX_SANITIZE_LABEL "")
endif()
add_custom_target(lx_sanitize_tests)

# lx_add_test(<name> [QT] SOURCES ... [LIBS ...] [LABELS ...] [DEPENDS ...] [TIMEOUT s])
# One GoogleTest binary registered as one CTest test. QT gives it a main that
# creates the (offscreen) QApplication first. DEPENDS names further targets
# (helper programs, plug-ins) the test runs.
function(lx_add_test name)
  cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  if(NOT LX_BUILD_TESTS)
    return()
  endif()
  if(LX_SANITIZE_LABEL AND NOT LX_SANITIZE_LABEL IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    set(_main lx_qt_test_main)
  else()
    set(_main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} lx_test_support GTest::gtest GTest::gmock ${_main} Threads::Threads)
  # Test code is compiled for speed of building: the code under test keeps
  # the build's own optimisation.
  target_compile_options(${name} PRIVATE -O0 -g1)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "LX_BUILD_DIR=${CMAKE_BINARY_DIR};LX_PROGRAM_DIR=${LX_PROGRAM_DIR};LX_SOURCE_DIR=${CMAKE_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
  add_dependencies(lx_sanitize_tests ${name})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
endfunction()

# lx_add_plugin(<Name> SOURCES ... [LIBS ...]): a filter plug-in or outside
# stand-in, built as "<Name>.so" straight into the program folder.
function(lx_add_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${LX_PROGRAM_DIR})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
endfunction()

# lx_add_program(<name> SOURCES ... [LIBS ...]): an executable placed in the program folder.
function(lx_add_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LX_PROGRAM_DIR})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
endfunction()

# lx_add_fuzz(<name> SOURCES ... [LIBS ...] [CORPUS dir]): a libFuzzer target,
# built only with LX_BUILD_FUZZ (clang), run by the test command for
# LX_FUZZ_SECONDS seconds as a test labelled "fuzz".
set(LX_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz target runs in the test command")
add_custom_target(lx_fuzz_targets)
function(lx_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  if(NOT LX_BUILD_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(lx_fuzz_targets ${name})
  set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${_corpus})
  set(_seed "")
  if(F_CORPUS)
    set(_seed ${F_CORPUS})
  endif()
  set(_dict "")
  if(F_DICT)
    set(_dict -dict=${F_DICT})
  endif()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${LX_FUZZ_SECONDS} -rss_limit_mb=2048 ${_dict} ${_corpus} ${_seed})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 900)
endfunction()
