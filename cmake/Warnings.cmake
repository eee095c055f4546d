add_compile_options(-Wall -Wextra)
if(CMAKE_BUILD_TYPE STREQUAL "" )
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()
