/*
 * Implements the Device setup page, which reads recording and capture settings from the Setting
 * section of the dll ini. It shows video, audio and record-source lists built from the shared
 * capture devices and the mixers, and writes back only values that differ from what was read. The
 * constructor reads every key and keeps the raw values in read_. OnInitDialog fills the lists,
 * then RestoreSelections matches the saved names to devices, mixers and sources. The change
 * handlers keep the fields, the saved names and the devices' indexes in step through UpdateData
 * and SaveSelections. OnOK selects the record sources on the mixers, and Save compares each value
 * against read_.
 */
#include "tools/setup/CDevicePage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "media/devices/CCaptureDevices.h"
#include "media/mixer/CMixer.h"
#include "platform/base/DebugLog.h"
#include "platform/ini/Profile.h"
#include "tools/setup/CSetupSheet.h"
#include "tools/setup/Tr.h"

namespace {

QStringList Names(const std::vector<WString>& names) {
    QStringList list;
    for (const auto& n : names) list << ToQString(n);
    return list;
}

// Only the first kStored entries have per-device slots in the arrays, so a video entry or mixer
// index is checked with this before indexing; -1, meaning no selection, fails the check.
bool InStore(int index) { return index >= 0 && index < CDevicePage::kStored; }

}  // namespace

CDevicePage::CDevicePage(const SetupContext& context, QWidget* parent)
    : CSetupPage(parent),
      context_(context),
      devices_(context.devices),
      video_(new QComboBox),
      dialogs_(new QComboBox),
      captureFile_(new QComboBox),
      videoName_(new QLabel),
      audio_(new QComboBox),
      source_(new QComboBox),
      secondAudio_(new QComboBox),
      secondSource_(new QComboBox),
      combine_(new QCheckBox) {
    // For each slot i the keys RecSource<i>, RecSourceSecond<i> and CaptureMode<i> default to 0
    // when absent.
    const std::string& f = context_.dllIni;
    for (int i = 0; i < kStored; ++i) {
        m_nRecSource[i] = ini::ReadInt(f, u"Setting", FormatW("RecSource%d", i), 0);
        m_nRecSourceSecond[i] = ini::ReadInt(f, u"Setting", FormatW("RecSourceSecond%d", i), 0);
        m_nCaptureMode[i] = ini::ReadInt(f, u"Setting", FormatW("CaptureMode%d", i), 0);
    }
    m_nFirstMixer = ini::ReadInt(f, u"Setting", u"OtherSoundIndex", 0);
    m_nRecordSource = ini::ReadInt(f, u"Setting", u"OtherSoundOptionIndex", 0);
    m_nSecondMixer = ini::ReadInt(f, u"Setting", u"RealtimeSoundIndex", 0);
    m_nSecondRecordSource = ini::ReadInt(f, u"Setting", u"RealtimeSoundOptionIndex", 0);
    firstOwn_ = ini::ReadInt(f, u"Setting", u"FirstOwnNameIndex", 0);
    secondOwn_ = ini::ReadInt(f, u"Setting", u"SecondOwnNameIndex", 0);
    const int combine = ini::ReadInt(f, u"Setting", u"CombineTwoSound", 0);
    // Any positive value counts as combined, while read_ keeps the raw number rather than the 0/1
    // flag.
    m_bCombine = combine > 0 ? 1 : 0;
    const int captureMode = ini::ReadInt(f, u"Setting", u"CaptureMode", 0);
    m_nCaptureFile = captureMode;
    // The saved device and source names let RestoreSelections find the same entries again even
    // when their list positions change.
    otherSoundName_ = ini::ReadString(f, u"Setting", u"OtherSoundName", u"", 260);
    realtimeSoundName_ = ini::ReadString(f, u"Setting", u"RealtimeSoundName", u"", 260);
    firstSndOptName_ = ini::ReadString(f, u"Setting", u"FirstSndOptName", u"", 260);
    secondSndOptName_ = ini::ReadString(f, u"Setting", u"SecondSndOptName", u"", 260);
    // Snapshot of what was read; Save hands each of these values to the write helpers next to the
    // current value.
    read_ = {m_nRecSource, m_nCaptureMode, m_nFirstMixer, m_nRecordSource, m_nSecondMixer, m_nSecondRecordSource,
             firstOwn_, secondOwn_, combine, captureMode, otherSoundName_, realtimeSoundName_, firstSndOptName_,
             secondSndOptName_};

    auto* layout = new QVBoxLayout(this);
    auto* capture = new QGroupBox(Tr(u"Capture Device"));
    auto* cg = new QGridLayout(capture);
    cg->addWidget(new QLabel(Tr(u"Can choose video capture device.")), 0, 0, 1, 3);
    cg->addWidget(video_, 1, 0, 1, 3);
    cg->addWidget(new QLabel(Tr(u"Can set capture device format.")), 2, 0, 1, 3);
    cg->addWidget(dialogs_, 3, 0, 1, 2);
    auto* setting = new QPushButton(Tr(u"Setting"));
    cg->addWidget(setting, 3, 2);
    cg->addWidget(new QLabel(Tr(u"The capture file is:")), 4, 0);
    cg->addWidget(captureFile_, 4, 1, 1, 2);
    videoName_->hide();
    cg->addWidget(videoName_, 5, 0);
    layout->addWidget(capture);
    auto* custom = new QGroupBox(Tr(u"Customize capture file"));
    auto* ag = new QGridLayout(custom);
    ag->addWidget(new QLabel(Tr(u"Can choose audio capture device.")), 0, 0, 1, 2);
    ag->addWidget(audio_, 1, 0, 1, 2);
    ag->addWidget(new QLabel(Tr(u"The record source is:")), 2, 0);
    ag->addWidget(source_, 2, 1);
    ag->addWidget(new QLabel(Tr(u"The second audio capture is:")), 3, 0, 1, 2);
    ag->addWidget(secondAudio_, 4, 0, 1, 2);
    ag->addWidget(new QLabel(Tr(u"The  second record source is:")), 5, 0);
    ag->addWidget(secondSource_, 5, 1);
    combine_->setText(Tr(u"combine"));
    combine_->hide();
    ag->addWidget(combine_, 6, 0);
    layout->addWidget(custom);
    layout->addStretch(1);

    // activated is emitted only on a user's choice, not on setCurrentIndex, so filling the lists
    // in code does not run these handlers.
    connect(video_, &QComboBox::activated, this, [this] { OnVideoDeviceChanged(); });
    connect(audio_, &QComboBox::activated, this, [this] { OnAudioDeviceChanged(); });
    connect(setting, &QPushButton::clicked, this, [this] { OnSetting(); });
    connect(captureFile_, &QComboBox::activated, this, [this] { OnCaptureFileChanged(); });
    connect(source_, &QComboBox::activated, this, [this] { OnRecordSourceChanged(); });
    connect(secondSource_, &QComboBox::activated, this, [this] { OnSecondRecordSourceChanged(); });
    connect(secondAudio_, &QComboBox::activated, this, [this] { OnSecondAudioDeviceChanged(); });
}

QString CDevicePage::Caption() const { return Tr(u"Device"); }

// With a devices object the live index is used, since FillDeviceLists and RestoreSelections move
// it to match saved names; without one the ini value stands.
int CDevicePage::FirstOwnNameIndex() const { return devices_ != nullptr ? devices_->m_nFirstAudioInputIndex : firstOwn_; }
int CDevicePage::SecondOwnNameIndex() const { return devices_ != nullptr ? devices_->m_nSecondAudioInputIndex : secondOwn_; }

int CDevicePage::VideoEntry() const { return video_->currentIndex(); }

std::vector<WString> CDevicePage::SourceNames(int mixer) const {
    std::vector<WString> names;
    // A negative mixer gives an empty list.
    if (mixer >= 0) CMixer::GetRecordSourceNames(names, mixer);
    return names;
}

// Returns each mixer whose product name equals the device name ignoring case, in mixer order; an
// empty name matches none. Callers that loop over the result keep the last match, while
// OnAudioDeviceChanged keeps the first.
std::vector<int> CDevicePage::MatchingMixers(WStringView device) const {
    std::vector<int> found;
    const int count = CMixer::GetMixerCount();
    for (int m = 0; m < count; ++m) {
        if (!device.empty() && EqualsNoCase(CMixer::GetProductName(m), device)) found.push_back(m);
    }
    return found;
}

// Pulls control state into the fields, the reverse of UpdateControls.
void CDevicePage::UpdateData() {
    // An empty list has no selection to take: the field keeps its value.
    if (captureFile_->count() > 0) m_nCaptureFile = captureFile_->currentIndex();
    if (source_->count() > 0) m_nRecordSource = source_->currentIndex();
    if (secondSource_->count() > 0) m_nSecondRecordSource = secondSource_->currentIndex();
    m_bCombine = combine_->isChecked() ? 1 : 0;
}

// An index at or past a list's end is skipped, so a field that names an entry the list lacks
// leaves the list's current selection in place.
void CDevicePage::UpdateControls() {
    if (m_nCaptureFile < captureFile_->count()) captureFile_->setCurrentIndex(m_nCaptureFile);
    if (m_nRecordSource < source_->count()) source_->setCurrentIndex(m_nRecordSource);
    if (m_nSecondRecordSource < secondSource_->count()) secondSource_->setCurrentIndex(m_nSecondRecordSource);
    combine_->setChecked(m_bCombine != 0);
}

// Order matters here. The device lists come first, then RestoreSelections, which reads the audio
// selection to find mixers, then the dialog list. The capture-file list is refilled after
// UpdateControls, so its choice is set again below from the video entry's stored mode or from
// m_nCaptureFile.
void CDevicePage::OnInitDialog() {
    if (CSetupSheet* sheet = Sheet()) {
        const char16_t* captions[] = {u"Device", u"Operate", u"Skin", u"Color", u"Temporany path"};
        // The first five tabs get fixed captions, and a sixth takes its page's own caption.
        for (int i = 0; i < 5 && i < sheet->PageCount(); ++i) sheet->SetTabText(i, Tr(captions[i]));
        if (sheet->PageCount() > 5) sheet->SetTabText(5, sheet->Page(5)->Caption());
    }
    // The indexes read from the ini seed the devices object before the lists use them.
    if (devices_ != nullptr) {
        devices_->m_nFirstAudioInputIndex = firstOwn_;
        devices_->m_nSecondAudioInputIndex = secondOwn_;
    }
    FillDeviceLists();
    RestoreSelections();
    FillDialogList();
    if (VideoEntry() >= 0) videoName_->setText(video_->currentText());
    UpdateControls();
    captureFile_->clear();
    captureFile_->addItems({Tr(u"wav file"), Tr(u"avi file")});
    const bool hasVideo = devices_ != nullptr && devices_->HasVideoCapture();
    captureFile_->setEnabled(hasVideo);
    // Without video capture, the stored mode of the current video entry goes back to 0, the wav
    // entry.
    if (!hasVideo && InStore(VideoEntry())) m_nCaptureMode[VideoEntry()] = 0;
    if (VideoEntry() >= 0) {
        const int mode = InStore(VideoEntry()) ? m_nCaptureMode[VideoEntry()] : 0;
        // Only mode 1 selects "avi file"; any other stored value shows "wav file", so a stored 3
        // shows index 0.
        captureFile_->setCurrentIndex(mode == 1 ? 1 : 0);
    } else if (m_nCaptureFile >= 0 && m_nCaptureFile < 2) {
        captureFile_->setCurrentIndex(m_nCaptureFile);
    }
}

// Lists are cleared first so refilling never appends to old entries; with no devices object they
// stay empty.
void CDevicePage::FillDeviceLists() {
    video_->clear();
    audio_->clear();
    secondAudio_->clear();
    if (devices_ == nullptr) return;
    video_->addItems(Names(devices_->m_VideoInputNames));
    // An index past the list's end selects nothing (-1).
    video_->setCurrentIndex(devices_->m_nVideoInputIndex < video_->count() ? devices_->m_nVideoInputIndex : -1);
    const auto& inputs = devices_->m_AudioInputNames;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        audio_->addItem(ToQString(inputs[i]));
        // A saved name matching an input (ignoring case) overrides the stored first index; if
        // several inputs match, the last one wins.
        if (!otherSoundName_.empty() && EqualsNoCase(otherSoundName_, inputs[i])) {
            devices_->m_nFirstAudioInputIndex = static_cast<int>(i);
        }
        DebugLogf("setup", "%s", ToUtf8(inputs[i]).c_str());
    }
    audio_->setCurrentIndex(devices_->m_nFirstAudioInputIndex < audio_->count() ? devices_->m_nFirstAudioInputIndex : -1);
    secondAudio_->addItems(Names(inputs));
    // With a single input, both lists show that input whatever the second index says.
    if (inputs.size() == 1) {
        secondAudio_->setCurrentIndex(audio_->currentIndex());
    } else {
        const int second = devices_->m_nSecondAudioInputIndex;
        secondAudio_->setCurrentIndex(second < secondAudio_->count() ? second : -1);
    }
}

// Finds the first mixer and record source from the selected audio device and the saved source
// name, then does the same for the second device, which is found by its saved name rather than by
// its list selection.
void CDevicePage::RestoreSelections() {
    m_strFirstDevice = FromQString(audio_->currentText());
    if (devices_ != nullptr) {
        const auto& inputs = devices_->m_AudioInputNames;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i] == m_strFirstDevice) devices_->m_nFirstAudioInputIndex = static_cast<int>(i);
        }
    }
    // The last mixer whose product name matches becomes the first mixer; with no match the ini
    // value stays.
    for (int m : MatchingMixers(m_strFirstDevice)) m_nFirstMixer = m;
    source_->clear();
    const auto firstNames = SourceNames(m_nFirstMixer);
    source_->addItems(Names(firstNames));
    for (std::size_t i = 0; i < firstNames.size(); ++i) {
        if (firstNames[i] == firstSndOptName_) m_nRecordSource = static_cast<int>(i);
    }
    m_strFirstSource = firstSndOptName_;
    // When the selected audio device is not the saved first device, the two record-source indexes
    // trade places.
    if (!EqualsNoCase(otherSoundName_, FromQString(audio_->currentText()))) std::swap(m_nRecordSource, m_nSecondRecordSource);
    if (m_nFirstMixer >= 0 && m_nRecordSource < source_->count()) source_->setCurrentIndex(m_nRecordSource);

    m_strSecondDevice = realtimeSoundName_;
    if (devices_ != nullptr) {
        const auto& inputs = devices_->m_AudioInputNames;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i] == m_strSecondDevice) devices_->m_nSecondAudioInputIndex = static_cast<int>(i);
        }
    }
    for (int m : MatchingMixers(m_strSecondDevice)) m_nSecondMixer = m;
    secondSource_->clear();
    const auto secondNames = SourceNames(m_nSecondMixer);
    secondSource_->addItems(Names(secondNames));
    for (std::size_t i = 0; i < secondNames.size(); ++i) {
        if (secondNames[i] == secondSndOptName_) m_nSecondRecordSource = static_cast<int>(i);
    }
    m_strSecondSource = secondSndOptName_;
    if (m_nSecondMixer >= 0 && m_nSecondRecordSource < secondSource_->count()) {
        secondSource_->setCurrentIndex(m_nSecondRecordSource);
    }
    if (devices_ != nullptr && devices_->m_nSecondAudioInputIndex < secondAudio_->count()) {
        secondAudio_->setCurrentIndex(devices_->m_nSecondAudioInputIndex);
    }
    UpdateControls();
}

// BuildDialogList runs each time so the list follows the devices' current state, and the first
// dialog is selected.
void CDevicePage::FillDialogList() {
    dialogs_->clear();
    if (devices_ == nullptr) return;
    devices_->BuildDialogList();
    dialogs_->addItems(Names(devices_->m_DialogNames));
    if (dialogs_->count() > 0) dialogs_->setCurrentIndex(0);
}

// Writes the page's selections into the shared devices object; a list with no selection leaves its
// index unchanged. The first audio choice sets both the first and the general audio index.
void CDevicePage::SaveSelections() {
    UpdateData();
    if (devices_ == nullptr) return;
    if (audio_->currentIndex() >= 0) {
        devices_->m_nFirstAudioInputIndex = audio_->currentIndex();
        devices_->m_nAudioInputIndex = audio_->currentIndex();
    }
    if (secondAudio_->currentIndex() >= 0) devices_->m_nSecondAudioInputIndex = secondAudio_->currentIndex();
    if (video_->currentIndex() >= 0) devices_->m_nVideoInputIndex = video_->currentIndex();
    if (dialogs_->currentIndex() >= 0) devices_->m_nDialogChoice = dialogs_->currentIndex();
}

void CDevicePage::EnableCaptureFile() {
    const bool hasVideo = devices_ != nullptr && devices_->HasVideoCapture();
    captureFile_->setEnabled(hasVideo);
    if (!hasVideo && InStore(VideoEntry())) m_nCaptureMode[VideoEntry()] = 0;
}

// Selections are saved before the video filter is reset, so the reset sees the new video index;
// the capture-file choice then comes from this entry's stored mode.
void CDevicePage::OnVideoDeviceChanged() {
    SaveSelections();
    if (devices_ != nullptr) devices_->ResetVideoCaptureFilter();
    videoName_->setText(video_->currentText());
    FillDialogList();
    EnableCaptureFile();
    if (InStore(VideoEntry())) captureFile_->setCurrentIndex(m_nCaptureMode[VideoEntry()] == 1 ? 1 : 0);
    UpdateData();
}

void CDevicePage::OnAudioDeviceChanged() {
    UpdateData();
    source_->clear();
    m_strFirstDevice = FromQString(audio_->currentText());
    const auto matches = MatchingMixers(m_strFirstDevice);
    // Without a matching mixer, the source list is read from mixer 0 while m_nFirstMixer and the
    // saved name stay unchanged.
    int mixer = 0;
    if (!matches.empty()) {
        m_nFirstMixer = matches.front();
        mixer = matches.front();
        otherSoundName_ = m_strFirstDevice;
    }
    source_->addItems(Names(SourceNames(mixer)));
    // When the first mixer has a slot, its stored source is chosen; mixer 1, for example, selects
    // m_nRecSource[1].
    if (audio_->currentIndex() >= 0) source_->setCurrentIndex(InStore(m_nFirstMixer) ? m_nRecSource[m_nFirstMixer] : 0);
    SaveSelections();
    if (devices_ != nullptr) devices_->ResetAudioCaptureFilter();
    FillDialogList();
}

// Works like the first device, except it keeps the last matching mixer and picks from
// m_nRecSourceSecond.
void CDevicePage::OnSecondAudioDeviceChanged() {
    secondSource_->clear();
    m_strSecondDevice = FromQString(secondAudio_->currentText());
    int mixer = 0;
    for (int m : MatchingMixers(m_strSecondDevice)) {
        m_nSecondMixer = m;
        mixer = m;
        realtimeSoundName_ = m_strSecondDevice;
    }
    secondSource_->addItems(Names(SourceNames(mixer)));
    secondSource_->setCurrentIndex(InStore(mixer) ? m_nRecSourceSecond[mixer] : 0);
    SaveSelections();
}

// The chosen source's name is kept, so the next RestoreSelections finds it by name even if its
// position moves.
void CDevicePage::OnRecordSourceChanged() {
    UpdateData();
    m_strFirstSource = FromQString(source_->currentText());
    firstSndOptName_ = m_strFirstSource;
}

void CDevicePage::OnSecondRecordSourceChanged() {
    UpdateData();
    m_strSecondSource = FromQString(secondSource_->currentText());
    secondSndOptName_ = m_strSecondSource;
}

// The capture-file choice is stored per video entry; an entry beyond kStored keeps only
// m_nCaptureFile.
void CDevicePage::OnCaptureFileChanged() {
    UpdateData();
    if (InStore(VideoEntry())) m_nCaptureMode[VideoEntry()] = m_nCaptureFile;
}

void CDevicePage::OnSetting() {
    SaveSelections();
    if (devices_ != nullptr) devices_->ShowDialog(0);
}

// The second mixer's source is selected before the first, and a mixer of -1 skips its step.
void CDevicePage::OnOK() {
    SaveSelections();
    if (m_nSecondMixer >= 0) CMixer::SelectRecordSourceOn(m_nSecondMixer, static_cast<unsigned>(m_nSecondRecordSource));
    if (m_nFirstMixer >= 0) CMixer::SelectRecordSourceOn(m_nFirstMixer, static_cast<unsigned>(m_nRecordSource));
}

// Only per-device slots for existing video inputs, at most kStored, are written; without a devices
// object none are.
void CDevicePage::Save() {
    using setup::WriteIfChanged;
    using setup::WriteIntIfChanged;
    const std::string& f = context_.dllIni;
    const int entries = devices_ != nullptr ? std::min(static_cast<int>(devices_->m_VideoInputNames.size()), kStored) : 0;
    for (int i = 0; i < entries; ++i) {
        WriteIntIfChanged(f, u"Setting", FormatW("RecSource%d", i), read_.recSource[i], m_nRecSource[i]);
        WriteIntIfChanged(f, u"Setting", FormatW("CaptureMode%d", i), read_.captureMode[i], m_nCaptureMode[i]);
    }
    // What the selection handlers chose.
    WriteIntIfChanged(f, u"Setting", u"OtherSoundOptionIndex", read_.recordSource, m_nRecordSource);
    WriteIntIfChanged(f, u"Setting", u"RealtimeSoundOptionIndex", read_.secondRecordSource, m_nSecondRecordSource);
    WriteIfChanged(f, u"Setting", u"OtherSoundName", read_.otherSoundName, otherSoundName_);
    WriteIfChanged(f, u"Setting", u"RealtimeSoundName", read_.realtimeSoundName, realtimeSoundName_);
    WriteIfChanged(f, u"Setting", u"FirstSndOptName", read_.firstSndOptName, firstSndOptName_);
    WriteIfChanged(f, u"Setting", u"SecondSndOptName", read_.secondSndOptName, secondSndOptName_);
    // What the setup command stores of this page.
    WriteIntIfChanged(f, u"Setting", u"OtherSoundIndex", read_.firstMixer, m_nFirstMixer);
    WriteIntIfChanged(f, u"Setting", u"RealtimeSoundIndex", read_.secondMixer, m_nSecondMixer);
    // The own-name indexes come from the devices object when there is one, so the list handlers'
    // changes reach the file.
    WriteIntIfChanged(f, u"Setting", u"FirstOwnNameIndex", read_.firstOwn, FirstOwnNameIndex());
    WriteIntIfChanged(f, u"Setting", u"SecondOwnNameIndex", read_.secondOwn, SecondOwnNameIndex());
    WriteIntIfChanged(f, u"Setting", u"CombineTwoSound", read_.combine, m_bCombine);
    WriteIntIfChanged(f, u"Setting", u"CaptureMode", read_.captureModeKey, m_nCaptureFile);
}
