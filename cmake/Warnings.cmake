add_compile_options(-Wall -Wextra)
if(CMAKE_BUILD_TYPE STREQUAL "" )
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()
# Line tables are enough for stack traces and keep builds quick.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_DEBUG "-g1" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_DEBUG "-g1" CACHE STRING "" FORCE)
