/*
 * Recognizes FourCCMap subtypes by comparing every field except Data1 with the pattern.
 */
#include "platform/dshow/MediaGuids.h"

bool IsFourCCSubtype(const GUID& subtype, std::uint32_t* fourcc) {
    const GUID pattern = FourCCMap(0);
    GUID masked = subtype;
    masked.Data1 = 0;
    if (masked != pattern) return false;
    if (fourcc) *fourcc = subtype.Data1;
    return true;
}
