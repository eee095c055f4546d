// The tracer's page "Graph Info": any filter, pin and media type of the
// graph the tracer is in, with the format block as text or hex, and the
// selected filter's own pages.
#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <vector>

#include "filters/Brindlow/IBrindlow.h"
#include "platform/video/qt/PropertyFrame.h"

class CGraphInfoPage final : public video::PropertyPage {
    Q_OBJECT
public:
    explicit CGraphInfoPage(QWidget* parent = nullptr);
    QString Title() const override { return QStringLiteral("Graph Info"); }
    HRESULT Connect(IUnknown* object) override;
    void Disconnect() override;
    void Activate() override;
    HRESULT Apply() override { return S_OK; }

private:
    void SelectFilter(int index);
    void SelectPin(int index);
    void ShowMediaType(int index);
    void ShowDetails();
    void OpenFilterPages();

    ComPtr<IFilterGraph> m_pGraph;
    std::vector<std::pair<QString, ComPtr<IBaseFilter>>> filters_;
    std::vector<std::pair<QString, ComPtr<IPin>>> pins_;  // selected by index, never by name
    std::vector<CMediaType> types_;
    int m_nLastFilter = -1;
    QComboBox *filterCombo_, *pinCombo_, *typeCombo_;
    QLineEdit *major_, *sub_, *format_, *sampleSize_, *sizeFixed_, *tempCompress_, *allocator_, *clsid_;
    QListWidget* details_;
    QRadioButton *text_, *hex_;
};
