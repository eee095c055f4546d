// The class table of the media platform and the compressor categories
// (used by RegisterMediaPlatform).
#pragma once

namespace media {

void RegisterMediaClasses();

}  // namespace media
