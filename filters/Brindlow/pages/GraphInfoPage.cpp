/*
 * Lets the user browse the graph the tracer sits in, one level at a time. Activate lists the
 * graph's filters. Choosing a filter lists its pins through SelectFilter, choosing a pin lists
 * media types through SelectPin, and choosing a type fills the fields through ShowMediaType and
 * ShowDetails. Each level clears everything below it before refilling, and filters_, pins_ and
 * types_ hold the listed objects so their indexes match the combo boxes. m_nLastFilter keeps the
 * chosen filter across activations.
 */
#include "filters/Brindlow/pages/GraphInfoPage.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "filters/Brindlow/pages/TracerPageTexts.h"
#include "platform/com/Persist.h"
#include "platform/dshow/StreamInterfaces.h"
#include "platform/widgets/QtText.h"

namespace {

// These fields only display values; the user cannot edit them.
QLineEdit* Field(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

QString Pointer(const void* p) {
    // At least eight hex digits; a null pointer shows as 0x00000000.
    return QString::asprintf("0x%08llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
}

}  // namespace

CGraphInfoPage::CGraphInfoPage(QWidget* parent) : video::PropertyPage(parent) {
    auto* grid = new QGridLayout(this);
    filterCombo_ = new QComboBox;
    filterCombo_->setObjectName("filter");
    pinCombo_ = new QComboBox;
    pinCombo_->setObjectName("pin");
    typeCombo_ = new QComboBox;
    typeCombo_->setObjectName("mediaType");
    auto* pages = new QPushButton(QStringLiteral("..."));
    pages->setObjectName("filterPages");
    major_ = Field("major");
    sub_ = Field("sub");
    format_ = Field("format");
    sampleSize_ = Field("sampleSize");
    sizeFixed_ = Field("sizeFixed");
    tempCompress_ = Field("tempCompress");
    allocator_ = Field("allocator");
    clsid_ = Field("filterClsid");

    grid->addWidget(new QLabel(QStringLiteral("Filter:")), 0, 0);
    grid->addWidget(filterCombo_, 0, 1);
    grid->addWidget(pages, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Pin:")), 1, 0);
    grid->addWidget(pinCombo_, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Media type:")), 2, 0);
    grid->addWidget(typeCombo_, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Major:")), 3, 0);
    grid->addWidget(major_, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Sub:")), 4, 0);
    grid->addWidget(sub_, 4, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Format:")), 5, 0);
    grid->addWidget(format_, 5, 1, 1, 2);

    auto* detailsBox = new QGroupBox(QStringLiteral("Format Details"));
    auto* dLayout = new QVBoxLayout(detailsBox);
    details_ = new QListWidget;
    details_->setObjectName("details");
    dLayout->addWidget(details_);
    auto* radios = new QHBoxLayout;
    text_ = new QRadioButton(QStringLiteral("Text"));
    text_->setObjectName("text");
    hex_ = new QRadioButton(QStringLiteral("Hex"));
    hex_->setObjectName("hex");
    // Text view is the default; the two buttons share a parent, so checking one unchecks the
    // other.
    text_->setChecked(true);
    radios->addWidget(text_);
    radios->addWidget(hex_);
    dLayout->addLayout(radios);
    grid->addWidget(detailsBox, 0, 3, 6, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("SampleSize:")), 0, 0);
    fields->addWidget(sampleSize_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("SizeFixed:")), 0, 2);
    fields->addWidget(sizeFixed_, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("TempCompress:")), 1, 0);
    fields->addWidget(tempCompress_, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Allocator:")), 1, 2);
    fields->addWidget(allocator_, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("Filter CLSID:")), 2, 0);
    fields->addWidget(clsid_, 2, 1, 1, 3);
    grid->addLayout(fields, 6, 0, 1, 4);

    // activated fires only on user choices, so code that sets a current index calls the matching
    // Select or Show method itself.
    connect(filterCombo_, &QComboBox::activated, this, [this](int i) { SelectFilter(i); });
    connect(pinCombo_, &QComboBox::activated, this, [this](int i) { SelectPin(i); });
    connect(typeCombo_, &QComboBox::activated, this, [this](int i) { ShowMediaType(i); });
    // Only the text button is watched: checking Hex unchecks Text, which fires this toggle too.
    connect(text_, &QRadioButton::toggled, this, [this] { ShowDetails(); });
    connect(pages, &QPushButton::clicked, this, [this] { OpenFilterPages(); });
}

HRESULT CGraphInfoPage::Connect(IUnknown* object) {
    ComPtr<IBrindlowGraphInfo> info;
    if (!object || object->QueryInterface(IID_IBrindlowGraphInfo, info.ReleaseAndGetVoidAddress()) != S_OK) return E_NOINTERFACE;
    // m_pGraph keeps the reference the graph arrives with; when the tracer is in no graph it is
    // null, Connect still succeeds and the lists stay empty.
    info->GetGraph(m_pGraph.ReleaseAndGetAddressOf());
    return S_OK;
}

void CGraphInfoPage::Disconnect() {
    // Lower levels go first, then the graph reference is dropped.
    types_.clear();
    pins_.clear();
    filters_.clear();
    m_pGraph = nullptr;
}

void CGraphInfoPage::Activate() {
    filters_.clear();
    filterCombo_->clear();
    if (m_pGraph) {
        ComPtr<IEnumFilters> e;
        // The enumeration is redone at each activation, so filters added or removed since the last
        // one show up.
        m_pGraph->EnumFilters(e.ReleaseAndGetAddressOf());
        IBaseFilter* f = nullptr;
        while (e && e->Next(1, &f, nullptr) == S_OK) {
            // Next hands back a filter with a reference, which Attach takes over without adding
            // another.
            auto filter = ComPtr<IBaseFilter>::Attach(f);
            FILTER_INFO fi{};
            filter->QueryFilterInfo(&fi);
            // QueryFilterInfo adds a reference to the graph it reports, released here at once.
            if (fi.pGraph) fi.pGraph->Release();
            const QString name = ToQString(WStringView(fi.achName));
            filters_.emplace_back(name, filter);
            filterCombo_->addItem(name);
        }
    }
    if (m_nLastFilter < 0) m_nLastFilter = 0;
    // A remembered index past the end, such as 5 with three filters, falls back to 0; with no
    // filters, index 0 is out of range and SelectFilter clears everything.
    const int index = m_nLastFilter < static_cast<int>(filters_.size()) ? m_nLastFilter : 0;
    filterCombo_->setCurrentIndex(filters_.empty() ? -1 : index);
    SelectFilter(index);
}

void CGraphInfoPage::SelectFilter(int index) {
    pins_.clear();
    pinCombo_->clear();
    // Reset first, so an out-of-range index or a filter without IPersist shows the null CLSID.
    clsid_->setText(QString::fromStdString(tracerpages::GuidText(GUID_NULL)));
    if (index < 0 || index >= static_cast<int>(filters_.size())) {
        SelectPin(-1);
        return;
    }
    // Only a valid choice is remembered for the next activation.
    m_nLastFilter = index;
    IBaseFilter* filter = filters_[static_cast<std::size_t>(index)].second.Get();
    ComPtr<IEnumPins> e;
    filter->EnumPins(e.ReleaseAndGetAddressOf());
    IPin* p = nullptr;
    while (e && e->Next(1, &p, nullptr) == S_OK) {
        auto pin = ComPtr<IPin>::Attach(p);
        PIN_INFO pi{};
        pin->QueryPinInfo(&pi);
        // The name can be read after the release because achName is stored inside the structure
        // itself.
        ReleasePinInfo(pi);
        const QString name = ToQString(WStringView(pi.achName));
        pins_.emplace_back(name, pin);
        pinCombo_->addItem(name);
    }
    pinCombo_->setCurrentIndex(pins_.empty() ? -1 : 0);
    // The first pin, if any, is selected and its types are listed at once.
    SelectPin(pins_.empty() ? -1 : 0);
    CLSID clsid = GUID_NULL;
    ComPtr<IPersist> persist;
    if (filter->QueryInterface(IID_IPersist, persist.ReleaseAndGetVoidAddress()) == S_OK) persist->GetClassID(&clsid);
    clsid_->setText(QString::fromStdString(tracerpages::GuidText(clsid)));
}

void CGraphInfoPage::SelectPin(int index) {
    types_.clear();
    typeCombo_->clear();
    allocator_->setText(Pointer(nullptr));
    if (index >= 0 && index < static_cast<int>(pins_.size())) {
        IPin* pin = pins_[static_cast<std::size_t>(index)].second.Get();
        ComPtr<IPin> peer;
        // A connected pin shows only its connection type; an unconnected one lists the types it
        // offers.
        if (pin->ConnectedTo(peer.ReleaseAndGetAddressOf()) == S_OK && peer) {
            AM_MEDIA_TYPE mt{};
            if (pin->ConnectionMediaType(&mt) == S_OK) {
                types_.emplace_back(mt);
                // The entry is stored before FreeMediaType releases mt's own allocations.
                FreeMediaType(mt);
                typeCombo_->addItem(QStringLiteral("Connected"));
            }
            PIN_DIRECTION dir;
            pin->QueryDirection(&dir);
            ComPtr<IMemInputPin> input;
            ComPtr<IMemAllocator> allocator;
            // The allocator belongs to the input side of the link: the peer for an output pin, the
            // pin itself for an input pin.
            IPin* inputPin = dir == PINDIR_OUTPUT ? peer.Get() : pin;
            if (inputPin->QueryInterface(IID_IMemInputPin, input.ReleaseAndGetVoidAddress()) == S_OK &&
                input->GetAllocator(allocator.ReleaseAndGetAddressOf()) == S_OK)
                allocator_->setText(Pointer(allocator.Get()));
        } else {
            ComPtr<IEnumMediaTypes> e;
            AM_MEDIA_TYPE* mt = nullptr;
            if (pin->EnumMediaTypes(e.ReleaseAndGetAddressOf()) == S_OK && e) {
                while (e->Next(1, &mt, nullptr) == S_OK) {
                    types_.emplace_back(*mt);
                    DeleteMediaType(mt);
                    // Entries are numbered from 0 in enumeration order: "Media 00", "Media 01" and
                    // so on.
                    typeCombo_->addItem(QString::asprintf("Media %02d", static_cast<int>(types_.size() - 1)));
                }
            }
        }
    }
    // The "None" entry has no stored type, so ShowMediaType(0) just clears the fields.
    if (types_.empty()) typeCombo_->addItem(QStringLiteral("None"));
    typeCombo_->setCurrentIndex(0);
    ShowMediaType(0);
}

void CGraphInfoPage::ShowMediaType(int index) {
    const bool none = index < 0 || index >= static_cast<int>(types_.size());
    // allocator_ is not among these; it belongs to the pin and was set in SelectPin.
    for (QLineEdit* e : {major_, sub_, format_, sizeFixed_, tempCompress_, sampleSize_}) e->clear();
    details_->clear();
    if (none) return;
    const CMediaType& mt = types_[static_cast<std::size_t>(index)];
    major_->setText(QString::fromStdString(tracerpages::GuidText(mt.majortype)));
    sub_->setText(QString::fromStdString(tracerpages::GuidText(mt.subtype)));
    format_->setText(QString::fromStdString(tracerpages::GuidText(mt.formattype)));
    sizeFixed_->setText(mt.bFixedSizeSamples ? QStringLiteral("true") : QStringLiteral("false"));
    tempCompress_->setText(mt.bTemporalCompression ? QStringLiteral("true") : QStringLiteral("false"));
    // Right-aligned to ten characters.
    sampleSize_->setText(QString::asprintf("%10d", static_cast<int>(mt.lSampleSize)));
    ShowDetails();
}

void CGraphInfoPage::ShowDetails() {
    details_->clear();
    // Uses the combo's current index, which matches the one passed to ShowMediaType because both
    // callers set or activate that entry first.
    const int index = typeCombo_->currentIndex();
    if (index < 0 || index >= static_cast<int>(types_.size())) return;
    const CMediaType& mt = types_[static_cast<std::size_t>(index)];
    // The radio choice picks readable lines or a hex dump of the format bytes.
    const auto lines = text_->isChecked() ? tracerpages::FormatTextLines(mt) : tracerpages::FormatHexLines(FormatBytes(mt));
    for (const std::string& line : lines) details_->addItem(QString::fromStdString(line));
}

void CGraphInfoPage::OpenFilterPages() {
    const int index = filterCombo_->currentIndex();
    // Nothing opens when no filter is selected.
    if (index < 0 || index >= static_cast<int>(filters_.size())) return;
    const auto& [name, filter] = filters_[static_cast<std::size_t>(index)];
    video::ShowPropertyFrame(this, name, filter.Get());
}
