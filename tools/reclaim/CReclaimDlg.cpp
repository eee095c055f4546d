/*
 * The constructor builds the reclaim dialog's controls, and exec fills in texts and starting
 * values each time it runs. The three public members carry data between caller and dialog:
 * ShowValues writes them into the controls, while OnBrowse and accept read the controls back.
 * Translation and folder picking are replaceable functions, so the dialog works without a
 * translator or a real file dialog.
 */
#include "tools/reclaim/CReclaimDlg.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ini/Profile.h"
#include "platform/win/Messages.h"

namespace {

// Both directions convert UTF-16 text with no encoding step.
QString Q(WStringView text) { return QString::fromStdU16String(std::u16string(text)); }
WString W16(const QString& text) { return text.toStdU16String(); }

}  // namespace

CReclaimDlg::CReclaimDlg(std::string dllIni, WString collectDir, Translate translate, QWidget* parent)
    : QDialog(parent), dllIni_(std::move(dllIni)), collectDir_(std::move(collectDir)), translate_(std::move(translate)) {
    // Every control gets the dialog or the group as its Qt parent, so the dialog's tree deletes
    // them.
    group_ = new QGroupBox(this);
    wav_ = new QRadioButton(".wav", group_);
    mp3_ = new QRadioButton(".mp3", group_);
    auto* types = new QHBoxLayout(group_);
    types->addWidget(wav_);
    types->addWidget(mp3_);
    destLabel_ = new QLabel(this);
    destDir_ = new QLineEdit(this);
    auto* browse = new QPushButton("...", this);
    classLabel_ = new QLabel(this);
    className_ = new QLineEdit(this);
    ok_ = new QPushButton(this);
    ok_->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(destLabel_, 0, 0);
    grid->addWidget(destDir_, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(classLabel_, 1, 0);
    grid->addWidget(className_, 1, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group_);
    layout->addLayout(grid);
    layout->addWidget(ok_, 0, Qt::AlignRight);

    // The default picker returns an empty string on cancel, because getExistingDirectory does.
    browse_ = [](QWidget* owner, const WString& start) {
        return W16(QFileDialog::getExistingDirectory(owner, QString(), Q(start)));
    };
    // With this as the context object, both connections end with the dialog.
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
}

// With no translator, the key itself is shown.
WString CReclaimDlg::Tr(WStringView key) const { return translate_ ? translate_(key) : WString(key); }

void CReclaimDlg::OnInitDialog() {
    setWindowTitle(Q(Tr(u"File reclaim")));
    destLabel_->setText(Q(Tr(u"Destination Directory:")));
    group_->setTitle(Q(Tr(u"File type")));
    ok_->setText(Q(Tr(u"Reclaim")));
    classLabel_->setText(Q(Tr(u"Class name:")));
    m_strClassName = Tr(u"ClassName");
    m_strDestDir = collectDir_;
    // Any positive ReclaimMediaType selects .mp3 (1). Zero, a negative value or a missing key
    // selects .wav (0).
    m_nFileType = ini::ReadInt(dllIni_, u"Setting", u"ReclaimMediaType", 0) > 0 ? 1 : 0;
    ShowValues();
}

void CReclaimDlg::ShowValues() {
    (m_nFileType == 1 ? mp3_ : wav_)->setChecked(true);
    destDir_->setText(Q(m_strDestDir));
    className_->setText(Q(m_strClassName));
}

void CReclaimDlg::OnBrowse() {
    WString chosen = browse_ ? browse_(this, W16(destDir_->text())) : WString();
    if (chosen.empty()) return;  // cancelled: the folder stays
    // The edit and the radios are read before ShowValues rewrites them, so changes made before
    // browsing are kept.
    m_strClassName = W16(className_->text());
    m_nFileType = mp3_->isChecked() ? 1 : 0;
    m_strDestDir = chosen;
    ShowValues();
}

void CReclaimDlg::accept() {
    WString name = W16(className_->text());
    // The length is counted in UTF-16 units. Exactly 100 is accepted and 101 keeps the dialog
    // open.
    if (name.size() > kMaxClassName) {
        win::MessageBox(0, Tr(u"Please enter no more than 100 characters."), Tr(u"File reclaim"),
                        win::MB_OK | win::MB_ICONWARNING);
        className_->setFocus();
        return;  // stays open
    }
    // The members change only after the check passes, so a refused accept leaves the earlier
    // values intact.
    m_strClassName = name;
    m_strDestDir = W16(destDir_->text());
    m_nFileType = mp3_->isChecked() ? 1 : 0;
    QDialog::accept();
}

int CReclaimDlg::exec() {
    // Each run starts again from the settings file and collectDir_, replacing values left from an
    // earlier run.
    OnInitDialog();
    return QDialog::exec();
}
