/*
 * Runs one encode job per modal run. OnInitDialog resets the bar and texts, then posts OnEncodeJob
 * to the event loop; OnEncodeJob starts RunJob on a worker thread and starts a 50 ms poll timer.
 * The worker only stores the percent, the outcome and the end flag. OnPoll copies these to the bar
 * on the main thread, joins the worker once it has ended, and closes the dialog with 1 except
 * after the NoCompressor and NoJob outcomes.
 */
#include "media/convert/dialog/CEncodeDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/widgets/QtText.h"
#include "platform/win/Messages.h"
#include "station/common/Translation.h"

namespace {
constexpr int kPollMs = 50;
}

CEncodeDlg::CEncodeDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Progress..."));
    auto* layout = new QVBoxLayout(this);
    m_pText = new QLabel(this);
    m_pText->setMinimumWidth(280);
    m_Progress = new QProgressBar(this);
    m_Progress->setRange(0, 100);
    m_pCancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    layout->addWidget(m_pText);
    layout->addWidget(m_Progress);
    layout->addWidget(m_pCancelButton, 0, Qt::AlignHCenter);
    connect(m_pCancelButton, &QPushButton::clicked, this, [this] { Cancel(); });
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { OnPoll(); });
}

CEncodeDlg::~CEncodeDlg() {
    // The timer is stopped first so that no poll can run while the worker is joined and the dialog
    // is torn down.
    m_poll.stop();
    if (m_worker.joinable()) {
        CEncodeJob::Cancel();
        m_worker.join();
    }
}

int CEncodeDlg::DoModal() {
    OnInitDialog();
    return exec();
}

bool CEncodeDlg::OnInitDialog() {
    m_bCancel = false;
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    setWindowTitle(ToQString(GetLangString(u"Encoding...")));
    m_pCancelButton->setText(ToQString(GetLangString(u"&Cancel")));
    m_pText->setText(ToQString(m_strLabel));
    // Posted with zero delay so the job starts only after exec has entered the event loop and the
    // dialog is showing.
    QTimer::singleShot(0, this, [this] { OnEncodeJob(); });
    return true;
}

void CEncodeDlg::OnEncodeJob() {
    // A second job message while a worker still exists is ignored, so one dialog never runs two
    // jobs at once.
    if (m_worker.joinable()) return;
    m_percent = 0;
    m_jobEnded = false;
    m_worker = std::thread([this] {
        m_outcome = RunJob([this](int percent) { m_percent = percent; });
        m_jobEnded = true;
    });
    m_poll.start();
}

void CEncodeDlg::OnPoll() {
    m_Progress->setValue(m_percent);
    if (!m_jobEnded) return;
    m_poll.stop();
    m_worker.join();
    // Set again after the join so the bar shows the worker's final percent, not the value read
    // before the end flag was seen.
    m_Progress->setValue(m_percent);
    if (m_outcome != Outcome::NoCompressor && m_outcome != Outcome::NoJob) done(1);
}

void CEncodeDlg::Cancel() {
    CEncodeJob::Cancel();
    // Without a running job the button closes the dialog.
    if (!m_worker.joinable()) done(win::IDCANCEL);
}

void CEncodeDlg::reject() {
    if (m_worker.joinable()) CEncodeJob::Cancel();
    else done(win::IDCANCEL);
}
