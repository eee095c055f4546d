// The built-in settings text (dll.ini) and skin description (skin.ini) that
// the station writes beside the program when they are missing: 8-bit text
// with CR LF line ends.
#pragma once
#include <string>
#include <vector>

namespace defskin {

// The default dll.ini.
std::string DefaultSettingsText();

// The default skin.ini in its nine blocks: [Parameter], [ExternControl],
// [WorkStateLed], [PolygonMax], [PolygonMin], [Bitmap], [Main], the control
// sections, [Color]. Joined they are the whole file.
std::vector<std::string> DefaultSkinIniBlocks();
std::string DefaultSkinIniText();

}  // namespace defskin
