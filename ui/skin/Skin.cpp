/*
 * Loads a skin from its Skin.ini: numbered bitmaps, the palette taken from the main bitmap, and
 * controls of four kinds (display, button, switch, slider), each kept in a per-kind row.
 * ComposeAll draws the main bitmap and every control once into an off-screen image, composed_.
 * Afterwards DrawControl and RedrawSlider patch that image and copy the changed rectangle to the
 * window, offset by mainRect_'s origin. The mouse handlers track one hot control and redraw it per
 * state, and they report events to notify_ by name. generation_ grows whenever Free or
 * RemoveControl changes the control set, so a handler can tell that a redraw or notification
 * changed the skin under it. Free saves the enabled and on states of buttons and switches by name,
 * and the next Parse restores them.
 */
#include "Skin.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/base/Module.h"
#include "platform/base/PathNoCase.h"
#include "platform/ini/Profile.h"
#include "ui/skin/SkinCursors.h"
#include "ui/skin/SkinToolTip.h"
#include "ui/skin/SkinWindow.h"

namespace {

// Upper bound for the main rectangle's width and height. ComposeAll refuses anything larger and
// builds no image.
constexpr int kMaxMainExtent = 8192;

// "a/b" becomes "a/b/". An empty folder stays empty, so file names then resolve as given.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

// Packs x into the low 16 bits and y into the high 16 bits. Negative coordinates keep their low 16
// bits, so x = -1 becomes 0xFFFF.
LPARAM MakeLParam(int x, int y) {
    return static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) | static_cast<DWORD>(x & 0xFFFF));
}

}  // namespace

CSkin::CSkin() {
    ResetIdPool();
    // Background dragging is on when bMoveWindow is above 0, which is also the default when the
    // key is absent.
    moveWindow_ = ini::ReadInt(ProgramFolder() + "dll.ini", u"Setting", u"bMoveWindow", 1) > 0;
}

CSkin::~CSkin() { Free(); }

void CSkin::ResetIdPool() {
    idPool_.clear();
    // The pool holds kControlIdCount consecutive ids in ascending order. Parse takes ids from the
    // front, so the first control section gets kFirstControlId.
    for (int i = 0; i < skin::kControlIdCount; ++i) idPool_.push_back(skin::kFirstControlId + i);
}

// ------------------------------------------------------------------ loading

BOOL CSkin::Load(CSkinWindow* pWnd, HWND notifyWnd, WStringView skinFolder, CSkinToolTip* pToolTip) {
    // The folder is converted to native form and resolved, and a slash is appended. Parse then
    // reads Skin.ini inside it and returns its result.
    std::string folder = WithSlash(pathcase::Resolve(pathcase::ToNative(ToUtf8(skinFolder))));
    return Parse(pWnd, notifyWnd, FromUtf8(folder + "Skin.ini"), pToolTip);
}

std::string CSkin::ResolveIn(const std::string& folder, WStringView file) const {
    return pathcase::Resolve(folder + pathcase::ToNative(ToUtf8(file)));
}

bool CSkin::ValidBitmap(int index) const {
    // A slot counts as valid when it holds a DIB, even one whose load failed, as the main bitmap's
    // can.
    return index >= 0 && index < skin::kMaxBitmaps && bitmaps_[static_cast<std::size_t>(index)] != nullptr;
}

void CSkin::LoadBitmapOrDie(int index, WStringView file) {
    // This unresolved path is used only for the message text, while the load itself goes through
    // ResolveIn.
    const std::string path = skinFolder_ + pathcase::ToNative(ToUtf8(file));
    auto dib = std::make_unique<CDIB>();
    if (!dib->Load(ResolveIn(skinFolder_, file))) {
        // A skin without its pictures cannot be shown: the program ends.
        WString text = FormatW("Failed open %s", FromUtf8(path).c_str());
        win::MessageBox(window_ ? window_->Hwnd() : 0, text,
                        QCoreApplication::applicationName().toStdU16String(), win::MB_OK | win::MB_ICONERROR);
        std::fflush(nullptr);
        // std::_Exit ends the process without running destructors or exit handlers. Only the C
        // streams flushed just before are written out.
        std::_Exit(-1);
    }
    bitmaps_[static_cast<std::size_t>(index)] = std::move(dib);
}

BOOL CSkin::Parse(CSkinWindow* pWnd, HWND notifyWnd, WStringView iniPath, CSkinToolTip* pToolTip) {
    // Free runs first, so saved_ holds the outgoing controls' states for RestoreState below.
    Free();
    iniPath_ = pathcase::Resolve(pathcase::ToNative(ToUtf8(iniPath)));
    const auto slash = iniPath_.rfind('/');
    // Example: "skins/blue/Skin.ini" gives the folder "skins/blue/". A path without a slash gives
    // an empty folder.
    skinFolder_ = slash == std::string::npos ? std::string() : iniPath_.substr(0, slash + 1);
    window_ = pWnd;
    notify_ = notifyWnd;
    toolTip_ = pToolTip;
    mainIndex_ = 0;

    // [Main] MainBitmap: index, then the main rectangle; fields the text
    // lacks keep what they held.
    std::vector<int> main = skin::ScanInts(ini::ReadString(iniPath_, u"Main", u"MainBitmap", u"main.bmp", 256), 5);
    // Example: "3 0 0 400 300" sets mainIndex_ 3 and mainRect_ (0,0,400,300). Free does not reset
    // mainRect_, so a short value keeps the previous skin's corners.
    if (main.size() > 0) mainIndex_ = main[0];
    if (main.size() > 1) mainRect_.left = main[1];
    if (main.size() > 2) mainRect_.top = main[2];
    if (main.size() > 3) mainRect_.right = main[3];
    if (main.size() > 4) mainRect_.bottom = main[4];

    // The main bitmap is read without a check (a missing one leaves the
    // background empty); its colours make the skin's palette.
    const bool mainValid = mainIndex_ >= 0 && mainIndex_ < skin::kMaxBitmaps;
    if (mainValid) {
        WString file = ini::ReadString(iniPath_, u"Bitmap", FormatW("%s%d", u"Bitmap", mainIndex_), u"", 260);
        auto dib = std::make_unique<CDIB>();
        dib->Load(ResolveIn(skinFolder_, file), &palette_, 0);
        bitmaps_[static_cast<std::size_t>(mainIndex_)] = std::move(dib);
    }

    // BitmapNums is clamped to 0..kMaxBitmaps. A main index at or beyond that count is still
    // loaded by the block above.
    bitmapNums_ = std::clamp(ini::ReadInt(iniPath_, u"Bitmap", u"BitmapNums", 0), 0, skin::kMaxBitmaps);
    for (int i = 0; i < bitmapNums_; ++i) {
        if (mainValid && i == mainIndex_) continue;
        LoadBitmapOrDie(i, ini::ReadString(iniPath_, u"Bitmap", FormatW("%s%d", u"Bitmap", i), u"", 260));
    }

    const CSkinControl::BitmapCheck valid = [this](int index) { return ValidBitmap(index); };
    // controlNums_ keeps the count the file declares, which can differ from the number of controls
    // actually kept.
    controlNums_ = ini::ReadInt(iniPath_, u"Main", u"ControlNums", 0);
    for (int i = 0; i < controlNums_; ++i) {
        const WString section = FormatW("%s%d", u"Control_", i);
        const WString type = ini::ReadString(iniPath_, section, u"ControlType", u"null", 256);
        // Each section takes an id before its type is checked. A section that is then skipped does
        // not return its id. Once the pool is empty, the remaining sections are ignored and Parse
        // still reports success.
        if (idPool_.empty()) return TRUE;
        const int id = idPool_.front();
        idPool_.pop_front();
        // The default "null" and any other unknown type give -1, so the section is skipped.
        const int kind = GetKind(type);
        if (kind < 0) continue;
        auto& row = controls_[static_cast<std::size_t>(kind)];
        if (static_cast<int>(row.size()) >= skin::kKindLimit[kind]) continue;  // no free slot: refused
        std::unique_ptr<CSkinControl> control;
        switch (kind) {
        case skin::kDisplay: control = std::make_unique<CSkinDisplay>(); break;
        case skin::kButton: control = std::make_unique<CSkinButton>(); break;
        case skin::kSwitch: control = std::make_unique<CSkinSwitch>(); break;
        default: control = std::make_unique<CSkinSlider>(); break;
        }
        // A control without a usable picture has no geometry: refused.
        if (!control->Load(pWnd, id, iniPath_, section, pToolTip, valid)) continue;
        RestoreState(*control);
        row.push_back(std::move(control));
    }
    return TRUE;
}

// Only buttons and switches carry saved state, and names compare without case. The loop does not
// stop at a match, so the last saved entry with that name wins.
void CSkin::RestoreState(CSkinControl& control) const {
    if (control.Kind() != skin::kButton && control.Kind() != skin::kSwitch) return;
    for (const SavedState& s : saved_) {
        if (!EqualsNoCase(s.name, control.Name())) continue;
        control.SetEnabled(s.enabled != 0);
        if (control.Kind() == skin::kSwitch) static_cast<CSkinSwitch&>(control).SetOn(s.on != 0);
    }
}

void CSkin::Free() {
    // saved_ is rebuilt from the controls present now, so calling Free when no controls are loaded
    // leaves it empty.
    saved_.clear();
    for (int kind = 0; kind < skin::kKindCount; ++kind) {
        for (auto& control : controls_[static_cast<std::size_t>(kind)]) {
            if (kind == skin::kButton) saved_.push_back({control->Name(), control->IsEnabled() ? BYTE(1) : BYTE(0), 0});
            if (kind == skin::kSwitch)
                saved_.push_back({control->Name(), control->IsEnabled() ? BYTE(1) : BYTE(0),
                                  static_cast<CSkinSwitch&>(*control).IsOn() ? BYTE(1) : BYTE(0)});
            // Tooltip tools are registered by control id, so each id is released before its
            // control is destroyed.
            if (toolTip_ != nullptr) toolTip_->DelTool(static_cast<UINT>(control->Id()));
        }
        controls_[static_cast<std::size_t>(kind)].clear();
    }
    for (auto& bitmap : bitmaps_) bitmap.reset();
    bitmapNums_ = 0;
    controlNums_ = 0;
    background_.DeleteObject();
    composed_.DeleteObject();
    ResetIdPool();
    ClearMouseState();
    // A mouse handler that saved generation_ before a redraw or notification sees the change and
    // stops touching stale controls.
    ++generation_;
}

void CSkin::ClearMouseState() {
    hot_ = false;
    hotKind_ = -1;
    hotIndex_ = 0;
    captured_ = false;
    dragging_ = false;
    dragIndex_ = 0;
    if (toolTip_ != nullptr) toolTip_->Hide();
}

void CSkin::GetMainSize(int& width, int& height) const {
    width = mainRect_.Width();
    height = mainRect_.Height();
}

// ------------------------------------------------------------------ drawing

void CSkin::DrawPicture(CDC& dc, int bitmap, const CRect& source, int x, int y, bool transparent) {
    // Invalid indexes and empty source rectangles draw nothing. The transparent path is used for
    // slider thumbs.
    if (!ValidBitmap(bitmap) || source.IsRectEmpty()) return;
    CDIB& dib = *bitmaps_[static_cast<std::size_t>(bitmap)];
    if (transparent)
        dib.DrawTransparent(&dc, x, y, &palette_, source);
    else
        dib.DrawAt(&dc, x, y, &palette_, source, SRCCOPY);
}

BOOL CSkin::ComposeAll(CDC* pDC) {
    int w = 0, h = 0;
    GetMainSize(w, h);
    // Example: mainRect_ (0,0,400,300) gives a 400x300 image. An empty rectangle or one beyond
    // kMaxMainExtent returns FALSE with nothing composed.
    if (w <= 0 || h <= 0 || w > kMaxMainExtent || h > kMaxMainExtent) return FALSE;
    if (pDC != nullptr) {
        pDC->SelectPalette(&palette_, FALSE);
        pDC->RealizePalette();
    }
    // The background is built only when absent. Free deletes it, but RemoveControl deletes only
    // composed_, so a recomposition after a removal reuses the same background.
    if (!background_.HasObject()) {
        if (!background_.CreateBitmap(w, h)) return FALSE;
        CDC bg(&background_.Image());
        DrawPicture(bg, mainIndex_, mainRect_, 0, 0, false);
    }
    CBitmap work;
    if (!work.Attach(background_.Image())) return FALSE;
    CDC dc(&work.Image());
    dc.SetBkMode(TRANSPARENT);

    int bitmap = -1;
    CRect source, window;
    // Every display, button and switch is drawn in its normal or disabled picture with flags 0.
    // Sliders follow, so their tracks and thumbs lie on top.
    for (int kind : {skin::kDisplay, skin::kButton, skin::kSwitch}) {
        for (auto& control : controls_[static_cast<std::size_t>(kind)]) {
            const int state = control->IsEnabled() ? skin::kNormal : skin::kDisabled;
            if (control->GetPicture(state, 0, bitmap, source, window))
                DrawPicture(dc, bitmap, source, window.left, window.top, false);
        }
    }
    for (auto& control : controls_[skin::kSlider]) {
        auto& slider = static_cast<CSkinSlider&>(*control);
        const CRect& r = slider.WindowRect();
        const skin::Picture& track = slider.TrackPicture();
        // The clean track is also kept in the slider's own buffer at 0,0, which is what
        // RedrawSlider later restarts from.
        if (slider.TrackBuffer().HasObject()) {
            CDC trackDC(&slider.TrackBuffer().Image());
            DrawPicture(trackDC, track.bitmap, track.source, 0, 0, false);
        }
        DrawPicture(dc, track.bitmap, track.source, r.left, r.top, false);
        CRect thumbRect;
        if (slider.GetThumb(0, bitmap, source, thumbRect))
            DrawPicture(dc, bitmap, source, r.left + thumbRect.left, r.top + thumbRect.top, true);
    }
    if (pDC != nullptr) pDC->DrawImage(QRect(mainRect_.left, mainRect_.top, w, h), work.Image(), QRect(0, 0, w, h));
    // composed_ is kept in composed coordinates, whose origin lies at mainRect_'s top-left corner
    // in the window.
    composed_.Attach(work.Image());
    return TRUE;
}

void CSkin::Paint(CDC* pDC) {
    if (pDC == nullptr) return;
    // Composition is lazy. After Free or RemoveControl has deleted composed_, the next paint
    // rebuilds it.
    if (!composed_.HasObject() && !ComposeAll(pDC)) return;
    const QImage& image = composed_.Image();
    pDC->DrawImage(QRect(mainRect_.left, mainRect_.top, image.width(), image.height()), image, image.rect());
}

void CSkin::CopyToWindow(CDC* pDC, const CRect& rect) {
    if (pDC == nullptr || !composed_.HasObject()) return;
    // rect is in composed coordinates. Example: mainRect_.left 10 and rect.left 5 put the copy at
    // window x 15.
    pDC->DrawImage(QRect(mainRect_.left + rect.left, mainRect_.top + rect.top, rect.Width(), rect.Height()),
                   composed_.Image(), ToQRect(rect));
}

void CSkin::RedrawSlider(CSkinSlider& slider, CDC* pWindowDC) {
    // Nothing happens before the first composition or for a slider whose track buffer was never
    // created.
    if (!composed_.HasObject() || !slider.TrackBuffer().HasObject()) return;
    slider.WorkBuffer().Attach(slider.TrackBuffer().Image());
    {
        CDC work(&slider.WorkBuffer().Image());
        int bitmap = -1;
        CRect source, thumbRect;
        if (slider.GetThumb(0, bitmap, source, thumbRect))
            DrawPicture(work, bitmap, source, thumbRect.left, thumbRect.top, true);
    }
    const CRect& r = slider.WindowRect();
    CDC composed(&composed_.Image());
    composed.DrawImage(ToQRect(r), slider.WorkBuffer().Image(), QRect(0, 0, r.Width(), r.Height()));
    CopyToWindow(pWindowDC, r);
}

BOOL CSkin::DrawControl(CDC* pDC, int x, int y, int kind, int index, int state, UINT flags) {
    // A press before the first paint still works: compose on demand.
    if (!composed_.HasObject() && !ComposeAll(nullptr)) return FALSE;
    CSkinControl* control = Control(kind, index);
    if (control == nullptr) return FALSE;
    // Displays are never redrawn here. The call only checks that the control exists.
    if (kind == skin::kDisplay) return TRUE;
    if (kind == skin::kSlider) {
        auto& slider = static_cast<CSkinSlider&>(*control);
        // Normal and disabled only repaint the thumb. Other states move it to the pointer, and
        // only while the left button is held, which can notify through MoveSlider.
        if (state == skin::kNormal || state == skin::kDisabled) {
            RedrawSlider(slider, pDC);
        } else if (flags & MK_LBUTTON) {
            int pos = 0;
            if (slider.PosFromPoint(x, y, pos)) MoveSlider(slider, pos, true, pDC);
        }
        return TRUE;
    }
    int bitmap = -1;
    CRect source, window;
    if (!control->GetPicture(state, flags, bitmap, source, window)) return FALSE;
    CDC composed(&composed_.Image());
    DrawPicture(composed, bitmap, source, window.left, window.top, false);
    // The copied area covers the larger of the control and picture sizes. Example: a 20x10 control
    // with a 24x10 picture copies 24x10.
    CRect drawn(window.left, window.top, window.left + std::max(window.Width(), source.Width()),
                window.top + std::max(window.Height(), source.Height()));
    CopyToWindow(pDC, drawn);
    return TRUE;
}

BOOL CSkin::DrawControlOnWindow(int kind, int index, int state) {
    // Without a window the composed image is still updated, and only the copy to screen is
    // skipped.
    if (window_ == nullptr) return DrawControl(nullptr, 0, 0, kind, index, state, 0);
    CClientDC dc(window_->Surface());
    return DrawControl(&dc, 0, 0, kind, index, state, 0);
}

BOOL CSkin::SetCursorId(int id) {
    if (id == cursorId_) return TRUE;
    cursorId_ = id;
    // cursorId_ is updated even if loading then fails, so repeating the same id afterwards returns
    // TRUE without retrying.
    cursor_.reset();
    if (id == -1) return TRUE;
    cursor_ = LoadSkinCursor(id);
    return cursor_.has_value() ? TRUE : FALSE;
}

// -------------------------------------------------------------------- mouse

void CSkin::Notify(WPARAM event, const WString& name) {
    if (notify_ == 0) return;
    char16_t buffer[skin::kMaxNameChars + 1];
    // The name is copied into a stack buffer cut to kMaxNameChars, and the receiver gets that
    // buffer's address.
    CopyU16(buffer, name);
    win::SendMessage(notify_, WM_SKIN_NOTIFY, event, reinterpret_cast<LPARAM>(buffer));
}

// Returns null when nothing is hot or when hotIndex_ no longer names a control.
CSkinControl* CSkin::Hot() const { return hotKind_ < 0 ? nullptr : Control(hotKind_, hotIndex_); }

void CSkin::OnLButtonDown(CDC* pDC, UINT flags, int x, int y) {
    pos_ = CPoint(x, y);
    captured_ = true;
    if (!hot_) {
        // A press on the background drags the window.
        if (moveWindow_ && window_ != nullptr)
            win::PostMessage(window_->Hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, MakeLParam(x, y));
        return;
    }
    CSkinControl* hot = Hot();
    if (hot == nullptr || !hot->IsEnabled()) return;
    if (hotKind_ == skin::kSlider) {
        dragging_ = true;
        dragIndex_ = hotIndex_;
    }
    const WString name = hot->Name();
    // The name and generation are taken first because a pressed slider may already notify from
    // within DrawControl. A handler that reloads or removes controls suppresses the press event.
    const unsigned generation = generation_;
    if (DrawControl(pDC, x, y, hotKind_, hotIndex_, skin::kPressed, flags) && generation == generation_)
        Notify(SKIN_EVENT_LBUTTONDOWN, name);
}

void CSkin::OnLButtonUp(CDC* pDC, UINT flags, int x, int y) {
    pos_ = CPoint(x, y);
    if (!captured_) return;
    // Capture and drag end with every release, whatever is under the pointer.
    captured_ = false;
    dragging_ = false;
    CSkinControl* hot = Hot();
    // A release reports a click only when the pointer is still over an enabled hot control.
    if (!hot_ || hot == nullptr || !hot->IsEnabled()) return;
    const WString name = hot->Name();
    const unsigned generation = generation_;
    if (DrawControl(pDC, x, y, hotKind_, hotIndex_, skin::kReleased, flags) && generation == generation_)
        Notify(SKIN_EVENT_CLICK, name);
}

void CSkin::OnLButtonDblClk(CDC*, UINT, int x, int y) {
    pos_ = CPoint(x, y);
    CSkinControl* hot = Hot();
    // Double clicks and right-button releases only notify and redraw nothing.
    if (hot_ && hot != nullptr && hot->IsEnabled()) Notify(SKIN_EVENT_DBLCLK, hot->Name());
}

void CSkin::OnRButtonUp(CDC*, UINT, int x, int y) {
    pos_ = CPoint(x, y);
    CSkinControl* hot = Hot();
    if (hot_ && hot != nullptr && hot->IsEnabled()) Notify(SKIN_EVENT_RBUTTONUP, hot->Name());
}

void CSkin::OnMouseMove(CDC* pDC, UINT flags, int x, int y) {
    prevPos_ = pos_;
    pos_ = CPoint(x, y);
    int kind = -1, index = 0;
    bool hit = HitTest(x, y, kind, index) != FALSE;
    CSkinControl* hot = Hot();
    // A hot control that became disabled or vanished loses hot status, so the next hit enters it
    // afresh.
    if (hot_ && (hot == nullptr || !hot->IsEnabled())) hot_ = false;
    CSkinControl* under = hit ? Control(kind, index) : nullptr;
    // Disabled controls are treated as empty background and never become hot.
    if (under != nullptr && !under->IsEnabled()) {
        hit = false;
        under = nullptr;
    }
    const unsigned generation = generation_;
    if (!hot_ && !hit) {
        // A miss never makes anything hot; a dragged slider follows the pointer.
        hotKind_ = -1;
        // A slider drag continues outside every control. DrawControl moves the thumb only while
        // MK_LBUTTON is in flags.
        if (dragging_) DrawControl(pDC, x, y, skin::kSlider, dragIndex_, skin::kHover, flags);
        return;
    }
    WPARAM event = 0;
    WString eventName;
    if (!hot_) {
        // Entering a control from outside every control.
        if (kind != skin::kDisplay) SetCursorId(IDC_SKIN_HAND);
        hot_ = true;
        hotKind_ = kind;
        hotIndex_ = index;
        DrawControl(pDC, x, y, kind, index, skin::kHover, flags);
        if (kind == skin::kDisplay) {
            event = SKIN_EVENT_DISPLAYMOVE;
            eventName = under->Name();
        }
    } else if (hit) {
        SetCursorId(kind == skin::kDisplay ? IDC_SKIN_ARROW : IDC_SKIN_HAND);
        if (kind == hotKind_ && index == hotIndex_) {
            // Moving within the hot control redraws only a slider being dragged. A display reports
            // a drag while the left button is held and a move otherwise.
            if (kind == skin::kSlider && (flags & MK_LBUTTON)) {
                DrawControl(pDC, x, y, kind, index, skin::kHover, flags);
            } else if (kind == skin::kDisplay) {
                event = (flags & MK_LBUTTON) ? SKIN_EVENT_DISPLAYDRAG : SKIN_EVENT_DISPLAYMOVE;
                eventName = under->Name();
            }
        } else {
            const int oldKind = hotKind_, oldIndex = hotIndex_;
            hotKind_ = kind;
            hotIndex_ = index;
            DrawControl(pDC, x, y, oldKind, oldIndex, skin::kLeft, flags);
            // Redrawing the left control can notify through a slider move. If that changed the
            // control set, the new indexes may be stale, so drawing stops.
            if (generation != generation_) return;
            DrawControl(pDC, x, y, kind, index, skin::kHover, flags);
        }
    } else {
        // Leaving every control.
        SetCursorId(IDC_SKIN_ARROW);
        hot_ = false;
        const int oldKind = hotKind_, oldIndex = hotIndex_;
        hotKind_ = -1;
        DrawControl(pDC, x, y, oldKind, oldIndex, skin::kLeft, flags);
    }
    if (event != 0 && generation == generation_) Notify(event, eventName);
}

// Returns the first rectangle containing the point, in kind order and then in row order, so
// overlapping controls resolve to the earlier one.
BOOL CSkin::HitTest(int x, int y, int& kind, int& index) const {
    for (int k = 0; k < skin::kKindCount; ++k) {
        const auto& row = controls_[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i]->WindowRect().PtInRect(CPoint(x, y))) {
                kind = k;
                index = static_cast<int>(i);
                return TRUE;
            }
        }
    }
    return FALSE;
}

// ------------------------------------------------------------------ by name

int CSkin::GetKind(WStringView typeText) {
    // Kind numbers follow this name order and match case-insensitively. Any other text gives -1.
    static constexpr const char16_t* kNames[skin::kKindCount] = {u"Display", u"Button", u"Switch", u"Slider"};
    for (int k = 0; k < skin::kKindCount; ++k)
        if (EqualsNoCase(typeText, kNames[k])) return k;
    return -1;
}

int CSkin::Count(int kind) const {
    if (kind < 0 || kind >= skin::kKindCount) return 0;
    return static_cast<int>(controls_[static_cast<std::size_t>(kind)].size());
}

int CSkin::TotalControls() const {
    int total = 0;
    for (int k = 0; k < skin::kKindCount; ++k) total += Count(k);
    return total;
}

CSkinControl* CSkin::Control(int kind, int index) const {
    // Out-of-range kinds or indexes give null instead of faulting.
    if (kind < 0 || kind >= skin::kKindCount || index < 0 || index >= Count(kind)) return nullptr;
    return controls_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(index)].get();
}

CDIB* CSkin::Bitmap(int index) const {
    return ValidBitmap(index) ? bitmaps_[static_cast<std::size_t>(index)].get() : nullptr;
}

BOOL CSkin::GetControlName(int kind, int index, WString& name) const {
    CSkinControl* control = Control(kind, index);
    if (control == nullptr) return FALSE;
    name = control->Name();
    return TRUE;
}

// Matching is case-insensitive and stops at the first hit, so a later control with a duplicate
// name cannot be reached by name.
BOOL CSkin::FindControl(WStringView name, int& kind, int& index) const {
    for (int k = 0; k < skin::kKindCount; ++k) {
        const auto& row = controls_[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (EqualsNoCase(row[i]->Name(), name)) {
                kind = k;
                index = static_cast<int>(i);
                return TRUE;
            }
        }
    }
    return FALSE;
}

CSkinControl* CSkin::Find(WStringView name) const {
    int kind = 0, index = 0;
    return FindControl(name, kind, index) ? Control(kind, index) : nullptr;
}

BOOL CSkin::EnableControl(WStringView name, BOOL bEnable) {
    int kind = 0, index = 0;
    if (!FindControl(name, kind, index)) return FALSE;
    CSkinControl* control = Control(kind, index);
    control->SetEnabled(bEnable != FALSE);
    // Displays only change their flag. Other kinds are redrawn in their normal or disabled picture
    // at once.
    if (kind != skin::kDisplay) DrawControlOnWindow(kind, index, bEnable ? skin::kNormal : skin::kDisabled);
    return TRUE;
}

BOOL CSkin::IsControlEnabled(WStringView name) const {
    CSkinControl* control = Find(name);
    return control != nullptr && control->IsEnabled() ? TRUE : FALSE;
}

BOOL CSkin::SetSwitch(WStringView name, BOOL bOn) {
    int kind = 0, index = 0;
    if (!FindControl(name, kind, index) || kind != skin::kSwitch) return FALSE;
    auto& sw = static_cast<CSkinSwitch&>(*Control(kind, index));
    // A disabled switch accepts a change only after SetSwitchSettableWhenDisabled. Otherwise the
    // call returns FALSE and nothing changes.
    if (!sw.IsEnabled() && !sw.IsSettableWhenDisabled()) return FALSE;
    sw.SetOn(bOn != FALSE);
    DrawControlOnWindow(kind, index, skin::kNormal);
    // Switching on a radio member turns off the other radio members of its group. Switching off
    // leaves the others alone.
    if (bOn && sw.IsRadioMember()) {
        for (int i = 0; i < Count(skin::kSwitch); ++i) {
            auto& other = static_cast<CSkinSwitch&>(*Control(skin::kSwitch, i));
            if (&other == &sw || !other.IsRadioMember() || other.Group() != sw.Group()) continue;
            other.SetOn(false);
            DrawControlOnWindow(skin::kSwitch, i, skin::kNormal);
        }
    }
    return TRUE;
}

BOOL CSkin::GetSwitch(WStringView name) const {
    CSkinControl* control = Find(name);
    if (control == nullptr || control->Kind() != skin::kSwitch) return FALSE;
    return static_cast<CSkinSwitch*>(control)->IsOn() ? TRUE : FALSE;
}

BOOL CSkin::SetSwitchLatched(WStringView name) {
    CSkinControl* control = Find(name);
    if (control == nullptr || control->Kind() != skin::kSwitch) return FALSE;
    static_cast<CSkinSwitch*>(control)->SetLatched(true);
    return TRUE;
}

BOOL CSkin::SetSwitchSettableWhenDisabled(WStringView name, BOOL bFlag) {
    CSkinControl* control = Find(name);
    if (control == nullptr || control->Kind() != skin::kSwitch) return FALSE;
    static_cast<CSkinSwitch*>(control)->SetSettableWhenDisabled(bFlag != FALSE);
    return TRUE;
}

BOOL CSkin::SetSwitchGroup(int group, WStringView name) {
    CSkinControl* control = Find(name);
    if (control == nullptr || control->Kind() != skin::kSwitch) return FALSE;
    static_cast<CSkinSwitch*>(control)->SetGroup(group);
    return TRUE;
}

int CSkin::GetSliderMax(WStringView name) const {
    CSkinControl* control = Find(name);
    // 0 stands both for an unknown name and for a real maximum of 0.
    if (control == nullptr || control->Kind() != skin::kSlider) return 0;
    return static_cast<CSkinSlider*>(control)->GetMax();
}

int CSkin::GetSliderPos(WStringView name) const {
    CSkinControl* control = Find(name);
    if (control == nullptr || control->Kind() != skin::kSlider) return 0;
    return static_cast<CSkinSlider*>(control)->GetPos();
}

void CSkin::MoveSlider(CSkinSlider& slider, int pos, bool notify, CDC* pWindowDC) {
    // An unchanged position neither redraws nor notifies.
    if (pos == slider.GetPos()) return;
    slider.SetPos(pos);
    if (composed_.HasObject()) {
        // A given DC is used as is. Without one, the window's client DC is used. Without a window,
        // only the composed image changes.
        if (pWindowDC != nullptr || window_ == nullptr) {
            RedrawSlider(slider, pWindowDC);
        } else {
            CClientDC dc(window_->Surface());
            RedrawSlider(slider, &dc);
        }
    }
    // Only a requested position on the track is reported.
    if (notify && pos >= 0 && pos <= slider.GetMax()) Notify(SKIN_EVENT_CLICK, slider.Name());
}

void CSkin::SetSliderPos(WStringView name, int pos, BOOL bNotify) {
    CSkinControl* control = Find(name);
    if (control == nullptr || control->Kind() != skin::kSlider) return;
    MoveSlider(static_cast<CSkinSlider&>(*control), pos, bNotify != FALSE, nullptr);
}

void CSkin::SetSliderPosFromPoint(WStringView name, int x, int y, BOOL bNotify) {
    CSkinControl* control = Find(name);
    if (control == nullptr || control->Kind() != skin::kSlider) return;
    auto& slider = static_cast<CSkinSlider&>(*control);
    int pos = 0;
    if (slider.PosFromPoint(x, y, pos)) MoveSlider(slider, pos, bNotify != FALSE, nullptr);
}

BOOL CSkin::GetDisplayArea(WStringView name, RECT* pWindowRect, RECT* pSourceRect, CDIB** ppBitmap,
                           CPalette** ppPalette) {
    CSkinControl* control = Find(name);
    if (control == nullptr || control->Kind() != skin::kDisplay) return FALSE;
    // Each out-pointer is optional. The bitmap comes back null when the display's index is
    // invalid. The palette pointer belongs to this skin and outlives no Free of it.
    const auto& display = static_cast<CSkinDisplay&>(*control);
    if (pWindowRect != nullptr) *pWindowRect = display.WindowRect();
    if (pSourceRect != nullptr) *pSourceRect = display.NormalPicture().source;
    if (ppBitmap != nullptr) *ppBitmap = Bitmap(display.NormalPicture().bitmap);
    if (ppPalette != nullptr) *ppPalette = &palette_;
    return TRUE;
}

BOOL CSkin::RemoveControl(WStringView name) {
    int kind = 0, index = 0;
    if (!FindControl(name, kind, index)) return FALSE;
    auto& row = controls_[static_cast<std::size_t>(kind)];
    const int id = row[static_cast<std::size_t>(index)]->Id();
    row.erase(row.begin() + index);
    --controlNums_;
    // Deleting composed_ makes the next Paint recompose without the removed control.
    composed_.DeleteObject();
    if (toolTip_ != nullptr) toolTip_->DelTool(static_cast<UINT>(id));
    idPool_.push_front(id);
    // Later controls of the kind moved down one slot.
    if (hotKind_ == kind) {
        if (hotIndex_ == index) {
            hot_ = false;
            hotKind_ = -1;
        } else if (hotIndex_ > index) {
            --hotIndex_;
        }
    }
    if (kind == skin::kSlider && dragging_) {
        if (dragIndex_ == index)
            dragging_ = false;
        else if (dragIndex_ > index)
            --dragIndex_;
    }
    // Handlers that saved generation_ see the removal and skip notifications about stale controls.
    ++generation_;
    return TRUE;
}
