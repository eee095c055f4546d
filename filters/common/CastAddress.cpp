/*
 * Builds the group address and port of one stream of a channel-numbered cast from a fixed prefix
 * and port for each stream kind.
 */
#include "filters/common/CastAddress.h"

#include <cstdio>

CastEndpoint OldCastEndpoint(OldCastStream stream, int channel) {
    const char* prefix = "236.2.1";
    // These defaults also stand for any value outside the four cases, which yields the audio data
    // endpoint.
    std::uint16_t port = 2361;
    switch (stream) {
    case OldCastStream::AudioData: prefix = "236.2.1"; port = 2361; break;
    case OldCastStream::AudioType: prefix = "236.2.2"; port = 2362; break;
    case OldCastStream::VideoData: prefix = "236.2.3"; port = 2363; break;
    case OldCastStream::VideoType: prefix = "236.2.4"; port = 2364; break;
    }
    char group[32];
    std::snprintf(group, sizeof group, "%s.%d", prefix, ClampCastChannel(channel));
    return {group, port};
}
