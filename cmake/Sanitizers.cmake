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
