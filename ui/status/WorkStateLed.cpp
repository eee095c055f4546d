/*
 * Draws a status panel of fourteen text fields over a copy of the skin's picture of one Display
 * area. Create stores the area source, takes the area, builds the background bitmap from the
 * skin's DIB and makes a child SurfaceWidget with a retained surface; LoadLayout reads the field
 * rectangles from an ini file. Each setter formats its value, stores it in its field and redraws
 * only that field straight into the surface, while OnPaint redraws background and every field.
 * UpdateFromSkin repeats the area steps with the stored source.
 */
#include "ui/status/WorkStateLed.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>

#include "platform/ini/Profile.h"
#include "ui/colors/SkinColors.h"

namespace {

constexpr char16_t kSection[] = u"WorkStateLed";
constexpr std::size_t kRectChars = 100;  // values of up to 99 characters
constexpr COLORREF kMeterGrey = RGB(200, 200, 200);
constexpr COLORREF kMeterBlue = RGB(0, 0, 255);
constexpr int kMeterBars = 10;
// Meter text starts right of the tenth bar, which stands at x = 40.
constexpr int kMeterTextLeft = 48;

// "%d %d %d %d" onto a zero rectangle: numbers missing stay 0.
CRect ParseRect(WStringView text) {
    // Values are clamped to half the int range so Width() and Height() can't overflow; "5 6 x 8"
    // gives (5, 6, 0, 0).
    long values[4] = {0, 0, 0, 0};
    const std::string s = ToUtf8(text);
    const char* p = s.c_str();
    for (long& v : values) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p) break;
        v = std::clamp<long>(n, INT_MIN / 2, INT_MAX / 2);
        p = end;
    }
    return CRect(values[0], values[1], values[2], values[3]);
}

WString Cut(WStringView text) {
    return WString(text.substr(0, std::min<std::size_t>(text.size(), CWorkStateLed::kMaxFieldText)));
}

// Whole seconds of a time in milliseconds: negatives are 0.
long long Seconds(float ms) {
    // Example: 125500 ms gives 125 s, which Clock shows as 00:02:05; the 1e12 cap keeps the cast
    // in range.
    const double s = std::floor(static_cast<double>(ms) / 1000.0);
    if (!(s > 0)) return 0;  // negatives and NaN
    return static_cast<long long>(std::min(s, 1e12));
}

WString Clock(long long seconds) {
    // %.2lld pads each part to at least two digits; hours don't wrap, so 100 hours show as
    // 100:00:00.
    return FormatW("%.2lld:%.2lld:%.2lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace

const char16_t* const CWorkStateLed::kFieldKeys[kFieldCount] = {
    u"InfoTitle",  u"InfoSentence", u"InfoTime", u"InfoFileName", u"OperateTitle", u"CurOperate", u"Operate1",
    u"Operate2",   u"Operate3",     u"Operate4", u"ExamTitle",    u"ExamState",    u"ExamNo",     u"ExamTime"};

CWorkStateLed::CWorkStateLed() = default;

CWorkStateLed::~CWorkStateLed() {
    normalFont_.reset();
    emphasisFont_.reset();
    if (window_) delete window_.data();
}

QWidget* CWorkStateLed::Window() const { return window_.data(); }

const QImage* CWorkStateLed::Picture() const { return window_ ? &window_->Surface().Image() : nullptr; }

BOOL CWorkStateLed::Create(int role, QWidget* pParent, win::MessageTarget* pOwner, int classroomNumber,
                           DisplayAreaSource source) {
    role_ = role;
    parent_ = pParent;
    owner_ = pOwner;
    classroomNumber_ = classroomNumber;
    source_ = std::move(source);
    // A second Create replaces the window; if the area can't be taken the panel is left without
    // one and the setters do nothing.
    if (window_) delete window_.data();
    if (!TakeArea()) return FALSE;

    SurfaceWidget* window = new SurfaceWidget(pParent);
    window_ = window;
    window->SetPaintHandler([this](CDC& dc) { OnPaint(dc); });
    window->setGeometry(windowRect_.left, windowRect_.top, windowRect_.Width(), windowRect_.Height());
    window->Surface().Resize(windowRect_.Width(), windowRect_.Height());
    BuildBackground();
    CreateFonts();
    window->show();
    return TRUE;
}

BOOL CWorkStateLed::TakeArea() {
    DisplayArea area;
    // Fails without a source or when the skin has no such Display; the previous rectangles and
    // bitmap are then kept.
    if (!source_ || !source_(area)) return FALSE;
    windowRect_ = area.window;
    sourceRect_ = area.source;
    dib_ = area.bitmap;
    palette_ = area.palette;
    // The background takes the size of the skin picture; an inverted source rectangle gives 0.
    width_ = std::max<int>(sourceRect_.Width(), 0);
    height_ = std::max<int>(sourceRect_.Height(), 0);
    return TRUE;
}

void CWorkStateLed::BuildBackground() {
    background_.DeleteObject();
    // With an empty size no bitmap is made and painting skips the background.
    if (width_ <= 0 || height_ <= 0) return;
    background_.CreateBitmap(width_, height_);
    if (dib_ != nullptr) {
        CDC mem(&background_.Image());
        // The source rectangle lands at (0, 0), so background coordinates are panel coordinates.
        dib_->DrawAt(&mem, 0, 0, palette_, sourceRect_, SRCCOPY);
    }
}

void CWorkStateLed::UpdateFromSkin() {
    // Does nothing before Create; it calls the source stored there, which must still be usable.
    if (!window_ || !TakeArea()) return;
    BuildBackground();
    window_->setGeometry(windowRect_.left, windowRect_.top, windowRect_.Width(), windowRect_.Height());
    window_->Surface().Resize(windowRect_.Width(), windowRect_.Height());
    DrawFields();
}

void CWorkStateLed::SetFieldRect(int index, WStringView key, WStringView iniPath) {
    const CRect rect = ParseRect(ini::ReadString(iniPath, kSection, key, u"0 0 0 0", kRectChars));
    // An existing field takes the new rectangle even when empty; a new field is added only with a
    // positive size, so a field empty at the first load never exists and its setter is a no-op.
    if (Field* field = FindFieldMutable(index)) {
        field->rect = rect;
        return;
    }
    if (rect.Width() > 0 && rect.Height() > 0) fields_.push_back(Field{index, rect, {}, 0});
}

void CWorkStateLed::LoadLayout(WStringView iniPath) {
    for (int i = 0; i < kFieldCount; ++i) SetFieldRect(i, kFieldKeys[i], iniPath);
}

void CWorkStateLed::CreateFonts() {
    normalFont_ = std::make_unique<CFont>();
    normalFont_->CreateFontIndirect(&g_SkinColors.FontStateNormal);
    emphasisFont_ = std::make_unique<CFont>();
    emphasisFont_->CreateFontIndirect(&g_SkinColors.FontStateEmphasis);
}

CWorkStateLed::Field* CWorkStateLed::FindFieldMutable(int index) {
    auto it = std::find_if(fields_.begin(), fields_.end(), [index](const Field& f) { return f.index == index; });
    return it == fields_.end() ? nullptr : &*it;
}

const CWorkStateLed::Field* CWorkStateLed::FindField(int index) const {
    auto it = std::find_if(fields_.begin(), fields_.end(), [index](const Field& f) { return f.index == index; });
    return it == fields_.end() ? nullptr : &*it;
}

void CWorkStateLed::OnPaint(CDC& dc) {
    CDC background(&background_.Image());
    if (background_.HasObject()) dc.BitBlt(0, 0, width_, height_, &background, 0, 0, SRCCOPY);
    for (const Field& field : fields_) DrawField(dc, field);
}

void CWorkStateLed::DrawFields() {
    if (!window_) return;
    // Draws at once into the retained surface instead of waiting for a paint event.
    CClientDC dc(window_->Surface());
    OnPaint(dc);
}

// A field is drawn on a scratch bitmap over a clean copy of the background,
// then copied to the window, so old text never shows through.
void CWorkStateLed::DrawOverBackground(CDC& dc, const Field& field, const std::function<void(CDC&, int, int)>& paint) {
    const int w = field.rect.Width(), h = field.rect.Height();
    if (w <= 0 || h <= 0) return;
    CBitmap scratch;
    // If the scratch bitmap can't be made the field is left as it was.
    if (!scratch.CreateBitmap(w, h)) return;
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    mem.SelectObject(&scratch);
    if (background_.HasObject()) {
        CDC background(&background_.Image());
        // Example: a field at (10, 20) of 100 by 16 copies background pixels (10, 20) to (110,
        // 36).
        mem.BitBlt(0, 0, w, h, &background, field.rect.left, field.rect.top, SRCCOPY);
    }
    paint(mem, w, h);
    dc.BitBlt(field.rect.left, field.rect.top, w, h, &mem, 0, 0, SRCCOPY);
}

void CWorkStateLed::DrawField(CDC& dc, const Field& field) {
    DrawOverBackground(dc, field, [&](CDC& mem, int w, int h) {
        CFont* font = field.emphasis ? emphasisFont_.get() : normalFont_.get();
        if (font) mem.SelectObject(font);
        mem.SetTextColor(field.emphasis ? g_SkinColors.StateEmphasis : g_SkinColors.StateNormal);
        mem.SetBkMode(TRANSPARENT);
        RECT r{0, 0, w, h};
        // DT_WORDBREAK wraps long text; what doesn't fit below is clipped by the scratch bitmap.
        mem.DrawText(field.text, &r, DT_LEFT | DT_TOP | DT_WORDBREAK);
    });
}

void CWorkStateLed::DrawMeterField(CDC& dc, const Field& field, int level, COLORREF colour) {
    DrawOverBackground(dc, field, [&](CDC& mem, int w, int h) {
        auto bars = [&](int count, COLORREF c) {
            CPen pen(PS_SOLID, 2, c);
            CPen* old = mem.SelectObject(&pen);
            for (int j = 0; j < count; ++j) {
                // Bar j+1 stands at x = 4(j+1) and is j+1 pixels high from the bottom, a rising
                // ramp from x = 4 to 40.
                mem.MoveTo(4 * (j + 1), h);
                mem.LineTo(4 * (j + 1), h - (j + 1));
            }
            mem.SelectObject(old);
        };
        bars(kMeterBars, kMeterGrey);
        // level is a percentage; ten bars at 100 and above, none below 10.
        bars(std::clamp(kMeterBars * level / 100, 0, kMeterBars), colour);
        if (emphasisFont_) mem.SelectObject(emphasisFont_.get());
        mem.SetTextColor(g_SkinColors.StateEmphasis);
        mem.SetBkMode(TRANSPARENT);
        RECT r{kMeterTextLeft, 0, w, h};
        mem.DrawText(field.text, &r, DT_LEFT | DT_TOP | DT_WORDBREAK);
    });
}

void CWorkStateLed::SetFieldText(int index, WStringView text, BOOL bEmphasis) {
    // Setters do nothing before Create and for fields without a rectangle.
    if (!window_) return;
    Field* field = FindFieldMutable(index);
    if (!field) return;
    field->text = Cut(text);
    field->emphasis = bEmphasis ? 1 : 0;
    CClientDC dc(window_->Surface());
    DrawField(dc, *field);
}

void CWorkStateLed::SetFieldTextEx(int index, BOOL bMeter, WStringView text, int level, COLORREF colour) {
    if (!window_) return;
    Field* field = FindFieldMutable(index);
    if (!field) return;
    field->text = Cut(text);
    CClientDC dc(window_->Surface());
    if (bMeter) {
        DrawMeterField(dc, *field, level, colour);
        return;
    }
    // Without the meter the field shows only its background.
    const int w = field->rect.Width(), h = field->rect.Height();
    if (w <= 0 || h <= 0) return;
    if (background_.HasObject()) {
        CDC background(&background_.Image());
        dc.BitBlt(field->rect.left, field->rect.top, w, h, &background, field->rect.left, field->rect.top, SRCCOPY);
    } else {
        // Without a background bitmap the field is cleared to black.
        dc.FillSolidRect(field->rect, RGB(0, 0, 0));
    }
}

void CWorkStateLed::SetInfoTitle(WStringView text) { SetFieldText(0, text, FALSE); }

void CWorkStateLed::SetInfoSentence(int current, int total) {
    // A negative value empties the field; otherwise 3 of 12 shows "3/12".
    SetFieldText(1, (current < 0 || total < 0) ? WString() : FormatW("%d/%d", current, total), FALSE);
}

void CWorkStateLed::SetInfoTime(float positionMs, float lengthMs) {
    SetFieldText(2, Clock(Seconds(positionMs)) + u"/" + Clock(Seconds(lengthMs)), FALSE);
}

void CWorkStateLed::SetInfoFileName(WStringView text) { SetFieldText(3, text, FALSE); }
void CWorkStateLed::SetOperateTitle(WStringView text) { SetFieldText(4, text, FALSE); }

void CWorkStateLed::SetCurOperate(BOOL bMeter, WStringView text, int level) {
    SetFieldTextEx(5, bMeter, text, level, kMeterBlue);
}

void CWorkStateLed::SetOperateList(const std::vector<WString>* list, int current) {
    if (list == nullptr) {
        for (int i = 6; i <= 9; ++i) SetFieldText(i, u"", FALSE);
        return;
    }
    const int n = static_cast<int>(list->size());
    // An empty list or a current past its end leaves the four fields untouched.
    if (n == 0 || current >= n) return;
    // Four entries from one before current, pulled back to end at the list's end: with 10 entries,
    // current 5 shows 4 to 7 and current 9 shows 6 to 9; only current is emphasised, and with
    // fewer than four entries the remaining fields keep their text.
    int first = std::max(current - 1, 0);
    if (first + 4 > n) first = std::max(n - 4, 0);
    for (int k = 0; k < 4 && first + k < n; ++k)
        SetFieldText(6 + k, (*list)[static_cast<std::size_t>(first + k)], first + k == current);
}

void CWorkStateLed::SetExamTitle(WStringView text) { SetFieldText(10, text, FALSE); }
void CWorkStateLed::SetExamState(WStringView text) { SetFieldText(11, text, TRUE); }

void CWorkStateLed::SetExamNo(int number, int count) {
    SetFieldText(12, (number < 0 || count < 0) ? WString() : FormatW("%d / %d", number, count), FALSE);
}

void CWorkStateLed::SetExamTime(int seconds) {
    // Negative seconds empty the field.
    SetFieldText(13, seconds < 0 ? WString() : Clock(seconds), FALSE);
}
