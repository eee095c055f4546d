/*
 * Holds a palette's colour entries and answers copies and nearest-colour lookups over them.
 */
#include "platform/gdi/Palette.h"

#include <limits>

BOOL CPalette::CreatePalette(const LOGPALETTE* log) {
    // A palette that already holds an object is not recreated; the 256 limit matches the size of
    // palPalEntry.
    if (created_ || log == nullptr || log->palNumEntries < 1 || log->palNumEntries > 256) return FALSE;
    entries_.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
    created_ = true;
    return TRUE;
}

BOOL CPalette::DeleteObject() {
    if (!created_) return FALSE;
    entries_.clear();
    created_ = false;
    return TRUE;
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const {
    if (out == nullptr || start >= entries_.size()) return 0;
    UINT n = 0;
    // The copy stops at the end of the palette: with 16 entries, start 10 and count 10 copies 6.
    for (; n < count && start + n < entries_.size(); ++n) out[n] = entries_[start + n];
    return n;
}

UINT CPalette::GetNearestPaletteIndex(COLORREF colour) const {
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    UINT best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (UINT i = 0; i < entries_.size(); ++i) {
        const int dr = entries_[i].peRed - r, dg = entries_[i].peGreen - g, db = entries_[i].peBlue - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            // An exact match cannot be beaten, so the search stops; the strict < keeps the first
            // of equal entries.
            if (d == 0) break;
        }
    }
    return best;
}
