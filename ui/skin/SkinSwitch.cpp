/*
 * Loads a switch's pictures and decides, for each mouse state, which picture it shows and whether
 * a click flips it. Load fills the On normal picture first, so it can stand in for every other
 * missing picture. The Off set's other pictures fall back on the Off normal picture. GetPicture
 * picks from the set that matches on_, and its Released case is where a click changes on_.
 */
#include "SkinSwitch.h"

BOOL CSkinSwitch::Load(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section,
                       CSkinToolTip* pToolTip, const BitmapCheck& validBitmap) {
    ReadCommon(pOwner, id, iniPath, section);
    auto read = [&](WStringView key, const skin::Picture* fallback) {
        return ReadPicture(iniPath, section, key, fallback, validBitmap);
    };
    // In the order of their fallbacks: the Off set falls back on the On set.
    on_pics_[kNormalPic] = read(u"NormalBmpOn", nullptr);
    // The switch's size comes from NormalBmpOn; without it the switch fails to load.
    if (!SizeFrom(on_pics_[kNormalPic])) return FALSE;
    const skin::Picture* onNormal = &on_pics_[kNormalPic];
    disable_ = read(u"DisableBmp", onNormal);
    on_pics_[kDisablePic] = read(u"DisableBmpOn", onNormal);
    on_pics_[kMouseMoveInPic] = read(u"MouseMoveInBmpOn", onNormal);
    on_pics_[kLButtonDownPic] = read(u"LButtonDownBmpOn", onNormal);
    off_pics_[kNormalPic] = read(u"NormalBmpOff", onNormal);
    const skin::Picture* offNormal = &off_pics_[kNormalPic];
    off_pics_[kDisablePic] = read(u"DisableBmpOff", offNormal);
    off_pics_[kMouseMoveInPic] = read(u"MouseMoveInBmpOff", offNormal);
    off_pics_[kLButtonDownPic] = read(u"LButtonDownBmpOff", offNormal);
    AddTool(pToolTip, iniPath, section);
    return TRUE;
}

BOOL CSkinSwitch::GetPicture(int state, UINT flags, int& bitmap, CRect& source, CRect& window) {
    window = rect_;
    const skin::Picture* set = on_ ? on_pics_ : off_pics_;
    const skin::Picture* pic = nullptr;
    switch (state) {
    case skin::kNormal:
    case skin::kLeft: pic = &set[kNormalPic]; break;
    // A disabled switch shows disable_ whether it is on or off.
    case skin::kDisabled: pic = &disable_; break;
    case skin::kHover:
    case skin::kPressed:
        // A latched switch that is on shows no hover or press picture; FALSE tells the caller
        // there is nothing to draw.
        if (on_ && latched_) return FALSE;
        pic = (flags & MK_LBUTTON) ? &set[kLButtonDownPic] : &set[kMouseMoveInPic];
        break;
    case skin::kReleased:
        if (on_) {
            if (latched_) return FALSE;
            // A radio member that is already on stays on when clicked again.
            if (!radio_) on_ = 0;
        } else {
            on_ = 1;
        }
        // The picture is chosen after on_ changes, so a release shows the normal picture of the
        // new state.
        pic = on_ ? &on_pics_[kNormalPic] : &off_pics_[kNormalPic];
        break;
    default: return FALSE;
    }
    bitmap = pic->bitmap;
    source = pic->source;
    return TRUE;
}
