/*
 * Implements the Color setup page. It copies the twelve picker colours, the seperator region, and
 * the two state colours and fonts from the scheme it was given into working_, then shows them in
 * the pickers and the two font buttons. The font buttons, Load Default and LoadSkin change only
 * working_. OnOK takes the pickers' colours into working_ and sets m_bChanged when any of them
 * differ. Save copies working_ back into the given scheme and saves it only when m_bChanged is
 * set. kPickers ties each picker's control id to a colour member and a key, and the picker loops
 * index through it.
 */
#include "tools/setup/CColorSet.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/setup/Tr.h"
#include "ui/widgets/ColorPicker.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/LogFont.h"

namespace {

// Order matters: the constructor puts entries 0 to 7 in four background/text rows of the main
// group (index r*2+c) and entries 8 to 11 in the waveform group's rows, so reordering moves
// colours between controls.
const CColorSet::PickerInfo kPickers[CColorSet::kPickerCount] = {
    {1172, &CSkinColors::TextWindowBK, u"TextWindowBK"},
    {1159, &CSkinColors::TextWindow, u"TextWindow"},
    {1176, &CSkinColors::ChatLogsWindowBK, u"ChatLogsWindowBK"},
    {1162, &CSkinColors::ChatLogsWindow, u"ChatLogsWindow"},
    {1177, &CSkinColors::ExamWindowBK, u"ExamWindowBK"},
    {1160, &CSkinColors::ExamWindow, u"ExamWindow"},
    {1175, &CSkinColors::ChatWindowBK, u"ChatWindowBK"},
    {1161, &CSkinColors::ChatWindow, u"ChatWindow"},
    {1163, &CSkinColors::Waveform, u"Waveform"},
    {1169, &CSkinColors::BookMarkSeperator, u"BookMarkSeperator"},
    {1168, &CSkinColors::BookMarkNumber, u"BookMarkNumber"},
    {1164, &CSkinColors::Caret, u"Caret"},
};

// Qt's font dialog with a colour picker beside it.
std::optional<CColorSet::FontChoice> RunFontDialog(const LOGFONT& font, COLORREF colour, QWidget* owner) {
    // Builds a modal dialog on the stack from two parts: an embedded QFontDialog with no buttons
    // of its own, turned into a plain child widget, and a picker holding the given colour. The
    // shared OK/Cancel box ends exec, and the font and colour are read before the dialog and its
    // children go out of scope.
    QDialog dialog(owner);
    auto* layout = new QHBoxLayout(&dialog);
    auto* fonts = new QFontDialog(FontFromLogFont(font), &dialog);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    layout->addWidget(fonts);
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(Tr(u"Color")));
    auto* picker = new CColorPicker(&dialog);
    picker->SetColor(colour);
    side->addWidget(picker);
    side->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    side->addWidget(buttons);
    layout->addLayout(side);
    // Cancel or closing gives no choice, so the caller keeps its current font and colour.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return CColorSet::FontChoice{LogFontFromFont(fonts->currentFont()), picker->GetColor()};
}

// A function-local static holds the chooser, so it is built on first use and SetFontChooser's
// replacement serves every later ChooseFont.
CColorSet::FontChooser& Chooser() {
    static CColorSet::FontChooser chooser = RunFontDialog;
    return chooser;
}

}  // namespace

const CColorSet::PickerInfo& CColorSet::Picker(int i) { return kPickers[i]; }

// An empty function restores the real dialog, so ChooseFont always has something to call.
void CColorSet::SetFontChooser(FontChooser chooser) { Chooser() = chooser ? std::move(chooser) : RunFontDialog; }

// Edits go only into working_ until Save, so Cancel leaves scheme_ as it was.
CColorSet::CColorSet(CSkinColors& scheme, QWidget* parent) : CSetupPage(parent), scheme_(scheme) {
    working_.SetIniPath(scheme_.IniPath());
    for (int i = 0; i < kPickerCount; ++i) working_.*kPickers[i].colour = scheme_.*kPickers[i].colour;
    working_.MarkSeperatorRgn = scheme_.MarkSeperatorRgn;
    working_.StateNormal = scheme_.StateNormal;
    working_.StateEmphasis = scheme_.StateEmphasis;
    working_.FontStateNormal = scheme_.FontStateNormal;
    working_.FontStateEmphasis = scheme_.FontStateEmphasis;

    auto* layout = new QVBoxLayout(this);
    auto* main = new QGroupBox(Tr(u"Main window"));
    auto* grid = new QGridLayout(main);
    grid->addWidget(new QLabel(Tr(u"BackGroud")), 0, 1);
    grid->addWidget(new QLabel(Tr(u"Text")), 0, 2);
    const char16_t* rows[] = {u"Text window:", u"Chat logs:", u"Exam window:", u"Chat window:"};
    // Row r holds picker r*2 (background) and r*2+1 (text). For r = 2 and c = 1 this gives index
    // 5, ExamWindow, beside the "Exam window:" label.
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(new QLabel(Tr(rows[r])), r + 1, 0);
        for (int c = 0; c < 2; ++c) {
            const int i = r * 2 + c;
            pickers_[i] = new CColorPicker(this, kPickers[i].id);
            grid->addWidget(pickers_[i], r + 1, c + 1);
        }
    }
    layout->addWidget(main);
    auto* wave = new QGroupBox(Tr(u"Waveform window"));
    auto* wg = new QGridLayout(wave);
    const char16_t* waveRows[] = {u"Waveform", u"Bookmark seperator:", u"Bookmark number:", u"Position line:"};
    for (int r = 0; r < 4; ++r) {
        wg->addWidget(new QLabel(Tr(waveRows[r])), r, 0);
        pickers_[8 + r] = new CColorPicker(this, kPickers[8 + r].id);
        wg->addWidget(pickers_[8 + r], r, 1);
    }
    layout->addWidget(wave);
    auto* state = new QGroupBox(Tr(u"State window"));
    auto* sg = new QGridLayout(state);
    sg->addWidget(new QLabel(Tr(u"Normal font:")), 0, 0);
    normal_ = new CImageButton(this);
    normal_->setText(Tr(u"Normal Font"));
    normal_->SetStyleFlag(FALSE);
    sg->addWidget(normal_, 0, 1);
    sg->addWidget(new QLabel(Tr(u"Emphasis font:")), 1, 0);
    emphasis_ = new CImageButton(this);
    emphasis_->setText(Tr(u"Emphasis Font"));
    emphasis_->SetStyleFlag(FALSE);
    sg->addWidget(emphasis_, 1, 1);
    layout->addWidget(state);
    auto* defaults = new QPushButton(Tr(u"Load Default"));
    layout->addWidget(defaults);
    layout->addStretch(1);
    connect(normal_, &QAbstractButton::clicked, this, [this] { OnNormalFont(); });
    connect(emphasis_, &QAbstractButton::clicked, this, [this] { OnEmphasisFont(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnLoadDefault(); });
}

QString CColorSet::Caption() const { return Tr(u"Color"); }

// The colour is set for the hover, normal and focus foreground slots, so the text keeps it in
// every button state, and the button shows the font itself as a sample.
void CColorSet::StyleFontButton(CImageButton* button, COLORREF colour, const LOGFONT& font) {
    for (BYTE slot : {CImageButton::kFgHover, CImageButton::kFgNormal, CImageButton::kFgFocus}) {
        button->SetColor(slot, colour);
    }
    button->setFont(FontFromLogFont(font));
}

void CColorSet::SetControls() {
    for (int i = 0; i < kPickerCount; ++i) pickers_[i]->SetColor(working_.*kPickers[i].colour);
    StyleFontButton(normal_, working_.StateNormal, working_.FontStateNormal);
    StyleFontButton(emphasis_, working_.StateEmphasis, working_.FontStateEmphasis);
}

// The controls take the working values and the flag is cleared, so just opening the page never
// causes a save.
void CColorSet::OnInitDialog() {
    SetControls();
    m_bChanged = 0;
    normal_->update();
    emphasis_->update();
}

// m_bChanged is left as it was here.
void CColorSet::LoadSkin(WStringView skinName) {
    working_.Load(skinName);
    SetControls();
}

// Defaults count as a change, so Save writes them even when nothing else is touched.
void CColorSet::OnLoadDefault() {
    working_.SetDefaults();
    SetControls();
    m_bChanged = 1;
}

// Both font buttons share this method: the member pointers select the colour/font pair, and an
// accepted choice replaces both members in working_.
void CColorSet::ChooseFont(COLORREF CSkinColors::*colour, LOGFONT CSkinColors::*font) {
    const auto choice = Chooser()(working_.*font, working_.*colour, this);
    if (!choice) return;
    working_.*colour = choice->colour;
    working_.*font = choice->font;
    // Only the button is restyled: colours picked meanwhile stay in the pickers.
    StyleFontButton(colour == &CSkinColors::StateNormal ? normal_ : emphasis_, working_.*colour, working_.*font);
    m_bChanged = 1;
}

void CColorSet::OnNormalFont() { ChooseFont(&CSkinColors::StateNormal, &CSkinColors::FontStateNormal); }
void CColorSet::OnEmphasisFont() { ChooseFont(&CSkinColors::StateEmphasis, &CSkinColors::FontStateEmphasis); }

// Picker colours reach working_ only here. When every picker equals its working value this step
// leaves the flag alone, though a font choice or Load Default may already have set it.
void CColorSet::OnOK() {
    bool same = true;
    for (int i = 0; i < kPickerCount; ++i) {
        if (pickers_[i]->GetColor() != working_.*kPickers[i].colour) same = false;
    }
    if (!same) {
        for (int i = 0; i < kPickerCount; ++i) working_.*kPickers[i].colour = pickers_[i]->GetColor();
        m_bChanged = 1;
    }
}

// With the flag at 0, neither scheme_ nor its ini file is touched.
void CColorSet::Save() {
    if (m_bChanged == 0) return;
    // The working scheme becomes the station's scheme and is saved into its skin.
    for (int i = 0; i < kPickerCount; ++i) scheme_.*kPickers[i].colour = working_.*kPickers[i].colour;
    scheme_.MarkSeperatorRgn = working_.MarkSeperatorRgn;
    scheme_.StateNormal = working_.StateNormal;
    scheme_.StateEmphasis = working_.StateEmphasis;
    scheme_.FontStateNormal = working_.FontStateNormal;
    scheme_.FontStateEmphasis = working_.FontStateEmphasis;
    // The ini path is copied last, so scheme_.Save writes to wherever working_ points.
    scheme_.SetIniPath(working_.IniPath());
    scheme_.Save();
}
