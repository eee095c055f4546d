# lx_filter_cast: the media cast wire format and the cast sockets, shared by
# the multicast sender and source filters. Included once, by
# filters/common/CMakeLists.txt.

set(_cast ${CMAKE_CURRENT_LIST_DIR})
add_library(lx_filter_cast STATIC
  ${_cast}/CastPacketHeader.cpp
  ${_cast}/CastMediaTypePacket.cpp
  ${_cast}/CastMediaTypeBlock.cpp
  ${_cast}/CastAddress.cpp
  ${_cast}/CastSocket.cpp
  ${_cast}/CastRecvSocket.cpp
  ${_cast}/CastDatagram.cpp)
target_include_directories(lx_filter_cast PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lx_filter_cast PUBLIC lx_dshow lx_base lx_net)
unset(_cast)
