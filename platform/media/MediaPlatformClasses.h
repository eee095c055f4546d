// The class table of the media platform and the compressor categories
// (used by RegisterMediaPlatform).
#pragma once

namespace media {

void RegisterMediaClasses();
// The compressor table as the video and audio compressor categories.
void RegisterCompressorCategories();

}  // namespace media
