// A Slider: a track with a thumb, horizontal or vertical, whose position is
// counted in pixels along the track. It keeps two buffers of its own size:
// the bare track and the track with the thumb, so that moving the thumb
// redraws only the slider.
#pragma once
#include "platform/gdi/GdiObjects.h"
#include "ui/skin/SkinControl.h"

class CSkinSlider final : public CSkinControl {
public:
    enum Face { kHorizontal = 0, kVertical = 1, kDisc = 2 };

    CSkinSlider() : CSkinControl(skin::kSlider) {}

    BOOL Load(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section, CSkinToolTip* pToolTip,
              const BitmapCheck& validBitmap) override;
    // The track (states 0, 1); the engine moves the slider for the others.
    BOOL GetPicture(int state, UINT flags, int& bitmap, CRect& source, CRect& window) override;
    // The thumb's rectangle relative to the slider's top-left corner; with
    // flag 0 also the thumb picture. FALSE when the slider has no thumb.
    BOOL GetThumb(int flag, int& bitmap, CRect& source, CRect& thumbRect) const;

    // Clamped to 0 .. maximum.
    void SetPos(int pos);
    // The position, or the maximum when the thumb's centre is within half a
    // thumb of the end.
    int GetPos() const;
    int RawPos() const { return pos_; }
    int GetMax() const { return max_; }
    int GetFace() const { return face_; }
    // The position a point in window coordinates stands for; false for a
    // face without geometry (Disc).
    bool PosFromPoint(int x, int y, int& pos) const;

    const skin::Picture& TrackPicture() const { return track_; }
    const skin::Picture& ThumbPicture() const { return thumb_; }
    // The bare track and the work buffer (track and thumb), window-rectangle sized.
    CBitmap& TrackBuffer() { return trackBuffer_; }
    CBitmap& WorkBuffer() { return workBuffer_; }

private:
    int face_ = kHorizontal;
    skin::Picture track_;
    skin::Picture thumb_;
    int trackLength_ = 0;
    int thumbAlong_ = 0;
    int trackAcross_ = 0;
    int thumbAcross_ = 0;
    int max_ = 0;
    int pos_ = 0;
    CBitmap trackBuffer_;
    CBitmap workBuffer_;
};
