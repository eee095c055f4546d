// The tracer's settings page "Filter Tracer": behaviour switches that act at
// once, the five file outputs applied together, the seeking tools, single
// step and the registry tools (add a filter, read and set a merit).
#pragma once
#include <QCheckBox>
#include <QLineEdit>

#include "filters/Brindlow/IBrindlow.h"
#include "platform/video/qt/PropertyFrame.h"

class CBrindlowPage final : public video::PropertyPage {
    Q_OBJECT
public:
    explicit CBrindlowPage(QWidget* parent = nullptr);
    QString Title() const override { return QStringLiteral("Filter Tracer"); }
    HRESULT Connect(IUnknown* object) override;
    void Disconnect() override;
    void Activate() override;
    HRESULT Apply() override;

private:
    struct FileRow {
        QCheckBox* box;
        QLineEdit* path;
    };
    QCheckBox* Switch(const char* name, const QString& text, HRESULT (IBrindlowSettings::*set)(int));
    void GetMerit();
    void SetMerit();

    ComPtr<IBrindlowSettings> m_pSettings;
    QCheckBox *block_, *clean_, *notify_, *show_, *noSeeking_, *step_;
    FileRow raw_, info_, format_, rate_, bmp_;
    QLineEdit* bmpIndex_;
    QLineEdit *clsid_, *details_, *merit_;
};
