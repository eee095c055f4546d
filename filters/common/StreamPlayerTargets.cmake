# lx_stream_player: the stream player the audio grab and effect filters
# embed (CDSoundStreamPlayer.h) over the sound layer's buffer. Included by
# every folder that uses it; the target is defined once.
include_guard(GLOBAL)

add_library(lx_stream_player STATIC ${CMAKE_CURRENT_LIST_DIR}/CDSoundStreamPlayer.cpp)
target_include_directories(lx_stream_player PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lx_stream_player PUBLIC lx_sound lx_base)
