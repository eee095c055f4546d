/*
 * Builds the tabbed property dialog for an object. PagesOf asks the object for its page ids, and
 * CreatePropertyFrame looks each id up in the registry filled by RegisterPropertyPage, makes the
 * page with its factory and keeps it only when Connect succeeds. Frame owns the tabs and the Apply
 * button: Apply is enabled while any page is dirty, and OK and Apply apply only dirty pages. When
 * no registered page connects but the object named pages, the camera frame is tried instead.
 * ShowPropertyFrame runs whichever dialog results modally and deletes it afterwards.
 */
#include "platform/video/qt/PropertyFrame.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>
#include <memory>

#include "platform/com/ComApi.h"
#include "platform/video/qt/CapturePropertyFrame.h"

namespace video {

namespace {

// A function-local static is used so the registry exists on the first RegisterPropertyPage call,
// whatever the order of static initialisation.
std::map<CLSID, PropertyPageFactory>& Factories() {
    static std::map<CLSID, PropertyPageFactory> factories;
    return factories;
}

// The object's page ids (none when it names no pages).
CAUUID PagesOf(IUnknown* object) {
    CAUUID pages;
    ComPtr<ISpecifyPropertyPages> specify;
    // A failed GetPages is reset to an empty list, so the caller loops over nothing and frees a
    // null pointer.
    if (object && object->QueryInterface(IID_ISpecifyPropertyPages, specify.ReleaseAndGetVoidAddress()) == S_OK &&
        FAILED(specify->GetPages(&pages)))
        pages = CAUUID{};
    return pages;
}

// Pages are held both as tabs, which own the widgets, and in pages_, which keeps the order for
// applying, dirty checks and disconnecting.
class Frame final : public QDialog {
public:
    Frame(QWidget* owner, const QString& caption) : QDialog(owner) {
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        tabs_ = new QTabWidget;
        tabs_->setObjectName("pages");
        layout->addWidget(tabs_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
        apply_ = buttons->button(QDialogButtonBox::Apply);
        apply_->setEnabled(false);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            ApplyAll();
            accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(apply_, &QPushButton::clicked, this, [this] { ApplyAll(); });
        // The static_cast relies on every tab being a PropertyPage added by Add; an index with no
        // widget gives null and is skipped.
        connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
            if (auto* page = static_cast<PropertyPage*>(tabs_->widget(i))) page->Activate();
        });
        layout->addWidget(buttons);
    }
    // This body runs before QWidget deletes its children, so every page is disconnected from the
    // object while it still exists.
    ~Frame() override {
        for (PropertyPage* page : pages_) page->Disconnect();
    }

    void Add(PropertyPage* page) {
        pages_.push_back(page);
        // The state of every page is recomputed, because one page turning clean says nothing about
        // the others.
        connect(page, &PropertyPage::DirtyChanged, this, [this] { UpdateApply(); });
        tabs_->addTab(page, page->Title());
    }
    bool Empty() const { return pages_.empty(); }
    void ActivateFirst() {
        if (!pages_.empty()) pages_.front()->Activate();
    }

private:
    // A page whose Apply fails stays dirty, so Apply stays enabled; OK still accepts after this
    // call whatever the pages returned.
    void ApplyAll() {
        for (PropertyPage* page : pages_)
            if (page->IsDirty() && SUCCEEDED(page->Apply())) page->ClearDirty();
        UpdateApply();
    }
    void UpdateApply() {
        bool dirty = false;
        for (PropertyPage* page : pages_) dirty = dirty || page->IsDirty();
        apply_->setEnabled(dirty);
    }

    QTabWidget* tabs_;
    QPushButton* apply_;
    std::vector<PropertyPage*> pages_;
};

}  // namespace

// A second registration for the same page id replaces the first factory.
void RegisterPropertyPage(const CLSID& page, PropertyPageFactory factory) { Factories()[page] = std::move(factory); }

QDialog* CreatePropertyFrame(QWidget* owner, const QString& caption, IUnknown* object) {
    CAUUID pages = PagesOf(object);
    // Frees the page-id array on every return path, including after it is passed to the camera
    // frame by reference.
    std::unique_ptr<GUID, void (*)(void*)> hold(pages.pElems, CoTaskMemFree);
    auto frame = std::make_unique<Frame>(owner, caption);
    for (ULONG i = 0; i < pages.cElems; ++i) {
        auto it = Factories().find(pages.pElems[i]);
        if (it == Factories().end()) continue;
        PropertyPage* page = it->second();
        if (!page) continue;
        // A page that rejects the object is owned by no one yet, so it is deleted here.
        if (page->Connect(object) != S_OK) {
            delete page;
            continue;
        }
        frame->Add(page);
    }
    if (!frame->Empty()) {
        frame->ActivateFirst();
        return frame.release();
    }
    // The camera frame gets the object only when it named at least one page; an object naming none
    // gets null at once.
    return pages.cElems ? CreateCapturePropertyFrame(owner, object, pages) : nullptr;
}

HRESULT ShowPropertyFrame(QWidget* owner, const QString& caption, IUnknown* object) {
    // The dialog is deleted when exec returns, whether it was accepted or rejected.
    std::unique_ptr<QDialog> frame(CreatePropertyFrame(owner, caption, object));
    if (!frame) return E_NOINTERFACE;
    frame->exec();
    return S_OK;
}

}  // namespace video
