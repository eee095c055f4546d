// The small modeless "Notice" window that asks the teacher to wait while the
// station is busy. The caller sets the (translated) title and text and shows
// it; it has no buttons. Centred on its parent when shown.
#pragma once
#include <QDialog>

#include "station/services/INoticeDialog.h"

class QLabel;

class CNoticeDlg final : public QDialog, public INoticeDialog {
public:
    static constexpr int kTextId = 1115;

    explicit CNoticeDlg(QWidget* parent = nullptr);

    void SetTitle(WStringView title) override;
    void SetText(WStringView text) override;
    void Show() override;
    void Hide() override;

    QString Text() const;

private:
    QLabel* text_ = nullptr;
};
