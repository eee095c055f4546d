// A Button: a momentary push button with normal, disabled, hover and
// pressed pictures.
#pragma once
#include "ui/skin/SkinControl.h"

class CSkinButton final : public CSkinControl {
public:
    // Picture slots, in the order the record keeps them.
    enum Slot { kNormalPic = 0, kDisablePic = 1, kMouseMoveInPic = 2, kLButtonDownPic = 3 };

    CSkinButton() : CSkinControl(skin::kButton) {}

    BOOL Load(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section, CSkinToolTip* pToolTip,
              const BitmapCheck& validBitmap) override;
    BOOL GetPicture(int state, UINT flags, int& bitmap, CRect& source, CRect& window) override;

    const skin::Picture& PictureAt(Slot slot) const { return pictures_[slot]; }

private:
    skin::Picture pictures_[4];
};
