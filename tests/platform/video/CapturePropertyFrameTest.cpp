// The cameras' own property frame, offscreen: the pages a camera filter
// names become tabs; a camera that cannot be opened says so on each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <filesystem>

#include "platform/com/ComApi.h"
#include "platform/video/V4l2CaptureFilter.h"
#include "platform/video/qt/CapturePropertyFrame.h"
#include "support/SyntheticCamera.h"

namespace {

TEST(CapturePropertyFrame, CameraPagesBecomeTabs) {
    HRESULT hr = S_OK;
    // The device path does not exist, so the filter stands for a camera that cannot be opened; the
    // test still expects it to answer for its property pages.
    auto* filter = new video::CV4l2CaptureFilter("/dev/no-such-video", nullptr, &hr);
    // This reference is the test's own and is balanced by NonDelegatingRelease at the end.
    filter->NonDelegatingAddRef();
    ComPtr<ISpecifyPropertyPages> spp;
    ASSERT_EQ(filter->NonDelegatingQueryInterface(IID_ISpecifyPropertyPages, spp.ReleaseAndGetVoidAddress()), S_OK);
    CAUUID pages;
    ASSERT_EQ(spp->GetPages(&pages), S_OK);
    // The filter names three pages; pages.pElems is task memory and is freed with CoTaskMemFree
    // only after the frame built from it is gone.
    ASSERT_EQ(pages.cElems, 3u);

    QWidget owner;
    std::unique_ptr<QDialog> frame(video::CreateCapturePropertyFrame(&owner, spp.Get(), pages));
    ASSERT_TRUE(frame);
    // The tab widget is found by its object name "pages", so renaming it there breaks this lookup.
    auto* tabs = frame->findChild<QTabWidget*>("pages");
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Controls");
    EXPECT_EQ(tabs->tabText(1), "Formats");
    EXPECT_EQ(tabs->tabText(2), "Inputs");
    // For a camera that cannot be opened, each page is a plain QLabel whose text carries the open
    // error instead of controls.
    auto* note = qobject_cast<QLabel*>(tabs->widget(0));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().contains("no such device")) << note->text().toStdString();
    frame->resize(360, 200);
    frame->show();
    QCoreApplication::processEvents();
    // The screenshot goes to $LX_BUILD_DIR/artifacts, or ./artifacts when the variable is unset.
    const char* build = std::getenv("LX_BUILD_DIR");
    const std::string artifacts = std::string(build ? build : ".") + "/artifacts";
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(frame->grab().save(QString::fromStdString(artifacts + "/camera-property-frame.png")));
    frame.reset();
    CoTaskMemFree(pages.pElems);

    // Only the pages it names: one page, one tab.
    GUID one = CLSID_V4l2InputsPage;
    // This CAUUID points at a GUID on the stack, so it gets no CoTaskMemFree.
    std::unique_ptr<QDialog> single(video::CreateCapturePropertyFrame(&owner, spp.Get(), CAUUID{1, &one}));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->findChild<QTabWidget*>("pages")->count(), 1);
    // spp drops its reference first, then the filter's own reference taken at the start is
    // released.
    spp.Reset();
    filter->NonDelegatingRelease();
}

TEST(CapturePropertyFrame, NoFrameForWhatIsNoCamera) {
    ComPtr<IUnknown> other;
    ASSERT_EQ(CreateSyntheticCamera(IID_IUnknown, other.ReleaseAndGetVoidAddress()), S_OK);
    GUID page = CLSID_SyntheticCameraPage;
    // The synthetic camera is not an object the frame accepts, so Create gives null and Show
    // reports E_NOINTERFACE, even with a page named.
    EXPECT_EQ(video::CreateCapturePropertyFrame(nullptr, other.Get(), CAUUID{1, &page}), nullptr);
    EXPECT_EQ(video::ShowCapturePropertyFrame(nullptr, 30, 30, other.Get(), CAUUID{1, &page}), E_NOINTERFACE);
}

}  // namespace
