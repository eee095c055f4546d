// The status panel of the main window: a child window lying on the skin's
// Display control "WorkStateLed" that shows fourteen short text fields over
// the skin's own picture of that area (what plays, what the station does
// with a small level meter, the running exercise's steps, the exam state).
// Field rectangles come from [WorkStateLed] of skin.ini; fonts and colours
// from the colour scheme.
#pragma once
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Text.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/RetainedSurface.h"
#include "ui/bitmap/DIB.h"

class CSkin;
class QWidget;
namespace win { class MessageTarget; }

// What a skin tells about one of its Display controls.
struct DisplayArea {
    CRect window;               // the control's rectangle in the main window
    CRect source;               // its NormalBmp rectangle in its bitmap
    CDIB* bitmap = nullptr;     // the bitmap holding that picture (not owned)
    CPalette* palette = nullptr;
};
// Fills the area of the Display "WorkStateLed"; FALSE when the skin has none.
using DisplayAreaSource = std::function<BOOL(DisplayArea&)>;

class CWorkStateLed {
public:
    static constexpr int kFieldCount = 14;
    static constexpr int kMaxFieldText = 49;

    struct Field {
        int index = 0;
        CRect rect;       // in panel coordinates
        WString text;     // at most kMaxFieldText characters
        BYTE emphasis = 0;
    };

    CWorkStateLed();
    virtual ~CWorkStateLed();
    CWorkStateLed(const CWorkStateLed&) = delete;
    CWorkStateLed& operator=(const CWorkStateLed&) = delete;

    // Creates the panel on the skin's Display "WorkStateLed" as a child of
    // pParent. The overload with a source is the same without the engine.
    virtual BOOL Create(int role, QWidget* pParent, win::MessageTarget* pOwner, int classroomNumber, CSkin* pSkin);
    BOOL Create(int role, QWidget* pParent, win::MessageTarget* pOwner, int classroomNumber,
                DisplayAreaSource source);
    // After a skin change: takes the area anew, rebuilds the background and
    // moves the window onto it.
    virtual void UpdateFromSkin();
    virtual void SetFieldRect(int index, WStringView key, WStringView iniPath);
    virtual void LoadLayout(WStringView iniPath);
    virtual void DrawFields();
    virtual void SetFieldText(int index, WStringView text, BOOL bEmphasis);
    virtual void SetFieldTextEx(int index, BOOL bMeter, WStringView text, int level, COLORREF colour);
    virtual void CreateFonts();

    // Setters of the fourteen fields.
    void SetInfoTitle(WStringView text);
    void SetInfoSentence(int current, int total);
    void SetInfoTime(float positionMs, float lengthMs);
    void SetInfoFileName(WStringView text);
    void SetOperateTitle(WStringView text);
    void SetCurOperate(BOOL bMeter, WStringView text, int level);
    // list may be null: fields 6 to 9 are then emptied.
    void SetOperateList(const std::vector<WString>* list, int current);
    void SetExamTitle(WStringView text);
    void SetExamState(WStringView text);
    void SetExamNo(int number, int count);
    void SetExamTime(int seconds);

    // State for the owner and tests.
    bool HasWindow() const { return !window_.isNull(); }
    QWidget* Window() const;
    // The panel's retained picture (null before Create).
    const QImage* Picture() const;
    const Field* FindField(int index) const;
    const std::vector<Field>& Fields() const { return fields_; }
    int Role() const { return role_; }
    int ClassroomNumber() const { return classroomNumber_; }
    win::MessageTarget* Owner() const { return owner_; }

    // The keys of [WorkStateLed] in field order.
    static const char16_t* const kFieldKeys[kFieldCount];

protected:
    // WM_PAINT of the panel window.
    virtual void OnPaint(CDC& dc);

private:
    Field* FindFieldMutable(int index);
    BOOL TakeArea();
    void BuildBackground();
    void DrawOverBackground(CDC& dc, const Field& field, const std::function<void(CDC&, int, int)>& paint);
    void DrawField(CDC& dc, const Field& field);
    void DrawMeterField(CDC& dc, const Field& field, int level, COLORREF colour);

    QWidget* parent_ = nullptr;
    win::MessageTarget* owner_ = nullptr;
    int classroomNumber_ = 0;
    DisplayAreaSource source_;
    int role_ = 0;

    CBitmap background_;
    CDIB* dib_ = nullptr;
    CPalette* palette_ = nullptr;
    CRect windowRect_;
    CRect sourceRect_;
    int width_ = 0;
    int height_ = 0;

    std::unique_ptr<CFont> normalFont_;
    std::unique_ptr<CFont> emphasisFont_;
    std::vector<Field> fields_;

    QPointer<SurfaceWidget> window_;
};
