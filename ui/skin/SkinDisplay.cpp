/*
 * Loads a Display's single picture, which also sets its size, and serves it for both the normal
 * and disabled states. Any other state yields FALSE after the window rectangle has been copied
 * out.
 */
#include "SkinDisplay.h"

BOOL CSkinDisplay::Load(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section,
                        CSkinToolTip* pToolTip, const BitmapCheck& validBitmap) {
    ReadCommon(pOwner, id, iniPath, section);
    normal_ = ReadPicture(iniPath, section, u"NormalBmp", nullptr, validBitmap);
    if (!SizeFrom(normal_)) return FALSE;
    AddTool(pToolTip, iniPath, section);
    return TRUE;
}

BOOL CSkinDisplay::GetPicture(int state, UINT, int& bitmap, CRect& source, CRect& window) {
    window = rect_;
    if (state != skin::kNormal && state != skin::kDisabled) return FALSE;
    bitmap = normal_.bitmap;
    source = normal_.source;
    return TRUE;
}
