// The device page on a capture-device manager with known device names and
// fake sound-card mixers: one audio input, no camera, the stored source
// names, the arrays' bounds and what OK stores.
#include <QComboBox>

#include "SetupFixture.h"
#include "media/devices/CCaptureDevices.h"
#include "media/mixer/CMixer.h"
#include "platform/ini/Profile.h"
#include "platform/widgets/QtText.h"
#include "tools/setup/CDevicePage.h"

namespace setuptest {
namespace {

using mixer::ControlType;
using mixer::LineType;

// context_.devices points into devices_, so the capture manager must outlive every page a test
// builds. Pages are locals and are gone before TearDown runs.
class DevicePageTest : public SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        // Built in place, with its ini inside the temporary folder.
        devices_.emplace(folder_.Str() + "devices.ini");
        devices_->m_VideoInputNames = {u"No video capture device"};
        // The single audio input is named like the product of a fake card, and that name is how a
        // test picks which mixer the page binds.
        devices_->m_AudioInputNames = {u"USB Audio"};
        context_.devices = &*devices_;
    }
    void TearDown() override {
        // Destroyed before the base TearDown unhooks the fake mixers and the program folder,
        // reversing the order of SetUp.
        devices_.reset();
        SetupFixture::TearDown();
    }
    // A card whose recording selector offers the given items.
    void AddCard(const std::string& product, std::vector<std::string> items) {
        // One wave-in destination whose only control is a Mux offering the given items, plus one
        // microphone source per item. Cards are appended, so the first AddCard becomes card 0.
        mixertest::FakeCard card;
        card.product = product;
        card.destinations[LineType::DstWaveIn] = {LineType::DstWaveIn, "Capture", {}};
        const int selector = card.AddControl(ControlType::Mux, items);
        card.destinations[LineType::DstWaveIn].controls = {{ControlType::Mux, selector}};
        for (const auto& item : items) card.AddSource(LineType::DstWaveIn, LineType::SrcMicrophone, item);
        mixers_.cards.push_back(std::move(card));
    }
    // Returns the values of the card's first Mux control, or an empty list if it has none. For
    // example, {0,0,1} means the third item is selected.
    std::vector<std::int32_t> Selection(int card) const {
        for (const auto& c : mixers_.cards[card].controls) {
            if (c.type == ControlType::Mux) return c.values;
        }
        return {};
    }
    static QStringList Items(QComboBox* combo) {
        QStringList l;
        for (int i = 0; i < combo->count(); ++i) l << combo->itemText(i);
        return l;
    }

    std::optional<CCaptureDevices> devices_;
};

// "USB Audio" is added second, so it is mixer 1. CaptureMode0 is preset to 1, yet the page is
// expected to hold 0 because no camera is bound.
TEST_F(DevicePageTest, OneAudioInputNoCamera) {
    AddCard("Onboard", {"Mic", "Line"});
    AddCard("USB Audio", {"Mic", "Line", "Mix"});
    ini::WriteString(Dll(), u"Setting", u"CaptureMode0", u"1");
    CDevicePage page(context_);
    page.EnsureInitialized();
    EXPECT_EQ(Items(page.SecondAudioCombo()), (QStringList{"USB Audio"}));
    EXPECT_EQ(page.SecondAudioCombo()->currentIndex(), 0) << "the first audio index";
    EXPECT_EQ(page.m_nFirstMixer, 1) << "the mixer whose product is the device";
    EXPECT_EQ(Items(page.SourceCombo()), (QStringList{"Mic", "Line", "Mix"}));
    EXPECT_FALSE(page.CaptureFileCombo()->isEnabled()) << "no camera bound";
    EXPECT_EQ(page.m_nCaptureMode[0], 0);

    // OK selects the sources on the mixers; Save stores CaptureMode0 = 0.
    page.SourceCombo()->setCurrentIndex(2);
    // The handler is called by hand after setting the index, so the check does not rest on a
    // signal connection.
    page.OnRecordSourceChanged();
    page.OnOK();
    page.Save();
    // Item 2 ("Mix") is selected on card 1.
    EXPECT_EQ(Selection(1), (std::vector<std::int32_t>{0, 0, 1}));
    EXPECT_EQ(ini::ReadInt(Dll(), u"Setting", u"CaptureMode0", 9), 0);
    EXPECT_EQ(ini::ReadInt(Dll(), u"Setting", u"OtherSoundOptionIndex", 9), 2);
    EXPECT_EQ(ToUtf8(ini::ReadString(Dll(), u"Setting", u"FirstSndOptName", u"")), "Mix");
    // With one video name, only index 0 is in range, so RecSource1 keeps the default 9.
    EXPECT_EQ(ini::ReadInt(Dll(), u"Setting", u"RecSource1", 9), 9) << "one video entry: only index 0";
}

TEST_F(DevicePageTest, SelectionHandlersWriteNothingUntilOk) {
    AddCard("USB Audio", {"Mic", "Line"});
    CDevicePage page(context_);
    page.EnsureInitialized();
    // Snapshot of the raw bytes, compared after all three handlers have run.
    const std::string before = ReadFile(Dll());
    page.SourceCombo()->setCurrentIndex(1);
    page.OnRecordSourceChanged();
    page.AudioCombo()->setCurrentIndex(0);
    page.OnAudioDeviceChanged();
    page.OnSecondAudioDeviceChanged();
    EXPECT_EQ(ReadFile(Dll()), before) << "Cancel now leaves dll.ini as it was";
}

// The stored other-sound name differs from the bound device, and the page is expected to end with
// record source 1 and second record source 2.
TEST_F(DevicePageTest, StoredNameOfAnotherDeviceSwapsTheSourceIndexes) {
    AddCard("USB Audio", {"Mic", "Line", "Mix"});
    ini::WriteString(Dll(), u"Setting", u"OtherSoundName", u"Old Card");
    ini::WriteString(Dll(), u"Setting", u"OtherSoundOptionIndex", u"2");
    ini::WriteString(Dll(), u"Setting", u"RealtimeSoundOptionIndex", u"1");
    CDevicePage page(context_);
    page.EnsureInitialized();
    EXPECT_EQ(page.m_nRecordSource, 1);
    EXPECT_EQ(page.m_nSecondRecordSource, 2);
}

TEST_F(DevicePageTest, ArraysStayWithinTenEntries) {
    devices_->m_VideoInputNames.clear();
    // Twelve cameras, with the chosen one at index 11, past the ten entries the page keeps.
    for (int i = 0; i < 12; ++i) devices_->m_VideoInputNames.push_back(FormatW("Camera %d", i));
    devices_->m_nVideoInputIndex = 11;
    ini::WriteString(Dll(), u"Setting", u"OtherSoundIndex", u"14");  // a mixer number past the array
    AddCard("USB Audio", {"Mic"});
    CDevicePage page(context_);
    page.EnsureInitialized();
    page.OnCaptureFileChanged();  // entry 11: nothing stored, nothing written out of bounds
    page.AudioCombo()->setCurrentIndex(0);
    page.OnAudioDeviceChanged();
    page.OnOK();
    page.Save();
    // Reading with a default of -1 shows that no CaptureMode key from 0 to 11 was written.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ini::ReadInt(Dll(), u"Setting", FormatW("CaptureMode%d", i), -1), -1) << i;
    }
}

}  // namespace
}  // namespace setuptest
