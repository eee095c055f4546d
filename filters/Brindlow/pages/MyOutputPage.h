// The tracer's page "MyOutput": the one media type the tracer lets through,
// chosen among the types the upstream pin offers (or any type). The list
// can be changed only while the tracer is stopped.
#pragma once
#include <QListWidget>

#include "filters/Brindlow/IBrindlow.h"
#include "platform/video/qt/PropertyFrame.h"

class CMyOutputPage final : public video::PropertyPage {
    Q_OBJECT
public:
    explicit CMyOutputPage(QWidget* parent = nullptr);
    QString Title() const override { return QStringLiteral("MyOutput"); }
    HRESULT Connect(IUnknown* object) override;
    void Disconnect() override;
    void Activate() override;
    HRESULT Apply() override;

private:
    ComPtr<IBrindlowOutput> m_pOutput;
    ComPtr<IPin> m_pUpstream;
    int m_nChosen = 0;  // list index of the chosen type, 0 = any
    QListWidget* list_;
};
