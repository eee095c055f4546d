// The save dialog of a lesson: the file dialog with a strip of its own, a
// choice of track (Master, Slave, Both) and a "Compress?" box. Which of the
// two shows depends on the chosen file type: a project (".dlp") can be
// compressed, AVI and WMV show neither, any other type the track choice.
// Always Qt's own file dialog (the strip needs its widgets).
//
//   CSaveProjectDlg dlg(false, u"", u"", filter);   // "Desc|*.ext|...||"
//   dlg.SetDefaultExt(u".dlp");
//   dlg.m_nSaveTrack = 0;
//   if (dlg.exec() == QDialog::Accepted) { dlg.GetPathName(); dlg.m_nSaveTrack; dlg.m_bCompress; }
//
// The members hold the controls' last state after exec(), whichever button ended it.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include <QFileDialog>

#include "platform/base/Text.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QRadioButton;

class CSaveProjectDlg final : public QFileDialog {
public:
    // The type a filter description names: ".dlp" from "Project Files (*.dlp)",
    // the text from the first '.' up to the first ')'; empty when there is no
    // '.' before a ')'.
    static WString ExtensionOfType(WStringView description);

    // filter: "description|pattern|description|pattern|...", ended by "||".
    CSaveProjectDlg(bool open, WStringView defaultExt, WStringView fileName, WStringView filter,
                    QWidget* parent = nullptr, std::string settingsFile = {});

    void SetDefaultExt(WStringView ext);
    void SetInitialDir(WStringView folder);
    WString GetPathName() const;
    // The index of the chosen type in the filter list.
    int ChosenType() const;

    int m_nSaveTrack = -1;   // 0 master, 1 slave, 2 both
    int m_bCompress = 0;

    int exec() override;

    // The visible parts (for the program's tests).
    bool CompressShown() const;
    bool TrackChoiceShown() const;
    // Applies the type rule for the chosen type.
    void OnTypeChange();

private:
    void OnInitDialog();
    void ReadBack();
    QString QtFilter(std::size_t index) const;

    std::string settingsFile_;
    std::vector<std::pair<WString, WString>> types_;  // description, pattern
    QGroupBox* trackGroup_ = nullptr;
    QButtonGroup* tracks_ = nullptr;
    QCheckBox* compress_ = nullptr;
};
