// The part common to the four kinds of skin controls: the owner window, the
// enabled flag, the window rectangle, the tool id, the kind and the name;
// and the reading of picture keys with their fallbacks.
#pragma once
#include <functional>
#include <string>

#include "platform/base/Text.h"
#include "ui/skin/SkinTypes.h"

class CSkinWindow;
class CSkinToolTip;

class CSkinControl {
public:
    // Tells whether a bitmap index names a bitmap the skin holds.
    using BitmapCheck = std::function<bool(int)>;

    explicit CSkinControl(int kind) : kind_(kind) {}
    virtual ~CSkinControl() = default;
    CSkinControl(const CSkinControl&) = delete;
    CSkinControl& operator=(const CSkinControl&) = delete;

    // Reads the control's keys from section of the description file and adds
    // its tool to pToolTip (when given). FALSE when the control has no usable
    // picture to take its size from: the engine then refuses it.
    virtual BOOL Load(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section,
                      CSkinToolTip* pToolTip, const BitmapCheck& validBitmap) = 0;
    // Always copies the window rectangle out; for the states the kind serves,
    // gives the picture to draw. FALSE: nothing to draw (a Switch declines).
    virtual BOOL GetPicture(int state, UINT flags, int& bitmap, CRect& source, CRect& window) = 0;

    int Kind() const { return kind_; }
    int Id() const { return id_; }
    const WString& Name() const { return name_; }
    const CRect& WindowRect() const { return rect_; }
    bool IsEnabled() const { return enabled_ != 0; }
    void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    CSkinWindow* Owner() const { return owner_; }

    // A control this much wider or taller than this is refused.
    static constexpr int kMaxExtent = 8192;

protected:
    // Text of key (up to 255 characters), "" when missing.
    static WString ReadText(const std::string& iniPath, WStringView section, WStringView key,
                            std::size_t chars = 256);
    // A picture key: missing or empty gives the fallback; otherwise its
    // numbers over the fallback's (fields the text lacks keep the fallback's).
    // An index the skin does not hold counts as missing.
    static skin::Picture ReadPicture(const std::string& iniPath, WStringView section, WStringView key,
                                     const skin::Picture* fallback, const BitmapCheck& validBitmap);
    // Owner, id, ControlName and the left and top of WindowRect.
    void ReadCommon(CSkinWindow* pOwner, int id, const std::string& iniPath, WStringView section);
    // Right and bottom from the reference picture; FALSE for no usable size.
    BOOL SizeFrom(const skin::Picture& reference);
    void AddTool(CSkinToolTip* pToolTip, const std::string& iniPath, WStringView section);

    CSkinWindow* owner_ = nullptr;
    BYTE enabled_ = 1;
    CRect rect_;
    int id_ = 0;
    int kind_;
    WString name_;
};
