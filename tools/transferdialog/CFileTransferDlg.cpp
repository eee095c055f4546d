/*
 * Implements the transfer dialog. The IFileTransfer setters store a job's parameters; Start picks
 * one of four engines from teacher_, sender_ and multicast_, and OnOK stops and frees whichever
 * engine exists. Engines report through the shared Observer, which queues each report onto the
 * dialog's thread and skips it once the dialog is destroyed. Run calls Start and then exec, so the
 * nested loop lasts until OnOK ends it with done. The destructor also calls OnOK, so no engine
 * outlives the dialog.
 */
#include "tools/transferdialog/CFileTransferDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "platform/win/Messages.h"
#include "station/protocol/SocketSupport.h"
#include "tools/filetransfer/CollectionStudent.h"
#include "tools/filetransfer/CollectionTeacher.h"
#include "tools/filetransfer/DistributionReceiver.h"
#include "tools/filetransfer/DistributionSender.h"
#include "tools/filetransfer/TransferPaths.h"
#include "ui/blockmap/CBlockMapCtrl.h"

namespace {

QString Q(WStringView text) { return QString::fromStdU16String(std::u16string(text)); }

// True only for a nonempty run of ASCII digits: "57" passes, while "" and "5%" fail. Gauges that
// pass are shown as they are, and others are translated.
bool IsNumber(const WString& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

// Carries the workers' reports to the dialog's thread. Shared with the
// engines' callbacks; the dialog may be gone by the time a call arrives.
class CFileTransferDlg::Observer : public ft::TransferObserver {
public:
    explicit Observer(CFileTransferDlg* dialog) : dialog_(dialog) {}

    // Each report captures its arguments by value, because the worker's references are gone by the
    // time the queued call runs.
    void RowChanged(int row, const WString& status, const WString& gauge) override {
        Post([row, status, gauge](CFileTransferDlg& d) { d.ShowRow(row, status, gauge); });
    }
    void Progress(int percent) override {
        // Out-of-range percentages are pinned, so 120 shows as 100.
        Post([percent](CFileTransferDlg& d) { d.progress_->setValue(std::clamp(percent, 0, 100)); });
    }
    void FileText(const WString& key, const WString& path) override {
        Post([key, path](CFileTransferDlg& d) {
            // An empty key shows the path alone; otherwise it shows the translated key, a space,
            // then the path.
            d.fileName_->setText(key.empty() ? Q(path) : Q(d.Tr(key)) + " " + Q(path));
        });
    }
    void BlockMapChanged(int row) override {
        Post([row](CFileTransferDlg& d) {
            // On the teacher, only the selected row's map is redrawn; a student has a single map
            // and redraws on every change.
            if (row == d.selectedRow_ || !d.teacher_) d.ShowBlockMap(row);
        });
    }
    void JobEnded(bool complete) override {
        Post([complete](CFileTransferDlg& d) {
            // A complete distribution and every collection close by themselves;
            // a failed distribution stays open with its failure text.
            if (complete || d.collector_) d.OnOK();
        });
    }
    // Runs on a worker thread and blocks it until the user answers on the dialog's thread or stop
    // is signalled. The state lives in shared pointers, so the queued call can still use it after
    // this function has returned on stop.
    ft::PromptAnswer Ask(ft::PromptKind kind, const std::vector<int>& rows, const Event& stop) override {
        auto answered = std::make_shared<Event>(true, false);
        auto answer = std::make_shared<std::atomic<int>>(win::IDABORT);
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        Post([kind, rows, answered, answer, cancelled](CFileTransferDlg& d) {
            // When the worker has already given up, the queued call shows no message box and only
            // signals.
            if (!cancelled->load()) {
                WString text = d.PromptText(kind, rows);
                *answer = win::MessageBox(0, text, d.Tr(u"File Transfer"),
                                          win::MB_ABORTRETRYIGNORE | win::MB_ICONQUESTION | win::MB_DEFBUTTON2);
            }
            answered->Set();
        });
        // A nonzero index means stop fired first: the queued box is told to stay away, and the job
        // aborts.
        if (WaitAny({answered.get(), &stop}) != 0) {
            *cancelled = true;
            return ft::PromptAnswer::Abort;
        }
        int a = answer->load();
        // Retry and Ignore map across; any other result becomes Abort.
        return a == win::IDRETRY ? ft::PromptAnswer::Retry : a == win::IDIGNORE ? ft::PromptAnswer::Ignore : ft::PromptAnswer::Abort;
    }

private:
    template <typename F>
    void Post(F f) {
        // The guard goes into the queued lambda, which checks it on the dialog's thread and skips
        // f when the dialog has been destroyed.
        QPointer<CFileTransferDlg> dialog = dialog_;
        QMetaObject::invokeMethod(
            dialog_, [dialog, f]() {
                if (dialog) f(*dialog);
            },
            Qt::QueuedConnection);
    }
    CFileTransferDlg* dialog_;
};

CFileTransferDlg::CFileTransferDlg(TransferSettings settings, std::string tempFolder, Translate translate, QWidget* parent)
    : QDialog(parent), settings_(settings), tempFolder_(std::move(tempFolder)), translate_(std::move(translate)),
      observer_(std::make_shared<Observer>(this)) {
    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    blockMap_ = new CBlockMapCtrl(this);
    blockMap_->setMinimumSize(300, 100);
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    // The scroll bar spans 0..100, and OnScroll maps its value to a fraction of the block map.
    scroll_->setRange(0, 100);
    scroll_->setSingleStep(5);
    scroll_->setPageStep(5);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    fileName_ = new QLabel(this);
    button_ = new QPushButton(this);
    // The button is not auto-default, so Enter never presses Cancel; keyPressEvent also swallows
    // Enter.
    button_->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(blockMap_, 1);
    layout->addWidget(scroll_);
    layout->addWidget(progress_);
    layout->addWidget(fileName_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_);
    layout->addLayout(buttons);

    connect(button_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) { OnScroll(action); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        int row = item ? list_->indexOfTopLevelItem(item) : -1;
        // With no current item, or a row outside the receiver list, the selection stays unchanged.
        if (row < 0 || row >= static_cast<int>(receivers_.size())) return;
        selectedRow_ = row;
        ShowBlockMap(row);
    });
}

// Stops any running engine before the widgets and the observer's target go away.
CFileTransferDlg::~CFileTransferDlg() { OnOK(); }

// Without a translator, the key is returned unchanged.
WString CFileTransferDlg::Tr(WStringView key) const { return translate_ ? translate_(key) : WString(key); }

WString CFileTransferDlg::NameOrAddress(int row) const {
    auto r = static_cast<std::size_t>(row);
    if (r < names_.size() && !names_[r].empty()) return names_[r];
    // Prefers a nonempty name, then the dotted address, then an empty string for a row past the
    // receiver list.
    return r < receivers_.size() ? FromUtf8(FormatIPv4(receivers_[r])) : WString();
}

WString CFileTransferDlg::PromptText(ft::PromptKind kind, const std::vector<int>& rows) const {
    WString text;
    if (kind == ft::PromptKind::CannotConnect) {
        // A connect failure names only the first listed row; the three answer lines describe
        // aborting everything, retrying, or skipping this student.
        text = Tr(u"Cannot connect to the student:") + (rows.empty() ? WString() : NameOrAddress(rows.front())) +
               u"    \n" + u"\n\n\n" + Tr(u"Abort: Abort all filetransfer action...") + u"\n" +
               Tr(u"Retry: Continue retry last action...") + u"\n" + Tr(u"Ignore: Ignore this student and try another...") +
               u"\n";
        return text;
    }
    text = Tr(kind == ft::PromptKind::CannotCreate ? u"Receivers who cannot create file:" : u"Receivers who has guage hole:") +
           u"\n";
    // Every affected receiver is listed, each followed by four spaces.
    for (int row : rows) text += NameOrAddress(row) + u"    ";
    text += u"\n\n\n" + Tr(u"Abort: Abort this file's transfer and try next file...") + u"\n" +
            Tr(u"Retry: Continue try to transfer file...") + u"\n" + Tr(u"Ignore: Ignore the error and continue next step...") +
            u"\n";
    return text;
}

bool CFileTransferDlg::SetParams(bool teacher, bool sender, int classroom, int multicast) {
    teacher_ = teacher;
    sender_ = sender;
    classroom_ = classroom;
    multicast_ = multicast;
    // Always returns true; the values take effect at the next Start.
    return true;
}

void CFileTransferDlg::SetFileList(const std::vector<WString>& paths) { files_ = paths; }

void CFileTransferDlg::SetDestDir(const WString& path) {
    destDir_ = path;
    // A trailing slash is added unless the path already ends in either kind, so "D:\in" becomes
    // "D:\in/" and an empty path becomes "/".
    if (destDir_.empty() || (destDir_.back() != u'\\' && destDir_.back() != u'/')) destDir_ += u'/';
}

void CFileTransferDlg::SetReceivers(const std::vector<std::uint32_t>& addresses) {
    receivers_ = addresses;
    // Addresses beyond ft::kMaxReceivers are dropped.
    if (receivers_.size() > ft::kMaxReceivers) receivers_.resize(ft::kMaxReceivers);
}

void CFileTransferDlg::SetReceiverNames(const std::vector<WString>& names) { names_ = names; }

void CFileTransferDlg::SetClassName(const WString& name) {
    // An empty name keeps the previous class name.
    if (!name.empty()) className_ = name;
}

void CFileTransferDlg::SetTeacherAddress(std::uint32_t address) { teacherAddress_ = address; }

void CFileTransferDlg::OpenReceiving(int mode) {
    // Mode 0 stops any job; mode 1 opens a multicast distribution receiver; any other value opens
    // a collection supplier to the teacher. The classroom number is kept in every case.
    if (mode == 0) {
        Close();
        return;
    }
    SetParams(false, mode == 2, classroom_, mode == 1 ? 1 : 0);
    Run();
}

void CFileTransferDlg::Close() {
    // Does nothing when the dialog is hidden and idle.
    if (isVisible() || JobRunning()) OnOK();
}

bool CFileTransferDlg::JobRunning() const { return distSender_ || distReceiver_ || collector_ || supplier_; }

void CFileTransferDlg::Run() {
    Start();
    // exec is skipped when Start found nothing to do, so no empty dialog blocks the caller.
    if (!stopping_ && JobRunning()) exec();
}

void CFileTransferDlg::BuildList() {
    list_->clear();
    // With names, the columns are name, status and gauge. Without names, the address sits in the
    // first column under the status heading, and the gauge is in the second.
    const bool names = !names_.empty();
    if (names)
        list_->setHeaderLabels({Q(Tr(u"Ftp Name")), Q(Tr(u"Ftp Status")), Q(Tr(u"Ftp Guage(%)"))});
    else
        list_->setHeaderLabels({Q(Tr(u"Ftp Status")), Q(Tr(u"Ftp Guage(%)"))});
    list_->header()->resizeSection(0, names ? 140 : 120);
    list_->header()->resizeSection(1, names ? 120 : 100);
    for (std::size_t i = 0; i < receivers_.size(); ++i) {
        auto* item = new QTreeWidgetItem(list_);
        // A receiver past the end of the name list shows its address.
        WString first = names && i < names_.size() ? names_[i] : FromUtf8(FormatIPv4(receivers_[i]));
        item->setText(0, Q(first));
        item->setText(1, Q(Tr(u"ready...")));
    }
}

void CFileTransferDlg::Start() {
    stopping_ = false;
    // Every widget is reset, so a reused dialog starts a new job from a blank state.
    selectedRow_ = 0;
    setWindowTitle(Q(Tr(u"File Transfer")));
    fileName_->setText(Q(Tr(u"File Name:")));
    button_->setText(Q(Tr(u"Cancel")));
    progress_->setValue(0);
    scroll_->setValue(0);
    blockMap_->Reset();
    // Students see no list and no button, only the map, progress bar and file name.
    list_->setVisible(teacher_);
    button_->setVisible(teacher_);
    if (teacher_ && (files_.empty() || receivers_.empty())) {
        stopping_ = true;  // nothing to do: the job closes at once
        return;
    }
    std::vector<ft::Receiver> rows;
    for (std::size_t i = 0; i < receivers_.size(); ++i)
        rows.push_back({receivers_[i], i < names_.size() ? names_[i] : WString()});
    if (teacher_) BuildList();

    bool ok = true;
    // Teacher plus sender distributes and teacher alone collects; a student either receives
    // multicast distributions or supplies files to a collecting teacher.
    if (teacher_ && sender_) {
        ft::DistributionSender::Options options;
        options.classroom = classroom_;
        options.settings = settings_;
        distSender_ = std::make_unique<ft::DistributionSender>(options, rows, *observer_);
        std::vector<std::filesystem::path> sources;
        for (const WString& f : files_) sources.emplace_back(ToUtf8(f));
        // Paths are converted to UTF-8 for std::filesystem.
        ok = distSender_->Start(sources, destDir_);
    } else if (teacher_) {
        ft::CollectionTeacher::Options options;
        collector_ = std::make_unique<ft::CollectionTeacher>(options, rows, files_, ToUtf8(destDir_), className_, *observer_);
        ok = collector_->Start();
    } else if (multicast_) {
        distReceiver_ = std::make_unique<ft::DistributionReceiver>(tempFolder_, *observer_);
        ok = distReceiver_->Open(classroom_);
    } else {
        ft::CollectionStudent::Options options;
        options.teacher = teacherAddress_;
        supplier_ = std::make_unique<ft::CollectionStudent>(options, *observer_);
        ok = supplier_->Start();
    }
    // A failed start leaves the engine in place, so the dialog still opens and shows the failure
    // text until the button stops it.
    if (!ok) fileName_->setText(Q(Tr(u"Transfer failed:")));
}

void CFileTransferDlg::OnOK() {
    // A repeat call after stopping only closes a dialog still on screen, so the destructor's call
    // and JobEnded's call after the button do no more.
    if (stopping_ && !JobRunning()) {
        if (isVisible()) done(QDialog::Accepted);
        return;
    }
    stopping_ = true;
    blockMap_->Reset();
    // Each engine's Stop ends its workers first, then sends its closing
    // datagrams (FT_ENDFILE, FT_CANCEL when a file was under way), then
    // closes its sockets.
    if (distSender_) distSender_->Stop();
    if (distReceiver_) distReceiver_->Close();
    if (collector_) collector_->Stop();
    if (supplier_) supplier_->Stop();
    // The engines are freed only after all of them have been stopped or closed.
    distSender_.reset();
    distReceiver_.reset();
    collector_.reset();
    supplier_.reset();
    // Ends exec's loop with Accepted; a hidden dialog is left alone.
    if (isVisible()) done(QDialog::Accepted);
}

void CFileTransferDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the event stops QDialog from turning these keys into reject or a
        // default-button press.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Left empty, so Esc and the close box cannot end a running job.
void CFileTransferDlg::reject() {}

void CFileTransferDlg::ShowRow(int row, const WString& status, const WString& gauge) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return;
    // When names fill column 0, the status goes in column 1. Otherwise the status goes to the
    // first column's tooltip, and the gauge moves to column 1.
    const int statusColumn = names_.empty() ? 0 : 1;
    // Without names the first column keeps the address; the status replaces nothing.
    if (!names_.empty()) item->setText(statusColumn, Q(Tr(status)));
    item->setText(statusColumn + 1, Q(IsNumber(gauge) ? gauge : Tr(gauge)));
    if (names_.empty()) item->setToolTip(0, Q(Tr(status)));
}

void CFileTransferDlg::ShowBlockMap(int row) {
    PacketBitmap bitmap;
    // The first engine that exists supplies the bitmap: a teacher's engines take the row, while a
    // student's have a single bitmap. With no engine, the map keeps what it shows.
    if (distSender_) bitmap = distSender_->Bitmap(row);
    else if (collector_) bitmap = collector_->Bitmap(row);
    else if (distReceiver_) bitmap = distReceiver_->Bitmap();
    else if (supplier_) bitmap = supplier_->Bitmap();
    else return;
    auto bytes = bitmap.Bytes();
    // The bytes are copied, so the control holds no view into the engine's bitmap.
    blockMap_->SetBits(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), bitmap.PacketCount());
}

void CFileTransferDlg::OnScroll(int action) {
    int pos = scroll_->value();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
    // Every forward action moves 5, whether line or page; the backward ones move -5.
    case QAbstractSlider::SliderToMaximum: pos += 5; break;
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
    case QAbstractSlider::SliderToMinimum: pos -= 5; break;
    // Dragging and any other action take the slider's own position.
    default: pos = scroll_->sliderPosition(); break;
    }
    pos = std::clamp(pos, 0, 100);
    scroll_->setSliderPosition(pos);
    // Example: a value of 98 with a forward step gives 103, which is clamped to 100, so the map is
    // placed at 1.0.
    blockMap_->SetPos(pos / 100.0);
}
