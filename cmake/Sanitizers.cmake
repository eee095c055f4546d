# ASan+UBSan or TSan for the whole build; the test command builds only the
# labelled tests in these configurations (see LxTargets.cmake).
if(LX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(LX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LX_SANITIZE must be empty, address or thread")
endif()

# The fuzz build instruments every library for coverage, so the fuzzers see
# the code under test, not only their own harness.
if(LX_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LX_BUILD_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
