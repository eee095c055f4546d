// The "Skin" page: the skin folders beside the program ("skins/"), a
// preview of the selected skin's "normal.bmp" (400 x 280 at 40, 80) and
// "Apply". Apply loads that skin's colours onto the colour page at once;
// the station itself takes the skin (scheme and main window) when the
// sheet is confirmed, so Cancel changes nothing.
#pragma once
#include <QComboBox>
#include <QImage>
#include <optional>

#include "tools/setup/CSetupPage.h"
#include "tools/setup/SetupContext.h"

class CColorSet;

class CSkinPage : public CSetupPage {
public:
    static constexpr QRect kPreview{40, 80, 400, 280};

    // colourPage: refreshed on Apply (may be null).
    CSkinPage(const SetupContext& context, CColorSet* colourPage, QWidget* parent = nullptr);

    QString Caption() const override;
    void OnInitDialog() override;
    void Save() override;

    void FillSkinList();
    void DrawPreview();
    void OnApply();
    QComboBox* Combo() const { return combo_; }
    // The preview picture loaded last (null when none).
    const QImage& Preview() const { return preview_; }
    const std::optional<WString>& AppliedSkin() const { return applied_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SetupContext context_;
    CColorSet* colourPage_;
    QComboBox* combo_;
    QImage preview_;
    std::optional<WString> applied_;
};
