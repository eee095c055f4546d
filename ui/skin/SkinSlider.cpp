/*
 * Loads a slider from its skin section and converts between pixel positions and the thumb's
 * drawing rectangle. Load reads the face, the common fields and the track and thumb pictures. From
 * the face it derives the lengths along and across the track, sets the maximum to the track length
 * and sizes both buffers to the control. GetThumb, SetPos, GetPos and PosFromPoint all work from
 * those lengths. A Disc face leaves every length at 0, so its maximum is 0, each position clamps
 * to 0 and no point maps to a position.
 */
#include "SkinSlider.h"

#include <algorithm>

#include "platform/base/Text.h"

BOOL CSkinSlider::Load(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section,
                       CSkinToolTip* pToolTip, const BitmapCheck& validBitmap) {
    WString face = ReadText(iniPath, section, u"SliderFace", 64);
    if (EqualsNoCase(face, u"Vertical"))
        face_ = kVertical;
    else if (EqualsNoCase(face, u"Disc"))
        face_ = kDisc;
    else
        face_ = kHorizontal;
    ReadCommon(pOwner, id, iniPath, section);
    track_ = ReadPicture(iniPath, section, u"NormalBmp", nullptr, validBitmap);
    thumb_ = ReadPicture(iniPath, section, u"CursorBmp", nullptr, validBitmap);
    // The control's size comes from the track picture; without one, Load fails before any tool or
    // buffer is made.
    if (!SizeFrom(track_)) return FALSE;
    // A thumb without a usable rectangle is no thumb.
    if (thumb_.IsSet() && (thumb_.source.IsRectEmpty() || thumb_.source.Width() > kMaxExtent ||
                           thumb_.source.Height() > kMaxExtent))
        thumb_ = {};
    AddTool(pToolTip, iniPath, section);

    const int thumbW = thumb_.IsSet() ? thumb_.source.Width() : 0;
    const int thumbH = thumb_.IsSet() ? thumb_.source.Height() : 0;
    if (face_ == kHorizontal) {
        trackLength_ = rect_.Width();
        trackAcross_ = rect_.Height();
        thumbAlong_ = thumbW;
        thumbAcross_ = thumbH;
    } else if (face_ == kVertical) {
        trackLength_ = rect_.Height();
        trackAcross_ = rect_.Width();
        thumbAlong_ = thumbH;
        thumbAcross_ = thumbW;
    }
    // The maximum equals the track length in pixels, so a position is simply the pixel offset
    // along the track.
    max_ = trackLength_;
    trackBuffer_.CreateBitmap(rect_.Width(), rect_.Height());
    workBuffer_.CreateBitmap(rect_.Width(), rect_.Height());
    return TRUE;
}

BOOL CSkinSlider::GetPicture(int state, UINT, int& bitmap, CRect& source, CRect& window) {
    window = rect_;
    if (state != skin::kNormal && state != skin::kDisabled) return FALSE;
    bitmap = track_.bitmap;
    source = track_.source;
    return TRUE;
}

BOOL CSkinSlider::GetThumb(int flag, int& bitmap, CRect& source, CRect& thumbRect) const {
    if (!thumb_.IsSet()) return FALSE;
    if (face_ == kHorizontal) {
        // Horizontal example: pos 50, a thumb 10 wide and a track of 200 give x=45, so the thumb
        // spans 45..55, centred on pos and kept within 0..190.
        int x = pos_ - thumbAlong_ / 2;
        x = std::max(x, 0);
        x = std::min(x, trackLength_ - thumbAlong_);
        thumbRect = CRect(x, 0, x + thumbAlong_, thumbAcross_);
    } else if (face_ == kVertical) {
        // Vertical positions count up from the bottom: max 100, pos 30 and a thumb 10 high give
        // y=65.
        int y = max_ - pos_ - thumbAlong_ / 2;
        y = std::max(y, 0);
        y = std::min(y, trackLength_ - thumbAlong_);
        thumbRect = CRect(0, y, thumbAcross_, y + thumbAlong_);
    } else {
        // A Disc has no geometry: its thumb stays at the top-left corner.
        thumbRect = CRect(0, 0, thumb_.source.Width(), thumb_.source.Height());
    }
    if (flag == 0) {
        bitmap = thumb_.bitmap;
        source = thumb_.source;
    }
    return TRUE;
}

void CSkinSlider::SetPos(int pos) { pos_ = std::clamp(pos, 0, std::max(0, max_)); }

int CSkinSlider::GetPos() const {
    // The end snaps to the maximum: with max 200 and a thumb 10 along, raw 195 reads as 200 while
    // 194 stays 194.
    if (pos_ + thumbAlong_ / 2 >= max_) return max_;
    return pos_;
}

bool CSkinSlider::PosFromPoint(int x, int y, int& pos) const {
    if (face_ == kHorizontal) {
        // The result is not clamped here; SetPos clamps a point beyond either end.
        pos = x - rect_.left;
        return true;
    }
    if (face_ == kVertical) {
        pos = rect_.bottom - y;
        return true;
    }
    return false;
}
