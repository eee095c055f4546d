/*
 * Edits the seven station folders kept under [Setting] of dll.ini, one row each with a label, an
 * edit and a "..." button, all described by the kRows table. read_ holds the values read at
 * construction, or the row's default when a key is missing, so Save writes only changed keys.
 * m_strDir is the working copy that the edits are filled from and read back into.
 */
#include "tools/setup/CPathSet.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/ini/Profile.h"
#include "tools/setup/Tr.h"

namespace {

// Defaults as the station core uses them at start-up.
const CPathSet::RowInfo kRows[CPathSet::kRowCount] = {
    {1237, 1242, u"TeacherOpenDir", u"c:\\Media", u"Default teacher open path:"},
    {1203, 1205, u"TeacherSaveDir", u"c:\\Media", u"Default teacher save path:"},
    {1185, 1189, u"StudentOpenDir", u"c:\\Media", u"Default student open path:"},
    {1186, 1190, u"StudentSaveDir", u"c:\\Media", u"Default student save path:"},
    {1187, 1191, u"CollectDir", u"c:\\temp\\voxloreCollect", u"Default file collect path:"},
    {1188, 1192, u"TempDir", u"c:\\temp\\voxlore", u"Temporary path:"},
    {1201, 1245, u"FTPDir", u"c:\\temp\\voxloreftp", u"Ftp save path:"},
};

// The browser lives in a function-local static so that SetBrowser can replace it for every page.
// The default returns nothing when the dialog is cancelled or yields an empty path.
CPathSet::Browser& TheBrowser() {
    static CPathSet::Browser browser = [](QWidget* owner) -> std::optional<QString> {
        const QString dir = QFileDialog::getExistingDirectory(owner, QString());
        if (dir.isEmpty()) return std::nullopt;
        return dir;
    };
    return browser;
}

}  // namespace

const CPathSet::RowInfo& CPathSet::Info(int row) { return kRows[row]; }

void CPathSet::SetBrowser(Browser browser) {
    // The first call copies the default browser before anything can replace it; passing an empty
    // Browser puts that default back.
    static const Browser original = TheBrowser();
    TheBrowser() = browser ? std::move(browser) : original;
}

CPathSet::CPathSet(const SetupContext& context, QWidget* parent) : CSetupPage(parent), context_(context) {
    for (int row = 0; row < kRowCount; ++row) {
        read_[row] = ini::ReadString(context_.dllIni, u"Setting", kRows[row].key, kRows[row].defaultValue, 260);
        m_strDir[row] = read_[row];
    }
    auto* grid = new QGridLayout(this);
    for (int row = 0; row < kRowCount; ++row) {
        grid->addWidget(new QLabel(Tr(kRows[row].label)), row, 0);
        edits_[row] = new QLineEdit;
        grid->addWidget(edits_[row], row, 1);
        auto* browse = new QPushButton("...");
        browse->setFixedWidth(30);
        connect(browse, &QPushButton::clicked, this, [this, row] { Browse(row); });
        grid->addWidget(browse, row, 2);
    }
    grid->setRowStretch(kRowCount, 1);
}

QString CPathSet::Caption() const { return Tr(u"Path"); }

void CPathSet::ToControls() {
    for (int row = 0; row < kRowCount; ++row) edits_[row]->setText(ToQString(m_strDir[row]));
}

void CPathSet::OnInitDialog() { ToControls(); }

void CPathSet::Browse(int row) {
    const auto chosen = TheBrowser()(this);
    // A cancelled or empty choice leaves the row's member and every edit as they were.
    if (!chosen || chosen->isEmpty()) return;
    m_strDir[row] = FromQString(*chosen);
    ToControls();
}

void CPathSet::OnOK() {
    // Typed text is taken as it stands, an empty edit included, and Save compares it with what was
    // read.
    for (int row = 0; row < kRowCount; ++row) m_strDir[row] = FromQString(edits_[row]->text());
}

void CPathSet::Save() {
    for (int row = 0; row < kRowCount; ++row) {
        setup::WriteIfChanged(context_.dllIni, u"Setting", kRows[row].key, read_[row], m_strDir[row]);
    }
}
