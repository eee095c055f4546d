// The conversion progress dialog: the job (CEncodeJob) with a window that
// shows its label, a progress bar and Cancel. Each DoModal runs one job: the
// dialog starts it on a worker thread once shown, keeps the bar up to date
// while the event loop runs, and closes itself with 1 when the job has ended
// (done, failed or cancelled: the controller reads m_bCancel and m_bFailed).
// After "Not found audio compressor!" (and for an unknown job type) the
// dialog stays open until the user closes it, which ends it with IDCANCEL.
//
// Threads: the dialog lives on the main thread. Cancel, Esc and the close
// box stop a running job (the dialog closes when the worker has ended);
// the job's message boxes come from the worker through win::MessageBox.
#pragma once
#include <QDialog>
#include <QTimer>

#include <atomic>
#include <thread>

#include "media/convert/CEncodeJob.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CEncodeDlg : public QDialog, public CEncodeJob {
public:
    explicit CEncodeDlg(QWidget* parent = nullptr);
    // Stops and waits for a job still running (a dialog destroyed mid-job).
    ~CEncodeDlg() override;

    // Runs one job modally: 1 when it ran, IDCANCEL when closed without.
    int DoModal();
    void Cancel() override;
    // Esc and the close box: stop a running job, or close with IDCANCEL.
    void reject() override;
    bool JobRunning() const { return m_worker.joinable(); }

    QProgressBar* m_Progress = nullptr;   // item 1133, 0 to 100
    QLabel* m_pText = nullptr;            // item 1134, m_strLabel
    QPushButton* m_pCancelButton = nullptr;  // item 1182

protected:
    bool OnInitDialog();
    // The job message: starts the job on the worker.
    void OnEncodeJob();

private:
    void OnPoll();

    std::thread m_worker;
    QTimer m_poll;
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_jobEnded{false};
    Outcome m_outcome = Outcome::NoJob;  // written by the worker before m_jobEnded
};
