/*
 * Shows the tracer's live sample readout as a Qt dialog. The View object on the tracer side
 * forwards each Show, Refresh and Destroy to the user-interface thread through the application
 * object. A shared State keeps the control pointer, the visibility flag and the dialog pointer
 * alive until the last queued call has run. Destroy clears the control under the mutex, so the
 * dialog's menu cannot call into a tracer that is gone.
 */
#include "filters/Brindlow/pages/TracerWindowView.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <mutex>

namespace tracerpages {

namespace {

// Shared by the view (tracer side) and the dialog (user-interface thread).
struct State {
    std::recursive_mutex mutex;      // held while the menu calls the control
    ITracerControl* control = nullptr;  // null once destroyed
    // Written by Show and by the dialog's close and state-change events; read by IsVisible without
    // taking the mutex.
    std::atomic<bool> visible{false};
    QPointer<QDialog> dialog;  // user-interface thread only
};

class TracerDialog final : public QDialog {
public:
    // The dialog shares the state with the view, so the state stays alive whichever of them goes
    // first.
    explicit TracerDialog(std::shared_ptr<State> state) : state_(std::move(state)) {
        setWindowTitle(QStringLiteral("Filter Tracer Ver 1.0"));
        setObjectName("tracerWindow");
        auto* layout = new QVBoxLayout(this);
        auto* group = new QGroupBox(QStringLiteral("Current Media Sample"));
        auto* grid = new QGridLayout(group);
        int row = 0;
        // Puts a caption, a value label and an optional unit in the next grid row, advances the
        // row, and returns the value label for Refresh.
        auto field = [&](const char* label, const char* name, const char* unit) {
            auto* value = new QLabel;
            value->setObjectName(name);
            grid->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
            grid->addWidget(value, row, 1);
            if (unit) grid->addWidget(new QLabel(QString::fromLatin1(unit)), row, 2);
            ++row;
            return value;
        };
        sysTime_ = field("SysTime:", "sysTime", "Seconds");
        startTime_ = field("StartTime:", "startTime", "Seconds");
        endTime_ = field("EndTime:", "endTime", "Seconds");
        duration_ = field("Duration:", "duration", "Seconds");
        bufferSize_ = field("BufferSize:", "bufferSize", "Bytes");
        actualSize_ = field("ActualSize:", "actualSize", "Bytes");
        dataPointer_ = field("DataPointer:", "dataPointer", nullptr);
        samples_ = field("Transfered", "samples", "Samples");
        mbytes_ = field("Transfered", "mbytes", "MBytes");
        progress_ = new QProgressBar;
        progress_->setObjectName("progress");
        progress_->setRange(0, 100);
        grid->addWidget(progress_, row++, 0, 1, 3);
        streamId_ = field("StreamID:", "streamId", nullptr);
        flagsBox_ = new QCheckBox(QStringLiteral("Flags"));
        flagsBox_->setObjectName("flagsBox");
        // Checked from the start, so Refresh lists the flags until the user unticks the box.
        flagsBox_->setChecked(true);
        grid->addWidget(flagsBox_, row++, 0, 1, 3);
        flags_ = new QListWidget;
        flags_->setObjectName("flags");
        grid->addWidget(flags_, row++, 0, 1, 3);
        layout->addWidget(group);
    }

    void Refresh(const TracerTexts& t) {
        sysTime_->setText(QString::fromStdString(t.sysTime));
        startTime_->setText(QString::fromStdString(t.startTime));
        endTime_->setText(QString::fromStdString(t.endTime));
        duration_->setText(QString::fromStdString(t.duration));
        bufferSize_->setText(QString::fromStdString(t.bufferSize));
        actualSize_->setText(QString::fromStdString(t.actualSize));
        dataPointer_->setText(QString::fromStdString(t.dataPointer));
        samples_->setText(QString::fromStdString(t.samples));
        mbytes_->setText(QString::fromStdString(t.mbytes));
        streamId_->setText(QString::fromStdString(t.streamId));
        // The flag list is always cleared, so with the box unticked it stays empty after the next
        // refresh.
        flags_->clear();
        if (flagsBox_->isChecked())
            for (const std::string& f : t.flags) flags_->addItem(QString::fromStdString(f));
        // A negative progress leaves the bar as it was.
        if (t.progress >= 0) progress_->setValue(t.progress);
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        int current;
        {
            // The current delay is read under the lock, which is released before the menu's own
            // event loop runs while the user chooses.
            std::lock_guard lock(state_->mutex);
            if (!state_->control) return;
            current = state_->control->Delay();
        }
        QMenu menu(QStringLiteral("Control"), this);
        QAction* run = menu.addAction(QStringLiteral("Run"));
        QAction* pause = menu.addAction(QStringLiteral("Pause"));
        QAction* stop = menu.addAction(QStringLiteral("Stop"));
        menu.addSeparator();
        const std::pair<const char*, int> speeds[] = {
            {"Speed normal", 0}, {"Speed Low", 800}, {"Speed middle", 500}, {"Speed high", 100}};
        std::vector<std::pair<QAction*, int>> speedActions;
        for (const auto& [text, delay] : speeds) {
            QAction* a = menu.addAction(QString::fromLatin1(text));
            a->setCheckable(true);
            // Only the speed whose delay equals the current one is checked: a delay of 500 ticks
            // "Speed middle", and a delay not in the list ticks none.
            a->setChecked(current == delay);
            speedActions.emplace_back(a, delay);
        }
        QAction* chosen = menu.exec(event->globalPos());
        // The tracer cannot go while its control is in use.
        std::lock_guard lock(state_->mutex);
        // The control is read again under the lock, since Destroy may have cleared it while the
        // menu was open.
        ITracerControl* control = state_->control;
        if (!chosen || !control) return;
        if (chosen == run) control->Run();
        else if (chosen == pause) control->Pause();
        else if (chosen == stop) control->Stop();
        for (const auto& [a, delay] : speedActions)
            if (chosen == a) control->SetDelay(delay);
    }
    // Closing hides the window.
    void closeEvent(QCloseEvent* event) override {
        state_->visible = false;
        QDialog::closeEvent(event);
    }
    void changeEvent(QEvent* event) override {
        // Minimizing counts as hidden, so IsVisible reports false while the window is minimized.
        if (event->type() == QEvent::WindowStateChange) state_->visible = isVisible() && !isMinimized();
        QDialog::changeEvent(event);
    }

private:
    std::shared_ptr<State> state_;
    QLabel *sysTime_, *startTime_, *endTime_, *duration_, *bufferSize_, *actualSize_, *dataPointer_, *samples_, *mbytes_,
        *streamId_;
    QProgressBar* progress_;
    QCheckBox* flagsBox_;
    QListWidget* flags_;
};

// Runs the call on the user-interface thread (at once when already there).
template <typename Call>
void OnUiThread(Call call) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the call is dropped.
    if (!app) return;
    // AutoConnection runs the call at once on the application's thread and queues it from any
    // other thread.
    QMetaObject::invokeMethod(app, std::move(call), Qt::AutoConnection);
}

class View final : public ITracerView {
public:
    explicit View(ITracerControl* control) : state_(std::make_shared<State>()) {
        state_->control = control;
        OnUiThread([state = state_] {
            std::lock_guard lock(state->mutex);
            // If Destroy ran before this queued call, control is null and no dialog is made.
            if (state->control) state->dialog = new TracerDialog(state);
        });
    }
    void Show(bool show, bool topmost) override {
        // The flag is set at once, so IsVisible reflects the request before the user-interface
        // thread acts on it.
        state_->visible = show;
        OnUiThread([state = state_, show, topmost] {
            if (!state->dialog) return;
            if (topmost) state->dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            state->dialog->setVisible(show);
        });
    }
    bool IsVisible() override { return state_->visible; }
    void Refresh(const TracerTexts& texts) override {
        // The texts are captured by value, so the caller may reuse its object as soon as Refresh
        // returns.
        OnUiThread([state = state_, texts] {
            if (auto* d = static_cast<TracerDialog*>(state->dialog.data())) d->Refresh(texts);
        });
    }
    void Destroy() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->control = nullptr;
        }
        // The dialog is deleted on the user-interface thread, and the lambda's copy of the state
        // outlives the view. The view itself is deleted at once and must not be used after
        // Destroy.
        OnUiThread([state = state_] { delete state->dialog.data(); });
        delete this;
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace

ITracerView* CreateTracerWindowView(ITracerControl* control) {
    // No view is made when the application object is missing or is not a QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return new View(control);
}

}  // namespace tracerpages

// C linkage and default visibility export this entry under its plain name.
extern "C" __attribute__((visibility("default"))) ITracerView* LxBrindlowCreateTracerView(ITracerControl* control) {
    return tracerpages::CreateTracerWindowView(control);
}
