/*
 * Builds the buttonless fixed-size notice window. A single label shows "Please wait......" until
 * SetText replaces it, and Show centres the window before showing it.
 */
#include "tools/dialogs/CNoticeDlg.h"

#include <QLabel>

#include "platform/widgets/QtText.h"
#include "tools/dialogs/DialogPlacement.h"

CNoticeDlg::CNoticeDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Notice"));
    setFixedSize(405, 85);
    text_ = new QLabel(QStringLiteral("Please wait......  "), this);
    text_->setObjectName(QString::number(kTextId));
    text_->setGeometry(39, 28, 330, 18);
}

void CNoticeDlg::SetTitle(WStringView title) { setWindowTitle(ToQString(title)); }

void CNoticeDlg::SetText(WStringView text) { text_->setText(ToQString(text)); }

void CNoticeDlg::Show() {
    // Centres first so the window appears at its final place.
    CentreOnParent(*this);
    show();
}

void CNoticeDlg::Hide() { hide(); }

QString CNoticeDlg::Text() const { return text_->text(); }
