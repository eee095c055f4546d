// The tracer's property pages in the property frame, on a real graph
// (pattern source -> tracer -> null renderer): what each page shows, what
// its controls change in the tracer, the texts of formats in text and hex
// mode, and offscreen pictures of the three pages in the build's artifacts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <filesystem>
#include <memory>

#include "filters/Brindlow/Brindlow.h"
#include "filters/Brindlow/pages/TracerPageTexts.h"
#include "filters/Brindlow/pages/TracerPages.h"
#include "platform/base/Bytes.h"
#include "platform/com/FilterMapper.h"
#include "platform/dshow/MediaFormats.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/video/qt/PropertyFrame.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "tests/filters/cast/CastTestSupport.h"

using namespace casttest;
using namespace tracerpages;

namespace {

// Uses LX_BUILD_DIR, or the current folder when it is unset, and creates its artifacts subfolder.
std::string ArtifactsFolder() {
    const char* build = std::getenv("LX_BUILD_DIR");
    std::string folder = std::string(build ? build : ".") + "/artifacts";
    std::filesystem::create_directories(folder);
    return folder;
}

// Texts of the items, in list order.
std::vector<std::string> Items(QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
}

std::vector<std::string> Items(QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
    return out;
}

// --- texts ---

TEST(TracerPageTexts, HexModeOfAThirteenByteFormat) {
    const std::vector<std::uint8_t> block = {'A', 'b', 0x00, 0x7F, 0x80, ' ', 'z', 0x1F, 1, 2, 3, 4, 0xFF};
    // Eight bytes per line, each line led by its offset in hex. In the text column of the first
    // line, 0x00, 0x80 and 0x1F show as dots while 0x7F appears as itself. The five-byte last line
    // has padding but no characters. An empty block gives no lines.
    const auto lines = FormatHexLines(block);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0x0000         41 62 00 7f 80 20 7a 1f          Ab.\x7f. z.");
    EXPECT_EQ(lines[1], "0x0008         01 02 03 04 ff          ");
    EXPECT_TRUE(FormatHexLines({}).empty());
}

TEST(TracerPageTexts, MeritTextRule) {
    struct Case {
        const char* text;
        std::optional<int> merit;
    } cases[] = {
        {"0x00600000", 0x600000}, {"0X00800001", 0x800001}, {"0xffffffff", -1},
        {"600000", std::nullopt}, {"0x0060000", std::nullopt}, {"0x006000000", std::nullopt}, {"", std::nullopt},
        {"0x0060zz00", 0x60},  // reading stops at the first character that is no digit
    };
    // Text is read only with a 0x or 0X prefix and exactly eight characters after it. Hex digits
    // are read up to the first other character, so "0x0060zz00" gives 0x60. "0xffffffff" comes
    // back as -1 in an int.
    for (const Case& c : cases) EXPECT_EQ(MeritFromText(c.text), c.merit) << c.text;
}

TEST(TracerPageTexts, FormatTextLinesByFormatType) {
    // 44100 Hz x 2 channels x 2 bytes gives 176400 bytes per second and a block align of 4. The 18
    // is the size of WAVEFORMATEX.
    CMediaType pcm = MakeAudioType(MakePcmWaveFormat(44100, 2, 16));
    EXPECT_EQ(FormatTextLines(pcm), (std::vector<std::string>{
                                        "FormatTag: WAVE_FORMAT_PCM      Format size: 18",
                                        "Frequency:   44100 (Hz)      Channels: 2    BitsPerSample: 16",
                                        "BytesPerSec:   176400     BlockAlign: 4     ExtraInfoSize: 0",
                                    }));
    // 320 x 240 x 24 bits x 25 fps gives 46,080,000 bits per second. The 88 is the size of
    // VIDEOINFOHEADER.
    CMediaType rgb = MakeRgbVideoType(320, 240, 24, UNITS / 25);
    EXPECT_EQ(FormatTextLines(rgb), (std::vector<std::string>{
                                        "ImageSize: 320 X 240      Format size: 88",
                                        "FrameRate: 25.00          BitsPerSec:   46080000",
                                        "BitCount: 24       ColorUsed: 0       ColorImportant: 0",
                                        "Compression: BI_RGB         Planes: 1",
                                    }));
    // The second header form with no time per frame and an interlaced PAL stream.
    ByteWriter w;
    // Builds a VIDEOINFOHEADER2 by hand. The 40 zero bytes cover the two rectangles, bit rate and
    // error rate, followed by a zero time per frame, interlace flags 0x1|0x4, copy protection 1,
    // then 16 zero bytes before the bitmap header.
    w.Zeros(40).I64(0).U32(0x1 | 0x4).U32(1).Zeros(16);
    BITMAPINFOHEADER bih;
    bih.biWidth = 720;
    bih.biHeight = 576;
    bih.biBitCount = 16;
    bih.biCompression = 0x32595559;  // YUY2
    WriteBitmapInfoHeader(w, bih);
    CMediaType v2;
    v2.majortype = MEDIATYPE_Video;
    v2.formattype = FORMAT_VideoInfo2;
    v2.SetFormat(w.Data());
    const auto lines = FormatTextLines(v2);
    ASSERT_EQ(lines.size(), 5u);
    // A zero time per frame gives a rate of 0.00 and 0 bits per second. A YUY2 compression value
    // prints as Unknown.
    EXPECT_EQ(lines[1], "FrameRate: 0.00          BitsPerSec:          0");
    EXPECT_EQ(lines[3], "Compression: Unknown         Planes: 1");
    EXPECT_EQ(lines[4], "1:CopyRestricted!         5:FieldsPerSample: 2   Field1First (PAL)");
    // Other or cut blocks.
    CMediaType cut = rgb;
    // A 20-byte block is too short to read, so it is reported the same way as FORMAT_None.
    cut.SetFormat(std::span<const std::uint8_t>(rgb.pbFormat, 20));
    EXPECT_EQ(FormatTextLines(cut), std::vector<std::string>{"Unknown format type"});
    CMediaType none;
    none.formattype = FORMAT_None;
    EXPECT_EQ(FormatTextLines(none), std::vector<std::string>{"Unknown format type"});
}

TEST(TracerPageTexts, OutputListEntries) {
    EXPECT_EQ(OutputTypeText(MakeRgbVideoType(32, 24, 24, UNITS / 25)),
              "Major Type:MEDIATYPE_Video - Sub Type:MEDIASUBTYPE_RGB24 - Format: RGB 32x24, 24 bits");
    EXPECT_EQ(OutputTypeText(MakeAudioType(MakePcmWaveFormat(22050, 1, 8))),
              "Major Type:MEDIATYPE_Audio - Sub Type:MEDIASUBTYPE_PCM - Format:FORMAT_WaveFormatEx: 22.050 KHz 8 bit mono ");
    EXPECT_EQ(GuidText(MEDIATYPE_Video), "MEDIATYPE_Video {73646976-0000-0010-8000-00aa00389b71}");
    EXPECT_EQ(GuidName(MakeGuid(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)), "Unknown GUID Name");
}

// --- the pages in the frame ---

class TracerPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dshow::RegisterPlatformClasses();
        // Registers the pages so the frame can create them. The tracer joins the graph alone;
        // Connect adds the rest.
        RegisterTracerPages();
        g_ = std::make_unique<Graph>();
        HRESULT hr = S_OK;
        CUnknown* object = CBrindlow::CreateInstance(nullptr, &hr);
        ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IBaseFilter, tracer_.ReleaseAndGetVoidAddress()), S_OK);
        settings_ = Interface<IBrindlowSettings>(tracer_.Get(), IID_IBrindlowSettings);
        output_ = Interface<IBrindlowOutput>(tracer_.Get(), IID_IBrindlowOutput);
        g_->Add(tracer_.Get(), u"Filter Tracer");
    }
    void Connect() {
        // An endless 32x24 pattern, so the stream never ends by itself during a test.
        source_ = Pattern(32, 24, 0);
        sink_ = Create(CLSID_NullRenderer);
        g_->Add(source_.Get(), u"Pattern");
        g_->Add(sink_.Get(), u"Null Renderer");
        ASSERT_EQ(g_->Connect(source_.Get(), tracer_.Get()), S_OK);
        ASSERT_EQ(g_->Connect(tracer_.Get(), sink_.Get()), S_OK);
    }
    void Open() {
        frame_.reset(video::CreatePropertyFrame(nullptr, QStringLiteral("Filter Tracer"), tracer_.Get()));
        ASSERT_TRUE(frame_);
        tabs_ = frame_->findChild<QTabWidget*>("pages");
        ASSERT_TRUE(tabs_);
    }
    QWidget* Page(int index) {
        // Switching to a tab activates its page; the tests switch away and back to make a page
        // reread the tracer.
        tabs_->setCurrentIndex(index);
        return tabs_->widget(index);
    }
    template <typename W>
    W* Child(QWidget* page, const char* name) {
        // EXPECT rather than ASSERT, so a missing widget is reported by name and the caller gets
        // null.
        W* w = page->findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    void Snapshot(QWidget* page, const char* name) {
        frame_->resize(900, 520);
        frame_->show();
        // Processing events first lets the shown frame lay out before it is grabbed.
        QApplication::processEvents();
        EXPECT_TRUE(page->grab().save(QString::fromStdString(ArtifactsFolder() + "/" + name)));
    }

    ScopedRegistry registry_;
    win::ScriptedMessageBoxes boxes_;
    std::unique_ptr<Graph> g_;
    ComPtr<IBaseFilter> tracer_, source_, sink_;
    ComPtr<IBrindlowSettings> settings_;
    ComPtr<IBrindlowOutput> output_;
    std::unique_ptr<QDialog> frame_;
    QTabWidget* tabs_ = nullptr;
};

TEST_F(TracerPagesTest, FrameShowsTheThreePagesInOrderAndNoneForOtherObjects) {
    Open();
    ASSERT_EQ(tabs_->count(), 3);
    EXPECT_EQ(tabs_->tabText(0), "Graph Info");
    EXPECT_EQ(tabs_->tabText(1), "Filter Tracer");
    EXPECT_EQ(tabs_->tabText(2), "MyOutput");
    ComPtr<IBaseFilter> other = Create(CLSID_NullRenderer);
    // An object without these pages gets no frame, and showing one fails with E_NOINTERFACE.
    EXPECT_EQ(video::CreatePropertyFrame(nullptr, "x", other.Get()), nullptr);
    EXPECT_EQ(video::ShowPropertyFrame(nullptr, "x", other.Get()), E_NOINTERFACE);
}

TEST_F(TracerPagesTest, SettingsPageShowsAndChangesTheTracer) {
    Connect();
    settings_->SetClearTime(1);
    settings_->SetSampleInfoOutput(1, "C:\\info.txt");
    settings_->SetBmpOutput(0, "C:\\sample.bmp", 7);
    Open();
    QWidget* page = Page(1);
    // The page shows the state set before it opened: info output on, raw output off with its
    // default path and its edit disabled, bitmap index 7.
    EXPECT_TRUE(Child<QCheckBox>(page, "clean")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(page, "block")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(page, "infoBox")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(page, "infoPath")->text(), "C:\\info.txt");
    EXPECT_TRUE(Child<QLineEdit>(page, "infoPath")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(page, "rawPath")->text(), "C:\\raw_data.dat");
    EXPECT_FALSE(Child<QLineEdit>(page, "rawPath")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(page, "bmpIndex")->text(), "7");
    EXPECT_EQ(Child<QLineEdit>(page, "clsid")->text(), "{c1f400a4-3f08-11d3-9f0b-006008039e37}");
    EXPECT_EQ(Child<QLineEdit>(page, "details")->text(), "Null Renderer");
    Snapshot(page, "brindlow-settings-page.png");

    // Switches act at once.
    Child<QCheckBox>(page, "block")->click();
    int v = 0;
    settings_->GetBlock(&v);
    EXPECT_EQ(v, 1);
    Child<QCheckBox>(page, "noSeeking")->click();
    settings_->GetNoSeeking(&v);
    EXPECT_EQ(v, 1);

    // A file box only enables its edit until the page is applied.
    Child<QCheckBox>(page, "rawBox")->click();
    EXPECT_TRUE(Child<QLineEdit>(page, "rawPath")->isEnabled());
    int on = 1;
    char path[kTracerPathChars];
    settings_->GetRawDataOutput(&on, path);
    EXPECT_EQ(on, 0);
    Child<QLineEdit>(page, "rawPath")->setText("C:\\trace\\raw.dat");
    Child<QCheckBox>(page, "bmpBox")->click();
    EXPECT_TRUE(Child<QLineEdit>(page, "bmpIndex")->isEnabled());
    Child<QLineEdit>(page, "bmpIndex")->setText("abc");
    auto* apply = frame_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    ASSERT_TRUE(apply->isEnabled());
    apply->click();
    settings_->GetRawDataOutput(&on, path);
    EXPECT_EQ(on, 1);
    EXPECT_STREQ(path, "C:\\trace\\raw.dat");
    int index = -1;
    settings_->GetBmpOutput(&on, path, &index);
    EXPECT_EQ(on, 1);
    // A bitmap index that is not a number is stored as 0. Apply is disabled again once everything
    // has been applied.
    EXPECT_EQ(index, 0);  // not a number
    EXPECT_FALSE(apply->isEnabled());

    // The seeking tools report in the tracer's boxes; with seeking hidden on
    // the tracer's output the graph cannot reach the source.
    Child<QPushButton>(page, "Reset_Graph")->click();
    Child<QCheckBox>(page, "noSeeking")->click();
    Child<QPushButton>(page, "Reset_Graph")->click();
    ASSERT_EQ(boxes_.Count(), 2u);
    EXPECT_EQ(boxes_.Texts()[0], u"IMediaSeeking available, but graph reset failed!");
    EXPECT_EQ(boxes_.Texts()[1], u"Graph reset succeeded!");
}

TEST_F(TracerPagesTest, MeritToolsFollowTheTextRule) {
    const CLSID clsid = MakeGuid(0x22223333, 0x4444, 0x5555, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD);
    ASSERT_EQ(com::UpdateRegistry([&](com::RegistryData& reg) {
                  com::FilterRecord r;
                  r.clsid = clsid;
                  r.name = u"Merit Test";
                  r.merit = 0x200000;
                  com::RegisterFilter(reg, r);
                  return true;
              }),
              S_OK);
    Open();
    QWidget* page = Page(1);
    auto* clsidEdit = Child<QLineEdit>(page, "clsid");
    auto* merit = Child<QLineEdit>(page, "merit");
    clsidEdit->setText(QString::fromStdString(GuidToString(clsid)));
    // Get shows the filter's name, and its merit as "0X" with eight hex digits.
    Child<QPushButton>(page, "Get")->click();
    EXPECT_EQ(Child<QLineEdit>(page, "details")->text(), "Merit Test");
    EXPECT_EQ(merit->text(), "0X00200000");

    struct Case {
        const char* text;
        DWORD expected;
    } cases[] = {{"0x00600000", 0x600000}, {"600000", 0x600000}, {"0x0080000", 0x600000}, {"0X00800000", 0x800000}};
    for (const Case& c : cases) {
        merit->setText(c.text);
        Child<QPushButton>(page, "Set")->click();
        DWORD stored = 0;
        EXPECT_EQ(com::GetFilterMerit(clsid, &stored), S_OK);
        EXPECT_EQ(stored, c.expected) << c.text;
    }

    // An unknown class shows "Error!" and a zero merit.
    clsidEdit->setText("{00000000-0000-0000-0000-00000000abcd}");
    Child<QPushButton>(page, "Get")->click();
    EXPECT_EQ(Child<QLineEdit>(page, "details")->text(), "Error!");
    EXPECT_EQ(merit->text(), "0X00000000");
}

TEST_F(TracerPagesTest, GraphInfoPageWalksFiltersPinsAndTypes) {
    Connect();
    Open();
    QWidget* page = Page(0);
    auto* filters = Child<QComboBox>(page, "filter");
    auto* pins = Child<QComboBox>(page, "pin");
    auto* types = Child<QComboBox>(page, "mediaType");
    auto* details = Child<QListWidget>(page, "details");
    EXPECT_EQ(Items(filters), (std::vector<std::string>{"Filter Tracer", "Pattern", "Null Renderer"}));
    EXPECT_EQ(Items(pins), (std::vector<std::string>{"Input", "Output"}));
    EXPECT_EQ(Items(types), std::vector<std::string>{"Connected"});
    EXPECT_EQ(Child<QLineEdit>(page, "major")->text().toStdString(), GuidText(MEDIATYPE_Video));
    EXPECT_EQ(Child<QLineEdit>(page, "sub")->text().toStdString(), GuidText(MEDIASUBTYPE_RGB24));
    EXPECT_EQ(Child<QLineEdit>(page, "format")->text().toStdString(), GuidText(FORMAT_VideoInfo));
    EXPECT_EQ(Child<QLineEdit>(page, "sizeFixed")->text(), "true");
    // 2304 bytes (32 x 24 x 3), right-aligned in ten characters.
    EXPECT_EQ(Child<QLineEdit>(page, "sampleSize")->text(), "      2304");
    EXPECT_NE(Child<QLineEdit>(page, "allocator")->text(), "0x00000000");
    EXPECT_EQ(Child<QLineEdit>(page, "filterClsid")->text().toStdString(), GuidText(CLSID_Brindlow));
    EXPECT_EQ(Items(details), FormatTextLines(MakeRgbVideoType(32, 24, 24, UNITS / 25)));
    Snapshot(page, "brindlow-graphinfo-page.png");

    Child<QRadioButton>(page, "hex")->click();
    AM_MEDIA_TYPE mt{};
    PinOf(tracer_.Get(), PINDIR_INPUT)->ConnectionMediaType(&mt);
    // Hex mode shows the bytes of the whole connection type. Back in text mode, RGB video gives 4
    // lines.
    EXPECT_EQ(Items(details), FormatHexLines(FormatBytes(mt)));
    FreeMediaType(mt);
    Child<QRadioButton>(page, "text")->click();
    EXPECT_EQ(details->count(), 4);

    // The null renderer is remembered on the next activation.
    filters->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand for the page to
    // load the filter's pins.
    emit filters->activated(2);
    EXPECT_EQ(Items(pins), std::vector<std::string>{"In"});
    Page(1);
    Page(0);
    EXPECT_EQ(filters->currentIndex(), 2);
}

TEST_F(TracerPagesTest, GraphInfoOfALoneTracerShowsNone) {
    Open();
    QWidget* page = Page(0);
    EXPECT_EQ(Items(Child<QComboBox>(page, "filter")), std::vector<std::string>{"Filter Tracer"});
    auto* pins = Child<QComboBox>(page, "pin");
    pins->setCurrentIndex(1);
    // With the input free, the output pin offers no type, so every field is empty and the
    // allocator reads zero.
    emit pins->activated(1);  // the output offers nothing while the input is free
    EXPECT_EQ(Items(Child<QComboBox>(page, "mediaType")), std::vector<std::string>{"None"});
    EXPECT_TRUE(Child<QLineEdit>(page, "major")->text().isEmpty());
    EXPECT_TRUE(Child<QLineEdit>(page, "sampleSize")->text().isEmpty());
    EXPECT_EQ(Child<QListWidget>(page, "details")->count(), 0);
    EXPECT_EQ(Child<QLineEdit>(page, "allocator")->text(), "0x00000000");
}

TEST_F(TracerPagesTest, OutputPageChoosesTheTypeAndIsDisabledWhileRunning) {
    Connect();
    Open();
    QWidget* page = Page(2);
    auto* list = Child<QListWidget>(page, "mediaTypes");
    // The first row stands for no choice. After it comes each type the upstream filter offers,
    // which here is one.
    const std::vector<std::string> expected = {"Any Media Type/Sub Type",
                                               OutputTypeText(MakeRgbVideoType(32, 24, 24, UNITS / 25))};
    EXPECT_EQ(Items(list), expected);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->isEnabled());
    Snapshot(page, "brindlow-output-page.png");

    list->setCurrentRow(1);
    auto* apply = frame_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    ASSERT_TRUE(apply->isEnabled());
    // Apply stores the type of the selected row, and the row stays selected when the page is
    // activated again.
    apply->click();
    const AM_MEDIA_TYPE* chosen = nullptr;
    output_->GetOutputType(&chosen);
    EXPECT_EQ(chosen->subtype, MEDIASUBTYPE_RGB24);
    Page(0);
    Page(2);
    EXPECT_EQ(list->currentRow(), 1);

    // The list is enabled or disabled when the page is activated, so tabs are switched to see the
    // running state.
    ASSERT_EQ(g_->control->Run(), S_OK);
    Page(0);
    Page(2);
    EXPECT_FALSE(list->isEnabled());
    g_->control->Stop();
    Page(0);
    Page(2);
    EXPECT_TRUE(list->isEnabled());
    // Row 0 with Apply clears the choice back to an empty type.
    list->setCurrentRow(0);
    apply->click();
    output_->GetOutputType(&chosen);
    EXPECT_EQ(chosen->majortype, GUID_NULL);
}

}  // namespace

namespace {

// The tracer window of a Qt host: made on the user-interface thread when the
// tracer joins a graph, shown at the start, filled with the last sample.
TEST_F(TracerPagesTest, TracerWindowShowsTheLastSample) {
    source_ = Pattern(32, 24, 400);
    sink_ = Create(CLSID_NullRenderer);
    g_->Add(source_.Get(), u"Pattern");
    g_->Add(sink_.Get(), u"Null Renderer");
    ASSERT_EQ(g_->Connect(source_.Get(), tracer_.Get()), S_OK);
    ASSERT_EQ(g_->Connect(tracer_.Get(), sink_.Get()), S_OK);
    ASSERT_EQ(g_->control->Run(), S_OK);
    QDialog* window = nullptr;
    QLabel* samples = nullptr;
    // Events are pumped for up to 60 s until a visible top-level widget named tracerWindow shows
    // 10 samples.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "tracerWindow" && w->isVisible()) window = static_cast<QDialog*>(w);
        samples = window ? window->findChild<QLabel*>("samples") : nullptr;
        if (samples && samples->text() == "10") break;
    }
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Filter Tracer Ver 1.0");
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->text(), "10");
    EXPECT_EQ(window->findChild<QLabel*>("actualSize")->text(), "0X00000900");
    EXPECT_EQ(window->findChild<QLabel*>("endTime")->text(), "0.4000000");
    EXPECT_EQ(window->findChild<QLabel*>("streamId")->text(), "Media");
    EXPECT_EQ(window->findChild<QProgressBar*>("progress")->value(), 100);
    int visible = 0;
    settings_->IsTracerWindowVisible(&visible);
    EXPECT_EQ(visible, 1);
    EXPECT_TRUE(window->grab().save(QString::fromStdString(ArtifactsFolder() + "/brindlow-tracer-window.png")));
    g_->control->Stop();
    // Hiding takes effect once pending events are processed.
    settings_->ShowTracerWindow(0);
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
