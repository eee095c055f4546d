// The capture-device manager over the device enumerator: real ALSA devices of
// the test configuration, synthetic cameras, the settings file.
#include <gtest/gtest.h>

#include "media/devices/CCaptureDevices.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/ini/Profile.h"
#include "platform/com/Categories.h"
#include "platform/sound/AudioRenderer.h"
#include "platform/sound/SoundDevices.h"
#include "platform/video/CaptureGraphBuilder.h"
#include "platform/video/V4l2Device.h"
#include "platform/video/VideoDevices.h"
#include "support/AlsaFileDevice.h"
#include "support/SyntheticCamera.h"
#include "support/TempDir.h"

namespace {

// Reads a device moniker's FriendlyName through its property bag; a null moniker, a failed bind, a
// read other than S_OK or a non-text value each give an empty name.
WString NameOf(IMoniker* m) {
    ComPtr<IPropertyBag> bag;
    PropertyValue v;
    if (!m || FAILED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress())) ||
        bag->Read(u"FriendlyName", &v) != S_OK || !v.Text())
        return {};
    return *v.Text();
}

class CaptureDevicesTest : public ::testing::Test {
protected:
    // Points LX_COM_REGISTRY at a file in this test's temporary folder before the platform, sound,
    // video and capture-graph classes are registered; settings_ names an INI file that exists only
    // once a test or a destructor writes it.
    void SetUp() override {
        setenv("LX_COM_REGISTRY", tmp_.File("registry").c_str(), 1);
        dshow::RegisterPlatformClasses();
        sound::RegisterSoundDevices();
        video::RegisterVideoDevices();
        video::RegisterCaptureGraphBuilder();
        settings_ = tmp_.File("dll.ini");
    }
    TempDir tmp_;
    std::string settings_;
};

TEST_F(CaptureDevicesTest, WithoutDevicesOnlyTheNoDeviceEntryAndIndexesFallBack) {
    // Skipped on a machine with a real V4L2 camera, since the expected lists assume none.
    if (!video::ListV4l2Devices().empty()) GTEST_SKIP() << "this machine has a camera";
    // Every stored index points past the lists that will exist.
    ini::WriteInt(settings_, u"Setting", u"VideoInputDeviceIndex", 3);
    ini::WriteInt(settings_, u"Setting", u"AudioInputDeviceIndex", 2);
    ini::WriteInt(settings_, u"Setting", u"SecondAudioInputDeviceIndex", 1);
    ini::WriteInt(settings_, u"Setting", u"AudioOutputDeviceIndex", 4);
    {
        CCaptureDevices devices(settings_);
        // The constructor takes the stored indexes as they are; only EnumDevices checks them
        // against the lists.
        EXPECT_EQ(devices.m_nVideoInputIndex, 3);
        EXPECT_EQ(devices.m_nSecondAudioInputIndex, 1);
        devices.EnumDevices();
        EXPECT_EQ(devices.m_VideoInputNames, std::vector<WString>{u"No video capture device"});
        EXPECT_EQ(devices.m_nVideoInputCount, 1);
        // With a single video entry the index 3 falls back to 0, and the output index 4 likewise
        // falls back to 0.
        EXPECT_EQ(devices.m_nVideoInputIndex, 0);
        EXPECT_EQ(devices.m_nAudioOutputIndex, 0);
        EXPECT_FALSE(devices.HasVideoCapture());
        // Entry 0 binds nothing, now or later.
        devices.ResetVideoCaptureFilter();
        EXPECT_FALSE(devices.HasVideoCapture());
        // Monikers are released before the object leaves scope, and its destructor then saves the
        // current indexes.
        devices.ReleaseMonikers();
    }
    // The destructor wrote the indexes back.
    EXPECT_EQ(ini::ReadInt(settings_, u"Setting", u"VideoInputDeviceIndex", -1), 0);
    EXPECT_EQ(ini::ReadInt(settings_, u"Setting", u"AudioOutputDeviceIndex", -1), 0);
}

TEST_F(CaptureDevicesTest, SlotsPerCategoryNeverSpillIntoTheNext) {
    AlsaFileDevice alsa(tmp_.Path().string());
    std::vector<WString> names;
    // Twelve synthetic cameras, more than the video block can hold.
    for (int i = 0; i < 12; ++i) names.push_back(u"Camera " + FromUtf8(std::to_string(i)));
    SyntheticCameras cams(names);
    CCaptureDevices devices(settings_);
    devices.EnumDevices();
    // Nine cameras fit behind the "no device" entry.
    ASSERT_EQ(devices.m_nVideoInputCount, 10);
    // Slot 9 holds Camera 8 because slot 0 is the no-device entry; cameras 9 to 11 are left out.
    EXPECT_EQ(devices.m_VideoInputNames[9], u"Camera 8");
    // Each filled video slot's moniker must name the same device as the list entry at that slot,
    // and the no-device slot has no moniker.
    for (int slot = 1; slot < 10; ++slot) EXPECT_EQ(NameOf(devices.m_pMonikers[slot]), devices.m_VideoInputNames[slot]);
    EXPECT_EQ(devices.m_pMonikers[0], nullptr);
    // The audio input of the ALSA configuration is in its own first slot.
    ASSERT_GE(devices.m_nAudioInputCount, 1);
    EXPECT_EQ(devices.m_AudioInputNames[0], u"Default audio device");
    // Monikers are kept in blocks of ten, so the first audio input sits at slot 10, and slot 20,
    // the start of another block, holds the same ALSA device.
    EXPECT_EQ(NameOf(devices.m_pMonikers[10]), u"Default audio device");
    EXPECT_EQ(NameOf(devices.m_pMonikers[20]), u"Default audio device");
    // The first audio input is bound as the audio capture filter.
    EXPECT_NE(devices.m_pAudioCapture, nullptr);
    devices.ReleaseMonikers();
}

TEST_F(CaptureDevicesTest, SelectedCameraIsBoundAndOffersItsDialogs) {
    AlsaFileDevice alsa(tmp_.Path().string());
    SyntheticCameras cams({u"Test Camera"});
    // Index 1 selects the first real camera, the one behind the no-device entry.
    ini::WriteInt(settings_, u"Setting", u"VideoInputDeviceIndex", 1);
    CCaptureDevices devices(settings_);
    devices.EnumDevices();
    ASSERT_EQ(devices.m_VideoInputNames, (std::vector<WString>{u"No video capture device", u"Test Camera"}));
    EXPECT_TRUE(devices.HasVideoCapture());
    IBaseFilter* bound = nullptr;
    // GetVideoCaptureFilter hands back the same filter that EnumDevices bound.
    devices.GetVideoCaptureFilter(&bound);
    EXPECT_EQ(bound, devices.m_pVideoCapture);

    // A graph that holds the camera keeps it while the list is built.
    ComPtr<IGraphBuilder> playing;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, playing.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_TRUE(SUCCEEDED(playing->AddFilter(devices.m_pVideoCapture, u"Camera")));
    // BuildDialogList must leave the camera in the graph that already holds it: QueryFilterInfo
    // still reports that graph afterwards.
    ASSERT_EQ(devices.BuildDialogList(), 1);
    FILTER_INFO info{};
    ASSERT_EQ(devices.m_pVideoCapture->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(playing.Get()));
    // QueryFilterInfo adds a reference to the graph it reports, hence the Release.
    if (info.pGraph) info.pGraph->Release();
    playing->RemoveFilter(devices.m_pVideoCapture);
    playing.Reset();
    // The synthetic camera is no VfW device: filter and capture pin pages; the ALSA capture filter has none.
    EXPECT_EQ(devices.m_DialogNames, (std::vector<WString>{u"Video Capture Filter", u"Video Capture Pin"}));
    // m_nDialogPos maps an index to a position in m_DialogNames, or to -1 when nothing is offered
    // there; indexes 3 and 9 give positions 0 and 1 here.
    EXPECT_EQ(devices.m_nDialogPos[3], 0);
    EXPECT_EQ(devices.m_nDialogPos[9], 1);
    EXPECT_EQ(devices.m_nDialogPos[0], -1);
    EXPECT_EQ(devices.m_nDialogPos[6], -1);

    struct Opened {
        HWND owner;
        int x, y;
        IUnknown* object;
        std::vector<GUID> pages;
    };
    std::vector<Opened> opened;
    // Replaces the property-frame call with a recorder, so ShowDialog's owner, position, object
    // and page list can be checked without a window.
    devices.SetPropertyFrameOpener([&](HWND owner, int x, int y, IUnknown* object, const CAUUID& pages) {
        opened.push_back({owner, x, y, object, std::vector<GUID>(pages.pElems, pages.pElems + pages.cElems)});
        return S_OK;
    });
    devices.m_nDialogChoice = 1;
    // Choice 1, the capture pin entry, opens one frame owned by window 77 at 30,30 with the
    // camera's single page.
    devices.ShowDialog(77);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].owner, 77u);
    EXPECT_EQ(opened[0].x, 30);
    EXPECT_EQ(opened[0].y, 30);
    EXPECT_EQ(opened[0].pages, std::vector<GUID>{CLSID_SyntheticCameraPage});
    devices.m_nDialogChoice = 5;  // no such entry: nothing opens
    devices.ShowDialog(77);
    EXPECT_EQ(opened.size(), 1u);

    // Choosing "no device" and rebinding unbinds the camera.
    devices.m_nVideoInputIndex = 0;
    devices.ResetVideoCaptureFilter();
    EXPECT_FALSE(devices.HasVideoCapture());
    devices.ReleaseMonikers();
}

TEST_F(CaptureDevicesTest, SelectedAudioRendererBecomesThePlaybackDevice) {
    AlsaFileDevice alsa(tmp_.Path().string());
    // A second renderer: ALSA's null device.
    const int cookie = com::RegisterDeviceProvider(CLSID_AudioRendererCategory, [] {
        com::DeviceInfo d;
        d.friendlyName = u"Silence";
        d.id = u"null";
        d.properties[u"DevicePath"].value = WString(u"null");
        return std::vector<com::DeviceInfo>{d};
    });
    // Output index 1 is stored before construction.
    ini::WriteInt(settings_, u"Setting", u"AudioOutputDeviceIndex", 1);
    {
        CCaptureDevices devices(settings_);
        devices.EnumDevices();
        ASSERT_EQ(devices.m_AudioOutputNames, (std::vector<WString>{u"Default audio device", u"Silence"}));
        // EnumDevices already applied the stored choice, so the playback device is the Silence
        // renderer's DevicePath.
        EXPECT_EQ(sound::DefaultPlaybackDevice(), "null");
        devices.m_nAudioOutputIndex = 0;
        devices.ApplyAudioOutput();
        // Switching back to entry 0 and applying selects the default device.
        EXPECT_EQ(sound::DefaultPlaybackDevice(), "default");
        devices.ReleaseMonikers();
    }
    com::UnregisterDeviceProvider(cookie);
}

}  // namespace
