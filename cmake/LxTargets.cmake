# Helpers every folder uses to declare its tests and plug-ins.

# The ASan+UBSan build builds and runs every test; the ThreadSanitizer build
# only the tests labelled "tsan" (the threaded ones).
if(LX_SANITIZE STREQUAL "address")
  set(LX_SANITIZE_LABEL "")
elseif(LX_SANITIZE STREQUAL "thread")
  set(LX_SANITIZE_LABEL tsan)
else()
  set(LX_SANITIZE_LABEL "")
endif()
add_custom_target(lx_sanitize_tests)
# Everything the program folder holds (program, plug-ins, stand-ins, tools):
# what scripts/run.sh builds.
add_custom_target(lx_program)

# lx_add_library(<name> [INTERFACE] [SOURCES ...] [LIBS ...] [PRIVATE_LIBS ...])
# A static library (or an interface library) named after its folder, with the
# repository root as its include root: code includes "platform/base/Text.h".
# LIBS are public, PRIVATE_LIBS private.
function(lx_add_library name)
  cmake_parse_arguments(L "INTERFACE" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(L_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  else()
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  endif()
endfunction()

# lx_add_test(<name> [QT] SOURCES ... [LIBS ...] [LABELS ...] [DEPENDS ...] [TIMEOUT s])
# One GoogleTest binary registered as one CTest test. QT gives it a main that
# creates the (offscreen) QApplication first. DEPENDS names further targets
# (helper programs, plug-ins) the test runs.
function(lx_add_test name)
  cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  if(NOT LX_BUILD_TESTS)
    return()
  endif()
  # "asan" once marked tests the ASan build runs; it runs every test, so the label says nothing.
  list(REMOVE_ITEM T_LABELS asan)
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
    # Generous: the suite must pass on a busy two-core machine and beside stress-ng.
    set(T_TIMEOUT 900)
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
  add_dependencies(lx_program ${name})
endfunction()

# lx_add_program(<name> SOURCES ... [LIBS ...]): an executable placed in the program folder.
function(lx_add_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LX_PROGRAM_DIR})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  add_dependencies(lx_program ${name})
endfunction()

# lx_add_fuzz(<name> SOURCES ... [LIBS ...] [CORPUS dir] [DICT file]): a libFuzzer target, built only
# with LX_BUILD_FUZZ (clang). In that build every library carries coverage
# (-fsanitize=fuzzer-no-link, see Sanitizers.cmake) and the target links the
# fuzzer; build it optimised (RelWithDebInfo). The folder keeps its seed
# corpus (default corpus/) and its dictionary (default <name>.dict). The test command runs
# each target LX_FUZZ_SECONDS seconds as a test labelled "fuzz";
# scripts/fuzz-long.sh runs them longer.
set(LX_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs in the test command")
add_custom_target(lx_fuzz_targets)
function(lx_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  if(NOT LX_BUILD_FUZZ)
    return()
  endif()
  set(_seed ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  set(_dict ${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
  if(F_CORPUS)
    set(_seed ${F_CORPUS})
  endif()
  if(F_DICT)
    set(_dict ${F_DICT})
  endif()
  if(NOT IS_DIRECTORY ${_seed} OR NOT EXISTS ${_dict})
    message(FATAL_ERROR "Fuzz target ${name} needs a seed corpus ${_seed} and a dictionary ${_dict}")
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(lx_fuzz_targets ${name})
  # New inputs go to the build tree; the seeds in the repository are only read.
  set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${_corpus})
  set_target_properties(${name} PROPERTIES LX_FUZZ_SEED ${_seed} LX_FUZZ_DICT ${_dict} LX_FUZZ_CORPUS ${_corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${LX_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1
    -dict=${_dict} ${_corpus} ${_seed})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 900)
endfunction()
