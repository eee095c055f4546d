# The outside libraries of the stack, found once for the whole tree as
# imported targets: LX::FFmpeg (avformat, avcodec, avutil, swresample,
# swscale), LX::Alsa, LX::Lame, LX::SoundTouch, LX::V4l2.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LX_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL
  libavformat libavcodec libavutil libswresample libswscale)
pkg_check_modules(LX_ALSA REQUIRED IMPORTED_TARGET GLOBAL alsa)
pkg_check_modules(LX_SOUNDTOUCH REQUIRED IMPORTED_TARGET GLOBAL soundtouch)
pkg_check_modules(LX_V4L2 REQUIRED IMPORTED_TARGET GLOBAL libv4l2)
add_library(LX::FFmpeg ALIAS PkgConfig::LX_FFMPEG)
add_library(LX::Alsa ALIAS PkgConfig::LX_ALSA)
add_library(LX::SoundTouch ALIAS PkgConfig::LX_SOUNDTOUCH)
add_library(LX::V4l2 ALIAS PkgConfig::LX_V4L2)

# LAME ships no pkg-config file.
find_path(LX_LAME_INCLUDE lame/lame.h REQUIRED)
find_library(LX_LAME_LIBRARY mp3lame REQUIRED)
add_library(LX::Lame INTERFACE IMPORTED GLOBAL)
target_include_directories(LX::Lame INTERFACE ${LX_LAME_INCLUDE})
target_link_libraries(LX::Lame INTERFACE ${LX_LAME_LIBRARY})
