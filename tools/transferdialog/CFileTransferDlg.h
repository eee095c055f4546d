// The "File Transfer" dialog: runs one job from start to end (the teacher
// distributing files or collecting them, a student receiving or delivering)
// and shows it: a row per student with status and percentage, the selected
// student's block map with a scroll bar, a progress bar and the file name.
// Esc, Enter and the close box do not end it; only the button (titled
// "Cancel") or the end of the job does.
//
// Threads: the dialog lives on the main thread; the engines' workers report
// through queued calls. Stopping (OnOK) ends the workers in an order that
// cannot cut a datagram or free what a worker still uses: clear and join the
// worker, then the closing datagrams, then the sockets.
#pragma once
#include <QDialog>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Text.h"
#include "station/services/IFileTransfer.h"
#include "tools/filetransfer/TransferObserver.h"
#include "tools/filetransfer/TransferSettings.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class CBlockMapCtrl;

namespace ft {
class DistributionSender;
class DistributionReceiver;
class CollectionTeacher;
class CollectionStudent;
}  // namespace ft

class CFileTransferDlg : public QDialog, public IFileTransfer {
public:
    using Translate = std::function<WString(WStringView)>;

    // settings: the transfer's section of dll.ini; tempFolder: where a
    // student receives distributed files.
    CFileTransferDlg(TransferSettings settings, std::string tempFolder, Translate translate = {},
                     QWidget* parent = nullptr);
    ~CFileTransferDlg() override;

    // IFileTransfer
    void Close() override;
    void OpenReceiving(int mode) override;
    bool SetParams(bool teacher, bool sender, int classroom, int multicast) override;
    void SetFileList(const std::vector<WString>& paths) override;
    void SetDestDir(const WString& path) override;
    void SetReceivers(const std::vector<std::uint32_t>& addresses) override;
    void SetReceiverNames(const std::vector<WString>& names) override;
    void SetClassName(const WString& name) override;
    void SetTeacherAddress(std::uint32_t address) override;
    void Run() override;

    // Opens the job without running a nested loop (Run is Start + exec).
    void Start();
    // Stop and close (the button, the end of the job, Close).
    void OnOK();
    bool JobRunning() const;

    // For tests: the widgets.
    QTreeWidget* List() const { return list_; }
    CBlockMapCtrl* BlockMap() const { return blockMap_; }
    QLabel* FileNameText() const { return fileName_; }
    QProgressBar* Progress() const { return progress_; }
    int SelectedRow() const { return selectedRow_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;  // Esc and the close box: nothing

private:
    class Observer;
    WString Tr(WStringView key) const;
    WString NameOrAddress(int row) const;
    WString PromptText(ft::PromptKind kind, const std::vector<int>& rows) const;
    void BuildList();
    void ShowRow(int row, const WString& status, const WString& gauge);
    void ShowBlockMap(int row);
    void OnScroll(int action);

    TransferSettings settings_;
    std::string tempFolder_;
    Translate translate_;
    bool teacher_ = true;
    bool sender_ = true;
    int classroom_ = 1;
    int multicast_ = 1;
    std::vector<WString> files_;
    WString destDir_;
    std::vector<std::uint32_t> receivers_;
    std::vector<WString> names_;
    WString className_;
    std::uint32_t teacherAddress_ = 0;
    int selectedRow_ = 0;
    bool stopping_ = false;

    std::shared_ptr<Observer> observer_;
    std::unique_ptr<ft::DistributionSender> distSender_;
    std::unique_ptr<ft::DistributionReceiver> distReceiver_;
    std::unique_ptr<ft::CollectionTeacher> collector_;
    std::unique_ptr<ft::CollectionStudent> supplier_;

    QTreeWidget* list_ = nullptr;
    CBlockMapCtrl* blockMap_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* fileName_ = nullptr;
    QPushButton* button_ = nullptr;
};
