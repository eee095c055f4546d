/*
 * Builds the skin page: a combo box of the subfolders in the program's "skins" folder, a scaled
 * preview of the chosen skin's normal.bmp, and an Apply button. Changing the selection redraws the
 * preview. Apply records the skin and pushes its colours to the colour page at once. Save hands
 * the recorded skin to the colour table or the station only when the sheet is confirmed, and does
 * nothing if Apply was never pressed.
 */
#include "tools/setup/CSkinPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <dirent.h>

#include "platform/base/Module.h"
#include "platform/base/PathNoCase.h"
#include "tools/setup/CColorSet.h"
#include "tools/setup/Tr.h"
#include "ui/bitmap/DIB.h"
#include "ui/colors/SkinColors.h"

CSkinPage::CSkinPage(const SetupContext& context, CColorSet* colourPage, QWidget* parent)
    : CSetupPage(parent), context_(context), colourPage_(colourPage), combo_(new QComboBox) {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Tr(u"Choose skin:")));
    row->addWidget(combo_, 1);
    auto* apply = new QPushButton(Tr(u"Apply"));
    row->addWidget(apply);
    layout->addLayout(row);
    layout->addWidget(new QLabel(Tr(u"Preview")));
    layout->addStretch(1);
    // kPreview.right() and bottom() are the last pixels inside the box, 439 and 359, so the page
    // asks for at least 459 x 379.
    setMinimumSize(kPreview.right() + 20, kPreview.bottom() + 20);
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] { DrawPreview(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
}

QString CSkinPage::Caption() const { return Tr(u"Skin"); }

void CSkinPage::OnInitDialog() {
    FillSkinList();
    DrawPreview();
}

void CSkinPage::FillSkinList() {
    // The combo's signals stay blocked for the whole refill, including the final setCurrentIndex,
    // so no preview is drawn per item; OnInitDialog draws once afterwards.
    QSignalBlocker block(combo_);
    combo_->clear();
    const std::string skins = pathcase::Resolve(ProgramFolder() + "skins");
    if (DIR* dir = opendir(skins.c_str())) {
        // In the order the folder lists them.
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // Only subfolders are offered; plain files in "skins" are skipped.
            if (!pathcase::IsFolder(skins + "/" + name)) continue;
            combo_->addItem(QString::fromStdString(name));
        }
        closedir(dir);
    }
    if (combo_->count() > 0) combo_->setCurrentIndex(0);
}

void CSkinPage::DrawPreview() {
    const QString name = combo_->currentText().left(100);
    if (name.isEmpty()) return;
    CDIB dib;
    const std::string path = ProgramFolder() + "skins/" + name.toStdString() + "/normal.bmp";
    if (dib.Load(path)) {
        preview_ = dib.ToImage();
        update();
    }
}

void CSkinPage::OnApply() {
    const QString name = combo_->currentText();
    if (name.isEmpty()) return;
    // The choice is kept until Save; the sheet's Cancel never reaches Save, so it is dropped.
    applied_ = FromQString(name);
    if (colourPage_ != nullptr) colourPage_->LoadSkin(*applied_);
}

void CSkinPage::Save() {
    if (!applied_) return;
    // Without a colour page, the global skin colours are loaded here instead.
    if (colourPage_ == nullptr) g_SkinColors.Load(*applied_);
    if (context_.applySkin) context_.applySkin(*applied_);
}

void CSkinPage::paintEvent(QPaintEvent* event) {
    CSetupPage::paintEvent(event);
    if (preview_.isNull()) return;
    QPainter p(this);
    // This target-rectangle overload scales the picture to fill the 400 x 280 box.
    p.drawImage(kPreview, preview_);
}
