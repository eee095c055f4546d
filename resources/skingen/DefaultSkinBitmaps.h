// The default skin's bitmap resources 130 (normal look) and 131 (pressed
// look), drawn by the skin generator and offered to the program's bitmap
// resources.
#pragma once
#include <QImage>

#include "platform/base/WinTypes.h"

namespace res {

// An 8-bit indexed 800 x 600 picture; a null image for any other id.
QImage DefaultSkinBitmap(UINT id);
// Registers both as bitmap resources (again is harmless).
void RegisterDefaultSkinBitmaps();

}  // namespace res
