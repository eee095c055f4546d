// The program's built-in bitmaps, by integer id or by name. The library
// that draws a bitmap registers a function that makes it; loading calls the
// function each time.
#pragma once
#include <functional>
#include <optional>

#include <QImage>

#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"

using BitmapResourceMaker = std::function<QImage()>;

// Registers (or replaces) the bitmap of that id or name. Names compare
// without regard to case; an id is kept as the name "#<id>".
void RegisterBitmapResource(UINT id, BitmapResourceMaker maker);
void RegisterBitmapResource(WStringView name, BitmapResourceMaker maker);
void UnregisterBitmapResource(UINT id);
// The bitmap; nullopt when none is registered or the maker gives a null image.
std::optional<QImage> LoadBitmapResource(UINT id);
std::optional<QImage> LoadBitmapResource(WStringView name);
