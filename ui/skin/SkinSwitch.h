// A Switch: a two-state button. It toggles when a click is released over it;
// a latched Switch, once on, ignores clicks until it is switched off by the
// program; radio members of a group turn each other off.
#pragma once
#include "ui/skin/SkinControl.h"

class CSkinSwitch final : public CSkinControl {
public:
    enum Slot { kNormalPic = 0, kDisablePic = 1, kMouseMoveInPic = 2, kLButtonDownPic = 3 };

    CSkinSwitch() : CSkinControl(skin::kSwitch) {}

    BOOL Load(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section, CSkinToolTip* pToolTip,
              const BitmapCheck& validBitmap) override;
    // State 5 is where a click toggles the Switch.
    BOOL GetPicture(int state, UINT flags, int& bitmap, CRect& source, CRect& window) override;

    bool IsOn() const { return on_ != 0; }
    void SetOn(bool on) { on_ = on ? 1 : 0; }
    bool IsLatched() const { return latched_ != 0; }
    void SetLatched(bool latched) { latched_ = latched ? 1 : 0; }
    bool IsSettableWhenDisabled() const { return settableWhenDisabled_ != 0; }
    void SetSettableWhenDisabled(bool settable) { settableWhenDisabled_ = settable ? 1 : 0; }
    bool IsRadioMember() const { return radio_ != 0; }
    int Group() const { return group_; }
    void SetGroup(int group) {
        radio_ = 1;
        group_ = group;
    }

    const skin::Picture& DisablePicture() const { return disable_; }
    const skin::Picture& OnPicture(Slot slot) const { return on_pics_[slot]; }
    const skin::Picture& OffPicture(Slot slot) const { return off_pics_[slot]; }

private:
    BYTE on_ = 0;
    BYTE radio_ = 0;
    BYTE latched_ = 0;
    BYTE settableWhenDisabled_ = 0;
    int group_ = 0;
    skin::Picture disable_;
    skin::Picture on_pics_[4];
    skin::Picture off_pics_[4];
};
