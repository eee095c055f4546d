// The program's capture-device manager: the names of the video inputs, audio
// inputs and audio renderers the device enumerator lists, which of each is
// selected (persisted in [Setting] of the settings file), the selected capture
// filters bound on demand and cached, and the property dialogs the bound
// devices offer.
//
// Monikers sit in 30 slots, ten per category: 0 to 9 video inputs (slot 0 is
// "No video capture device"), 10 to 19 audio inputs, 20 to 29 audio
// renderers. Devices beyond a category's ten slots are left out of the lists
// (they never spill into the next category's slots), and a device whose name
// cannot be read is skipped without using a slot, so list index i always
// maps to slot i (video), 10+i (audio input) and 20+i (renderer).
//
// It is also the classroom controller's capture-device service
// (ICaptureDevices: the video probe and the microphone switch).
//
// Main thread only.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Text.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/com/Moniker.h"
#include "platform/dshow/CaptureInterfaces.h"
#include "station/services/ICaptureDevices.h"

// Opens the property frame of an object with its pages at (x, y) relative to
// the owner window; installed by the program (Qt), absent in the Qt-free layers.
using PropertyFrameOpener = std::function<HRESULT(HWND owner, int x, int y, IUnknown* object, const CAUUID& pages)>;

class CCaptureDevices : public ICaptureDevices {
public:
    static constexpr int kSlotsPerCategory = 10;
    static constexpr int kSlotCount = 30;

    // Reads the four device indexes from [Setting] of settingsFile.
    explicit CCaptureDevices(std::string settingsFile);
    // Writes the four device indexes back.
    ~CCaptureDevices() override;

    void EnumDevices();
    void ReleaseMonikers();
    void GetVideoCaptureFilter(IBaseFilter** out);
    void GetAudioCaptureFilter(IBaseFilter** out);
    void ResetVideoCaptureFilter();
    void ResetAudioCaptureFilter() override;
    void SetVideoMoniker(IMoniker* moniker);
    void SetAudioMoniker(IMoniker* moniker);
    bool HasVideoCapture() const override { return m_pVideoCapture != nullptr; }
    // Fills m_DialogNames and m_nDialogPos; 0 when the private graph cannot be made.
    int BuildDialogList();
    void ShowDialog(HWND owner);
    // Makes the selected audio renderer the device the platform's audio
    // renderer plays on (EnumDevices does it; call again after changing m_nAudioOutputIndex).
    void ApplyAudioOutput();
    void SetPropertyFrameOpener(PropertyFrameOpener opener) { opener_ = std::move(opener); }

    IBaseFilter* m_pVideoCapture = nullptr;
    IBaseFilter* m_pAudioCapture = nullptr;
    IMoniker* m_pVideoMoniker = nullptr;
    IMoniker* m_pAudioMoniker = nullptr;
    IMoniker* m_pMonikers[kSlotCount] = {};
    std::vector<WString> m_VideoInputNames;
    std::vector<WString> m_AudioInputNames;
    std::vector<WString> m_AudioOutputNames;
    int m_nVideoInputCount = 0;
    int m_nAudioInputCount = 0;
    int m_nAudioOutputCount = 0;
    int m_nVideoInputIndex = 0;
    int m_nAudioInputIndex = 0;
    int m_nAudioOutputIndex = 0;
    int m_nDialogChoice = 0;
    int m_nFirstAudioInputIndex = 0;
    int m_nSecondAudioInputIndex = 0;
    std::vector<WString> m_DialogNames;
    int m_nDialogPos[12];

private:
    // Fills slots first..first+9 with the category's devices; the names
    // found, or nullopt when the category could not be opened.
    std::optional<std::vector<WString>> EnumCategory(ICreateDevEnum* devEnum, REFCLSID category, int firstSlot, int maxDevices);
    void ReleaseSlots();
    struct PrivateGraph;
    bool MakePrivateGraph(PrivateGraph& g);

    std::string settingsFile_;
    PropertyFrameOpener opener_;
};

// The text of entry 0 of the video list.
inline constexpr char16_t kNoVideoCaptureDevice[] = u"No video capture device";
