// The "Color" page: the skin colour scheme's twelve window and waveform
// colours in colour pickers, and the fonts and colours of the status
// panel's normal and emphasised text on two buttons. The page works on a
// copy of the global scheme: the font buttons and "Load Default" change the
// copy, OK puts the copy (with the pickers' colours) into the global scheme,
// and Cancel leaves the scheme as it was. The changed flag starts at 0 and
// tells the sheet's owner to save the scheme into the skin.
#pragma once
#include <QFont>
#include <array>
#include <functional>
#include <optional>

#include "tools/setup/CSetupPage.h"
#include "tools/setup/SetupContext.h"
#include "ui/colors/SkinColors.h"

class CColorPicker;
class CImageButton;

class CColorSet : public CSetupPage {
public:
    static constexpr int kPickerCount = 12;
    struct PickerInfo {
        int id;
        COLORREF CSkinColors::*colour;
        const char16_t* key;
    };
    static const PickerInfo& Picker(int i);

    // The font choice: the font dialog with a colour picker beside it; the
    // chosen font and colour, nothing when cancelled. Tests replace it.
    struct FontChoice {
        LOGFONT font;
        COLORREF colour;
    };
    using FontChooser = std::function<std::optional<FontChoice>(const LOGFONT& font, COLORREF colour, QWidget* owner)>;
    static void SetFontChooser(FontChooser chooser);

    // scheme: the global scheme the page edits (g_SkinColors in the program).
    explicit CColorSet(CSkinColors& scheme, QWidget* parent = nullptr);

    QString Caption() const override;
    void OnInitDialog() override;
    void OnOK() override;
    // Saves the scheme into the current skin when the page changed it.
    void Save() override;

    // Pickers and font buttons take the working scheme's values.
    void SetControls();
    // The working scheme starts anew from a skin (the skin page's Apply).
    void LoadSkin(WStringView skinName);
    void OnLoadDefault();
    void OnNormalFont();
    void OnEmphasisFont();

    int m_bChanged = 0;
    CColorPicker* PickerControl(int i) const { return pickers_[static_cast<std::size_t>(i)]; }
    CImageButton* NormalButton() const { return normal_; }
    CImageButton* EmphasisButton() const { return emphasis_; }
    const CSkinColors& Working() const { return working_; }

private:
    void ChooseFont(COLORREF CSkinColors::*colour, LOGFONT CSkinColors::*font);
    static void StyleFontButton(CImageButton* button, COLORREF colour, const LOGFONT& font);

    CSkinColors& scheme_;
    CSkinColors working_;
    std::array<CColorPicker*, kPickerCount> pickers_{};
    CImageButton* normal_ = nullptr;
    CImageButton* emphasis_ = nullptr;
};
