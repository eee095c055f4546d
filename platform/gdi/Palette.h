// A logical palette: a list of up to 256 colours. Drawing here is always in
// true colour, so a palette is a colour list for mapping and for bitmaps'
// colour tables; selecting it into a device context changes no pixel.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "platform/gdi/GdiTypes.h"

struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[256] = {};
};

class CPalette {
public:
    CPalette() = default;
    virtual ~CPalette() = default;
    CPalette(const CPalette&) = delete;
    CPalette& operator=(const CPalette&) = delete;

    // Makes the palette from palNumEntries entries (1 to 256). False for any
    // other count or when the palette already holds an object.
    BOOL CreatePalette(const LOGPALETTE* log);
    // Drops the palette object (the palette is then "without object").
    BOOL DeleteObject();
    // True when the palette holds an object.
    bool HasObject() const { return created_; }
    explicit operator bool() const { return created_; }

    int GetEntryCount() const { return static_cast<int>(entries_.size()); }
    // Copies count entries from start; returns the number copied.
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const;
    std::span<const PALETTEENTRY> Entries() const { return entries_; }
    // The index of the entry nearest to colour (least squared distance of
    // red, green and blue; the first of equals); 0 for an empty palette.
    UINT GetNearestPaletteIndex(COLORREF colour) const;

private:
    std::vector<PALETTEENTRY> entries_;
    bool created_ = false;
};
