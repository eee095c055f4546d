/*
 * Builds the property dialog for a camera filter. The filter's device path is opened again as a
 * separate V4l2Device, held in a shared_ptr that the page handlers capture, so it stays open while
 * they exist. Each requested page GUID that names one of the three camera pages becomes a tab;
 * other GUIDs are skipped. ShowCapturePropertyFrame runs the dialog modally and deletes it
 * afterwards.
 */
#include "platform/video/qt/CapturePropertyFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <linux/videodev2.h>
#include <memory>

#include "platform/video/V4l2CaptureFilter.h"
#include "platform/video/V4l2Device.h"

namespace video {

namespace {

using DevicePtr = std::shared_ptr<V4l2Device>;

QWidget* Unavailable(const std::string& error) {
    auto* label = new QLabel(QObject::tr("The camera cannot be opened: %1").arg(QString::fromStdString(error)));
    label->setWordWrap(true);
    label->setObjectName("unavailable");
    return label;
}

QWidget* ControlsPage(const DevicePtr& device) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    const auto controls = device->Controls();
    // An empty list still gets this label, but no Default button.
    if (controls.empty()) form->addRow(new QLabel(QObject::tr("This camera has no controls.")));
    std::vector<std::function<void()>> resets;
    for (const V4l2Control& c : controls) {
        const QString name = QString::fromStdString(c.name);
        const std::uint32_t id = c.id;
        if (c.type == V4L2_CTRL_TYPE_BOOLEAN) {
            auto* box = new QCheckBox;
            box->setChecked(c.value != 0);
            // Each change writes the control at once; the device's answer is not checked.
            QObject::connect(box, &QCheckBox::toggled, page, [device, id](bool on) { device->SetControl(id, on ? 1 : 0); });
            // A reset restores the default captured at build time; setting the check box or slider
            // emits its change signal when the value differs, which writes the control through the
            // handler.
            resets.push_back([box, c] { box->setChecked(c.defaultValue != 0); });
            form->addRow(name, box);
        } else if (c.type == V4L2_CTRL_TYPE_MENU) {
            auto* combo = new QComboBox;
            for (const auto& [value, text] : c.menu) combo->addItem(QString::fromStdString(text), value);
            // A current value with no menu item gives index -1 and leaves the combo without a
            // selection.
            combo->setCurrentIndex(combo->findData(c.value));
            QObject::connect(combo, &QComboBox::activated, page, [device, id, combo](int i) { device->SetControl(id, combo->itemData(i).toInt()); });
            // setCurrentIndex does not emit activated, so this reset must write the default to the
            // device itself.
            resets.push_back([combo, c, device, id] {
                combo->setCurrentIndex(combo->findData(c.defaultValue));
                device->SetControl(id, c.defaultValue);
            });
            form->addRow(name, combo);
        } else {
            // Integer controls, and any other type that reaches here, become sliders with the
            // control's range and step.
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setRange(c.minimum, c.maximum);
            slider->setSingleStep(c.step);
            slider->setValue(c.value);
            QObject::connect(slider, &QSlider::valueChanged, page, [device, id](int v) { device->SetControl(id, v); });
            resets.push_back([slider, c] { slider->setValue(c.defaultValue); });
            form->addRow(name, slider);
        }
    }
    if (!controls.empty()) {
        auto* defaults = new QPushButton(QObject::tr("Default"));
        QObject::connect(defaults, &QPushButton::clicked, page, [resets] {
            for (const auto& reset : resets) reset();
        });
        form->addRow(defaults);
    }
    return page;
}

QWidget* FormatsPage(const DevicePtr& device) {
    auto* list = new QListWidget;
    for (const V4l2PixelFormat& f : device->PixelFormats()) {
        QStringList sizes;
        for (const auto& [w, h] : f.sizes) sizes << QStringLiteral("%1x%2").arg(w).arg(h);
        // The fourcc's four bytes, lowest first, form its printable code.
        const char fourcc[5] = {static_cast<char>(f.fourcc), static_cast<char>(f.fourcc >> 8), static_cast<char>(f.fourcc >> 16),
                                static_cast<char>(f.fourcc >> 24), 0};
        list->addItem(QStringLiteral("%1 (%2): %3").arg(QString::fromStdString(f.description), QString::fromLatin1(fourcc), sizes.join(", ")));
    }
    if (list->count() == 0) list->addItem(QObject::tr("The camera lists no formats."));
    return list;
}

QWidget* InputsPage(const DevicePtr& device) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    auto* combo = new QComboBox;
    int current = -1;
    for (const V4l2Input& in : device->Inputs(&current)) combo->addItem(QString::fromStdString(in.name), in.index);
    // An unknown current input (-1) matches no item and leaves nothing selected.
    combo->setCurrentIndex(combo->findData(current));
    QObject::connect(combo, &QComboBox::activated, page, [device, combo](int i) { device->SetInput(combo->itemData(i).toUInt()); });
    form->addRow(QObject::tr("Video input"), combo);
    return page;
}

}  // namespace

QDialog* CreateCapturePropertyFrame(QWidget* owner, IUnknown* object, const CAUUID& pages) {
    if (!object) return nullptr;
    ComPtr<IV4l2DevicePath> camera;
    // Objects without IV4l2DevicePath get no dialog; ShowCapturePropertyFrame turns that into
    // E_NOINTERFACE.
    if (object->QueryInterface(IID_IV4l2DevicePath, camera.ReleaseAndGetVoidAddress()) != S_OK) return nullptr;
    std::string path;
    camera->GetDevicePath(&path);
    std::string error;
    // A failed open leaves device null and error set; every known page then shows that error.
    DevicePtr device(V4l2Device::Open(path, &error).release());

    auto* dialog = new QDialog(owner);
    dialog->setWindowTitle(QString::fromStdString(path));
    auto* layout = new QVBoxLayout(dialog);
    auto* tabs = new QTabWidget;
    tabs->setObjectName("pages");
    layout->addWidget(tabs);
    for (ULONG i = 0; i < pages.cElems; ++i) {
        const GUID& page = pages.pElems[i];
        QString title;
        if (page == CLSID_V4l2ControlsPage) title = QObject::tr("Controls");
        else if (page == CLSID_V4l2FormatsPage) title = QObject::tr("Formats");
        else if (page == CLSID_V4l2InputsPage) title = QObject::tr("Inputs");
        else continue;
        QWidget* content = !device ? Unavailable(error)
                           : page == CLSID_V4l2ControlsPage ? ControlsPage(device)
                           : page == CLSID_V4l2FormatsPage  ? FormatsPage(device)
                                                            : InputsPage(device);
        tabs->addTab(content, title);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

HRESULT ShowCapturePropertyFrame(QWidget* owner, int x, int y, IUnknown* object, const CAUUID& pages) {
    std::unique_ptr<QDialog> frame(CreateCapturePropertyFrame(owner, object, pages));
    if (!frame) return E_NOINTERFACE;
    // x and y are relative to owner and are turned into screen coordinates; without an owner they
    // are used as they are.
    frame->move(owner ? owner->mapToGlobal(QPoint(x, y)) : QPoint(x, y));
    // Runs modally; frame deletes the dialog on return.
    frame->exec();
    return S_OK;
}

}  // namespace video
