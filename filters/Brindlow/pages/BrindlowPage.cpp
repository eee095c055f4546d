/*
 * Builds the tracer's settings page and ties its widgets to IBrindlowSettings. Behaviour switches
 * call their setter as soon as they are clicked, while the five file rows only mark the page dirty
 * and are sent together by Apply. Activate reads the current settings back into every widget, and
 * the diagnosis and tool buttons call the interface directly. Connect must succeed first: until
 * then, and after Disconnect, each action does nothing.
 */
#include "filters/Brindlow/pages/BrindlowPage.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "filters/Brindlow/pages/TracerPageTexts.h"

CBrindlowPage::CBrindlowPage(QWidget* parent) : video::PropertyPage(parent) {
    auto* layout = new QGridLayout(this);

    auto* behavior = new QGroupBox(QStringLiteral("Filter Behavior"));
    auto* bForm = new QFormLayout(behavior);
    block_ = Switch("block", QStringLiteral("Block"), &IBrindlowSettings::SetBlock);
    clean_ = Switch("clean", QStringLiteral("Clean"), &IBrindlowSettings::SetClearTime);
    notify_ = Switch("notify", QStringLiteral("Shut"), &IBrindlowSettings::SetNotify);
    show_ = Switch("show", QStringLiteral("Show"), &IBrindlowSettings::ShowTracerWindow);
    // The notify and seeking switches both read "Shut"; only the form labels added below tell them
    // apart.
    noSeeking_ = Switch("noSeeking", QStringLiteral("Shut"), &IBrindlowSettings::SetNoSeeking);
    step_ = Switch("step", QStringLiteral("On/Off"), &IBrindlowSettings::SetStepMode);
    bForm->addRow(QStringLiteral("Receive:"), block_);
    bForm->addRow(QStringLiteral("TStamp:"), clean_);
    bForm->addRow(QStringLiteral("Notify:"), notify_);
    bForm->addRow(QStringLiteral("TrcWnd:"), show_);
    bForm->addRow(QStringLiteral("MSeeking:"), noSeeking_);
    bForm->addRow(QStringLiteral("StepSample:"), step_);
    layout->addWidget(behavior, 0, 0);

    auto* recording = new QGroupBox(QStringLiteral("File Recording"));
    auto* rGrid = new QGridLayout(recording);
    // Builds one checkbox and path pair in the given grid row; ticking the box enables the path,
    // and for the BMP row also the sample number field.
    auto fileRow = [&](int row, const char* name, const QString& text) {
        FileRow r{new QCheckBox(text), new QLineEdit};
        r.box->setObjectName(QString(name) + "Box");
        r.path->setObjectName(QString(name) + "Path");
        // Typing is held to 260 characters; Apply cuts further to 259 so the terminator fits the
        // interface's 260-byte texts.
        r.path->setMaxLength(kTracerPathChars);
        rGrid->addWidget(r.box, row, 0);
        rGrid->addWidget(r.path, row, 1);
        connect(r.box, &QCheckBox::clicked, this, [this, r](bool on) {
            r.path->setEnabled(on);
            // bmp_ and bmpIndex_ are assigned only after this lambda is built, but clicks arrive
            // after construction, so both are set by then.
            if (r.path == bmp_.path) bmpIndex_->setEnabled(on);
            SetDirty();
        });
        // textEdited fires only for user edits, so Activate filling the fields does not mark the
        // page dirty.
        connect(r.path, &QLineEdit::textEdited, this, [this] { SetDirty(); });
        return r;
    };
    raw_ = fileRow(0, "raw", QStringLiteral("Get Sample Data"));
    info_ = fileRow(1, "info", QStringLiteral("Get Sample Info"));
    format_ = fileRow(2, "format", QStringLiteral("Get Media Format"));
    rate_ = fileRow(3, "rate", QStringLiteral("Get Frame Rate"));
    bmp_ = fileRow(4, "bmp", QStringLiteral("Write a BMP File"));
    bmpIndex_ = new QLineEdit;
    bmpIndex_->setObjectName("bmpIndex");
    connect(bmpIndex_, &QLineEdit::textEdited, this, [this] { SetDirty(); });
    rGrid->addWidget(new QLabel(QStringLiteral("No.")), 4, 2);
    rGrid->addWidget(bmpIndex_, 4, 3);
    layout->addWidget(recording, 0, 1);

    auto* diagnosing = new QGroupBox(QStringLiteral("Feature Diagnosing"));
    auto* dGrid = new QGridLayout(diagnosing);
    // Each button's action runs only while settings are connected, and its result is ignored.
    auto button = [&](const char* text, auto call) {
        auto* b = new QPushButton(QString::fromLatin1(text));
        b->setObjectName(text);
        connect(b, &QPushButton::clicked, this, [this, call] {
            if (m_pSettings) call(m_pSettings.Get());
        });
        return b;
    };
    dGrid->addWidget(new QLabel(QStringLiteral("MediaSeeking:")), 0, 0);
    dGrid->addWidget(button("Get_Pos", [](IBrindlowSettings* s) { s->ShowPosition(); }), 0, 1);
    dGrid->addWidget(button("Reset_Pos", [](IBrindlowSettings* s) { s->ResetPosition(); }), 0, 2);
    dGrid->addWidget(button("Reset_Graph", [](IBrindlowSettings* s) { s->ResetGraph(); }), 0, 3);
    dGrid->addWidget(button("Step_Sample", [](IBrindlowSettings* s) { s->StepSample(); }), 1, 1);
    layout->addWidget(diagnosing, 1, 0);

    auto* tools = new QGroupBox(QStringLiteral("Tools"));
    auto* tGrid = new QGridLayout(tools);
    clsid_ = new QLineEdit;
    clsid_->setObjectName("clsid");
    clsid_->setMaxLength(100);
    details_ = new QLineEdit;
    details_->setObjectName("details");
    details_->setReadOnly(true);
    merit_ = new QLineEdit;
    merit_->setObjectName("merit");
    tGrid->addWidget(new QLabel(QStringLiteral("Filter CLSID:")), 0, 0);
    tGrid->addWidget(clsid_, 0, 1, 1, 2);
    // The CLSID text is cut to 100 characters, the field's own limit.
    tGrid->addWidget(button("Add", [this](IBrindlowSettings* s) { s->AddFilter(clsid_->text().left(100).toUtf8().constData()); }),
                     0, 3);
    tGrid->addWidget(new QLabel(QStringLiteral("Details:")), 1, 0);
    tGrid->addWidget(details_, 1, 1, 1, 3);
    tGrid->addWidget(new QLabel(QStringLiteral("Merit:")), 2, 0);
    tGrid->addWidget(merit_, 2, 1);
    // Get and Set ignore the pointer passed in and go through member functions that check the
    // connection again.
    tGrid->addWidget(button("Get", [this](IBrindlowSettings*) { GetMerit(); }), 2, 2);
    tGrid->addWidget(button("Set", [this](IBrindlowSettings*) { SetMerit(); }), 2, 3);
    layout->addWidget(tools, 1, 1);
}

QCheckBox* CBrindlowPage::Switch(const char* name, const QString& text, HRESULT (IBrindlowSettings::*set)(int)) {
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    connect(box, &QCheckBox::clicked, this, [this, set](bool on) {
        // The member pointer sends each switch to its own setter with 1 or 0; the HRESULT is
        // dropped.
        if (m_pSettings) (m_pSettings.Get()->*set)(on ? 1 : 0);
    });
    return box;
}

HRESULT CBrindlowPage::Connect(IUnknown* object) {
    // A failed query leaves no interface held, so the page behaves as disconnected.
    if (!object || object->QueryInterface(IID_IBrindlowSettings, m_pSettings.ReleaseAndGetVoidAddress()) != S_OK) {
        m_pSettings = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

void CBrindlowPage::Disconnect() { m_pSettings = nullptr; }

void CBrindlowPage::Activate() {
    if (!m_pSettings) return;
    int v = 0;
    // Each getter fills v, which then sets the matching checkbox; the window switch shows actual
    // visibility rather than a stored setting.
    m_pSettings->GetBlock(&v), block_->setChecked(v);
    m_pSettings->GetClearTime(&v), clean_->setChecked(v);
    m_pSettings->GetNotify(&v), notify_->setChecked(v);
    m_pSettings->IsTracerWindowVisible(&v), show_->setChecked(v);
    m_pSettings->GetNoSeeking(&v), noSeeking_->setChecked(v);
    m_pSettings->GetStepMode(&v), step_->setChecked(v);
    // Sized to the 260 bytes the getters copy at most.
    char path[kTracerPathChars] = {};
    auto fill = [&](const FileRow& row, HRESULT (IBrindlowSettings::*get)(int*, char*)) {
        int on = 0;
        // Cleared for each row so a getter that writes nothing shows an empty path instead of the
        // previous row's.
        path[0] = 0;
        (m_pSettings.Get()->*get)(&on, path);
        row.box->setChecked(on);
        row.path->setText(QString::fromUtf8(path));
        row.path->setEnabled(on);
    };
    fill(raw_, &IBrindlowSettings::GetRawDataOutput);
    fill(info_, &IBrindlowSettings::GetSampleInfoOutput);
    fill(format_, &IBrindlowSettings::GetMediaFormatOutput);
    fill(rate_, &IBrindlowSettings::GetFrameRateOutput);
    int on = 0, index = 0;
    path[0] = 0;
    m_pSettings->GetBmpOutput(&on, path, &index);
    bmp_.box->setChecked(on);
    bmp_.path->setText(QString::fromUtf8(path));
    bmp_.path->setEnabled(on);
    // The sample number field is enabled together with its box, as the click handler does.
    bmpIndex_->setText(QString::number(index));
    bmpIndex_->setEnabled(on);
    // A preset CLSID and name are shown at each activation, replacing whatever the user typed
    // before.
    clsid_->setText(QStringLiteral("{c1f400a4-3f08-11d3-9f0b-006008039e37}"));
    details_->setText(QStringLiteral("Null Renderer"));
}

HRESULT CBrindlowPage::Apply() {
    if (!m_pSettings) return E_UNEXPECTED;
    // Cut to 259 characters before UTF-8 conversion, leaving room for the terminator.
    auto text = [](const FileRow& row) { return row.path->text().left(kTracerPathChars - 1).toUtf8(); };
    // A non-numeric sample number becomes 0 through toInt; every setter's result is ignored and
    // Apply reports S_OK.
    m_pSettings->SetBmpOutput(bmp_.box->isChecked(), text(bmp_).constData(), bmpIndex_->text().toInt());
    m_pSettings->SetRawDataOutput(raw_.box->isChecked(), text(raw_).constData());
    m_pSettings->SetSampleInfoOutput(info_.box->isChecked(), text(info_).constData());
    m_pSettings->SetMediaFormatOutput(format_.box->isChecked(), text(format_).constData());
    m_pSettings->SetFrameRateOutput(rate_.box->isChecked(), text(rate_).constData());
    return S_OK;
}

void CBrindlowPage::GetMerit() {
    if (!m_pSettings) return;
    const QByteArray clsid = clsid_->text().left(100).toUtf8();
    char name[kTracerPathChars] = {};
    // A failed name lookup shows "Error!" and a failed merit read shows 0; a merit of 0x200000
    // appears as "0X00200000".
    details_->setText(m_pSettings->GetFilterName(clsid.constData(), name) == S_OK ? QString::fromUtf8(name)
                                                                                  : QStringLiteral("Error!"));
    int merit = 0;
    if (m_pSettings->GetFilterMerit(clsid.constData(), &merit) != S_OK) merit = 0;
    merit_->setText(QString::asprintf("0X%08x", static_cast<unsigned>(merit)));
}

void CBrindlowPage::SetMerit() {
    if (!m_pSettings) return;
    // MeritFromText gives nothing for text it cannot parse, and then nothing is written.
    const auto merit = tracerpages::MeritFromText(merit_->text().toStdString());
    if (merit) m_pSettings->SetFilterMerit(clsid_->text().left(100).toUtf8().constData(), *merit);
}
