// The "File reclaim" dialog: before recordings are collected the teacher
// chooses the folder that receives them, the file type (.wav or .mp3) and the
// name collected files are given. Run modally; the caller reads the three
// values after IDOK. The dialog writes no setting. Main thread only.
#pragma once
#include <QDialog>

#include <functional>
#include <string>

#include "platform/base/Text.h"

class QLineEdit;
class QRadioButton;

class CReclaimDlg : public QDialog {
public:
    using Translate = std::function<WString(WStringView)>;
    // Picks a folder starting at the given one; empty: cancelled.
    using BrowseFolder = std::function<WString(QWidget* owner, const WString& start)>;
    static constexpr int kMaxClassName = 100;

    // dllIni: read for ReclaimMediaType; collectDir: the collection folder.
    CReclaimDlg(std::string dllIni, WString collectDir, Translate translate = {}, QWidget* parent = nullptr);

    // The values after IDOK: 0 ".wav", 1 ".mp3"; -1 before the dialog opened.
    int m_nFileType = -1;
    WString m_strClassName;
    WString m_strDestDir;

    // Sets texts and values as the dialog opens (exec calls it).
    void OnInitDialog();
    // The browse button; the folder picker may be replaced (tests).
    void OnBrowse();
    void SetBrowseFolder(BrowseFolder browse) { browse_ = std::move(browse); }
    void accept() override;  // reads the controls; a class name over 100 characters keeps it open
    int exec() override;

    QLineEdit* ClassNameEdit() const { return className_; }
    QLineEdit* DestDirEdit() const { return destDir_; }
    QRadioButton* WavButton() const { return wav_; }
    QRadioButton* Mp3Button() const { return mp3_; }

private:
    WString Tr(WStringView key) const;
    void ShowValues();

    std::string dllIni_;
    WString collectDir_;
    Translate translate_;
    BrowseFolder browse_;
    QRadioButton* wav_ = nullptr;
    QRadioButton* mp3_ = nullptr;
    QLineEdit* destDir_ = nullptr;
    QLineEdit* className_ = nullptr;
    class QGroupBox* group_ = nullptr;
    class QLabel* destLabel_ = nullptr;
    class QLabel* classLabel_ = nullptr;
    class QPushButton* ok_ = nullptr;
};
