/*
 * Loads a Button's four pictures and maps engine states onto them. The normal picture must load
 * first, because it gives the button its size and is the fallback for the other three.
 */
#include "SkinButton.h"

BOOL CSkinButton::Load(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section,
                       CSkinToolTip* pToolTip, const BitmapCheck& validBitmap) {
    ReadCommon(pOwner, id, iniPath, section);
    auto& p = pictures_;
    p[kNormalPic] = ReadPicture(iniPath, section, u"NormalBmp", nullptr, validBitmap);
    // Without a usable normal picture the control is refused, and no tool-tip is added for it.
    if (!SizeFrom(p[kNormalPic])) return FALSE;
    p[kDisablePic] = ReadPicture(iniPath, section, u"DisableBmp", &p[kNormalPic], validBitmap);
    p[kMouseMoveInPic] = ReadPicture(iniPath, section, u"MouseMoveInBmp", &p[kNormalPic], validBitmap);
    p[kLButtonDownPic] = ReadPicture(iniPath, section, u"LButtonDownBmp", &p[kNormalPic], validBitmap);
    AddTool(pToolTip, iniPath, section);
    return TRUE;
}

BOOL CSkinButton::GetPicture(int state, UINT flags, int& bitmap, CRect& source, CRect& window) {
    window = rect_;
    const skin::Picture* pic = nullptr;
    switch (state) {
    case skin::kNormal:
    case skin::kLeft:
    case skin::kReleased: pic = &pictures_[kNormalPic]; break;
    case skin::kDisabled: pic = &pictures_[kDisablePic]; break;
    case skin::kHover:
    case skin::kPressed:
        // Hover and pressed share one choice: the left-button flag picks the pressed picture,
        // otherwise the hover one.
        pic = (flags & MK_LBUTTON) ? &pictures_[kLButtonDownPic] : &pictures_[kMouseMoveInPic];
        break;
    default: return FALSE;
    }
    bitmap = pic->bitmap;
    source = pic->source;
    return TRUE;
}
