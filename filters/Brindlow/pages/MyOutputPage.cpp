/*
 * Lets the user choose which upstream media type the tracer's output interface uses, or any type.
 * Row 0 of the list means any type, and row i stands for the i-th type the upstream pin
 * enumerates. Both Activate, when it fills the list, and Apply, when it maps the row back, rely on
 * this mapping.
 */
#include "filters/Brindlow/pages/MyOutputPage.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "filters/Brindlow/pages/TracerPageTexts.h"
#include "platform/dshow/StreamInterfaces.h"

namespace {

// The types the pin offers, in order.
std::vector<CMediaType> TypesOf(IPin* pin) {
    // Returns an empty list when the pin is null or will not enumerate. Each enumerated type is
    // copied and its original freed with DeleteMediaType, and the loop ends at the first result
    // other than S_OK.
    std::vector<CMediaType> types;
    ComPtr<IEnumMediaTypes> e;
    if (!pin || pin->EnumMediaTypes(e.ReleaseAndGetAddressOf()) != S_OK || !e) return types;
    AM_MEDIA_TYPE* mt = nullptr;
    while (e->Next(1, &mt, nullptr) == S_OK) {
        types.emplace_back(*mt);
        DeleteMediaType(mt);
    }
    return types;
}

}  // namespace

CMyOutputPage::CMyOutputPage(QWidget* parent) : video::PropertyPage(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Media Types"));
    auto* gLayout = new QVBoxLayout(group);
    list_ = new QListWidget;
    list_->setObjectName("mediaTypes");
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    gLayout->addWidget(list_);
    layout->addWidget(group);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { SetDirty(); });
    connect(list_, &QListWidget::itemClicked, this, [this] { SetDirty(); });
}

HRESULT CMyOutputPage::Connect(IUnknown* object) {
    if (!object || object->QueryInterface(IID_IBrindlowOutput, m_pOutput.ReleaseAndGetVoidAddress()) != S_OK) {
        m_pOutput = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

void CMyOutputPage::Disconnect() {
    m_pUpstream = nullptr;
    m_pOutput = nullptr;
}

void CMyOutputPage::Activate() {
    if (!m_pOutput) return;
    // Signals are blocked so that refilling and reselecting the list do not mark the page dirty.
    const QSignalBlocker quiet(list_);
    list_->clear();
    list_->addItem(QStringLiteral("Any Media Type/Sub Type"));
    m_pOutput->GetUpstreamPin(m_pUpstream.ReleaseAndGetAddressOf());
    const AM_MEDIA_TYPE* chosen = nullptr;
    m_pOutput->GetOutputType(&chosen);
    int selected = 0;
    for (const CMediaType& mt : TypesOf(m_pUpstream.Get())) {
        list_->addItem(QString::fromStdString(tracerpages::OutputTypeText(mt)));
        // A chosen type with a null major type counts as any type. Otherwise the last equal entry
        // is selected, so a match at the second upstream type gives row 2.
        if (chosen && chosen->majortype != GUID_NULL && MediaTypesEqual(mt, *chosen)) selected = list_->count() - 1;
    }
    m_nChosen = selected;
    list_->setCurrentRow(selected);
    int state = 0;
    m_pOutput->GetFilterState(&state);
    list_->setEnabled(state == 0);
}

HRESULT CMyOutputPage::Apply() {
    if (!m_pOutput) return E_UNEXPECTED;
    const int row = list_->currentRow();
    HRESULT hr;
    // A row below 1, including -1 when nothing is selected, clears the type. An out-of-range row
    // returns E_UNEXPECTED and leaves m_nChosen as it was.
    if (row < 1) {
        hr = m_pOutput->SetOutputType(nullptr);
    } else {
        const auto types = TypesOf(m_pUpstream.Get());
        if (static_cast<std::size_t>(row - 1) >= types.size()) return E_UNEXPECTED;
        hr = m_pOutput->SetOutputType(&types[static_cast<std::size_t>(row - 1)]);
    }
    if (SUCCEEDED(hr)) m_nChosen = row;
    return hr;
}
