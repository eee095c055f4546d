// The "Device" page: the video capture device, the audio capture device and
// its recording source, a second audio device with its own source, the
// capture property dialog to open, and whether a capture is stored as WAV
// or AVI. It works on the capture-device manager and the sound-card mixers.
//
// Its settings ([Setting] of dll.ini) are read when the page is constructed.
// The selections its handlers used to write at once are kept and written on
// OK (Save writes only what changed), so Cancel changes no file. The stored
// arrays have ten entries: a mixer number or video entry above 9 shows 0 and
// stores nothing. When the page initialises it also sets the six tab
// captions of the sheet.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <array>

#include "tools/setup/CSetupPage.h"
#include "tools/setup/SetupContext.h"

class CCaptureDevices;

class CDevicePage : public CSetupPage {
public:
    static constexpr int kStored = 10;

    explicit CDevicePage(const SetupContext& context, QWidget* parent = nullptr);

    QString Caption() const override;
    void OnInitDialog() override;
    void OnOK() override;
    void Save() override;

    // Handlers.
    void OnVideoDeviceChanged();
    void OnAudioDeviceChanged();
    void OnSecondAudioDeviceChanged();
    void OnRecordSourceChanged();
    void OnSecondRecordSourceChanged();
    void OnCaptureFileChanged();
    void OnSetting();

    std::array<int, kStored> m_nRecSource{};
    std::array<int, kStored> m_nRecSourceSecond{};
    int m_nSecondMixer = -1;
    int m_nFirstMixer = -1;
    std::array<int, kStored> m_nCaptureMode{};
    WString m_strFirstDevice, m_strSecondDevice;
    WString m_strFirstSource, m_strSecondSource;
    int m_nCaptureFile = -1;
    int m_nRecordSource = -1;
    int m_bCombine = 0;
    int m_nSecondRecordSource = -1;
    // The manager's first and second audio indexes as this page sets them.
    int FirstOwnNameIndex() const;
    int SecondOwnNameIndex() const;

    QComboBox* VideoCombo() const { return video_; }
    QComboBox* AudioCombo() const { return audio_; }
    QComboBox* SourceCombo() const { return source_; }
    QComboBox* SecondAudioCombo() const { return secondAudio_; }
    QComboBox* SecondSourceCombo() const { return secondSource_; }
    QComboBox* CaptureFileCombo() const { return captureFile_; }
    QComboBox* DialogCombo() const { return dialogs_; }

private:
    struct Stored {
        std::array<int, kStored> recSource{}, captureMode{};
        int firstMixer = 0, recordSource = 0, secondMixer = 0, secondRecordSource = 0;
        int firstOwn = 0, secondOwn = 0, combine = 0, captureModeKey = 0;
        WString otherSoundName, realtimeSoundName, firstSndOptName, secondSndOptName;
    };
    void UpdateData();  // controls into fields
    void UpdateControls();
    void FillDeviceLists();
    void RestoreSelections();
    void FillDialogList();
    void SaveSelections();
    void EnableCaptureFile();
    int VideoEntry() const;
    std::vector<WString> SourceNames(int mixer) const;
    // The mixers whose product name equals the device name (no regard to case).
    std::vector<int> MatchingMixers(WStringView device) const;

    SetupContext context_;
    CCaptureDevices* devices_;
    Stored read_;
    WString otherSoundName_, realtimeSoundName_, firstSndOptName_, secondSndOptName_;
    int firstOwn_ = 0, secondOwn_ = 0;
    QComboBox* video_;
    QComboBox* dialogs_;
    QComboBox* captureFile_;
    QLabel* videoName_;
    QComboBox* audio_;
    QComboBox* source_;
    QComboBox* secondAudio_;
    QComboBox* secondSource_;
    QCheckBox* combine_;
};
