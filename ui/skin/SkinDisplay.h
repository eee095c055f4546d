// A Display: a fixed picture that marks an area of the window, where a child
// window (waveform view, status panel) lies and takes its background from.
#pragma once
#include "ui/skin/SkinControl.h"

class CSkinDisplay final : public CSkinControl {
public:
    CSkinDisplay() : CSkinControl(skin::kDisplay) {}

    BOOL Load(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section, CSkinToolTip* pToolTip,
              const BitmapCheck& validBitmap) override;
    BOOL GetPicture(int state, UINT flags, int& bitmap, CRect& source, CRect& window) override;

    const skin::Picture& NormalPicture() const { return normal_; }

private:
    skin::Picture normal_;
};
