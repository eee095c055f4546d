// The video renderer in an offscreen Qt application: frames from a
// synthetic camera reach the widget, and the window interface places it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <filesystem>

#include "platform/dshow/GraphFixture.h"
#include "platform/video/qt/VideoRenderer.h"
#include "platform/win/Messages.h"
#include "support/SyntheticCamera.h"

namespace {

// Each test gets a graph holding a synthetic camera and the video renderer, plus an owner widget
// registered under the handle kOwner; impl_ reaches the renderer's test accessors.
class VideoRendererTest : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        // The renderer class is registered before Add so that CLSID_VideoRenderer can be created
        // in the graph.
        video::RegisterVideoRenderer();
        owner_ = std::make_unique<QWidget>();
        owner_->resize(640, 480);
        // Registration maps the handle kOwner to owner_, which is what lets put_Owner(kOwner)
        // parent the renderer's widget to it.
        video::RegisterVideoOwner(kOwner, owner_.get());
        ASSERT_EQ(CreateSyntheticCamera(IID_IBaseFilter, camera_.ReleaseAndGetVoidAddress()), S_OK);
        ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(camera_.Get(), u"Camera")));
        renderer_ = Add(CLSID_VideoRenderer, u"Video Renderer");
        // The double cast goes from the interface to CBaseFilter, then down to CVideoRenderer; it
        // holds only because Add created exactly that class.
        impl_ = static_cast<video::CVideoRenderer*>(static_cast<CBaseFilter*>(renderer_.Get()));
    }
    void TearDown() override {
        // The owner is unregistered before its widget is destroyed, so the handle never maps to a
        // freed widget.
        GraphFixture::TearDown();
        camera_.Reset();
        renderer_.Reset();
        video::UnregisterVideoOwner(kOwner);
        owner_.reset();
    }
    // Processes events until pred holds (or 60 s pass).
    template <typename Pred>
    bool PumpUntil(Pred pred) {
        // Gives up and returns false after 60 s; each pass processes events for at most 10 ms
        // before checking pred again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // SyntheticBarColour fills bytes in blue, green, red order, so they are reversed into qRgb:
    // bgr[2] is red.
    static QRgb Bar(int x, int width) {
        std::uint8_t bgr[3];
        SyntheticBarColour(x, width, bgr);
        return qRgb(bgr[2], bgr[1], bgr[0]);
    }

    static constexpr OAHWND kOwner = 0x7001;
    std::unique_ptr<QWidget> owner_;
    ComPtr<IBaseFilter> camera_;
    ComPtr<IBaseFilter> renderer_;
    video::CVideoRenderer* impl_ = nullptr;
};

TEST_F(VideoRendererTest, FramesOfTheCameraShowInTheWidget) {
    auto window = renderer_.As<IVideoWindow>();
    long width = 0, height = 0;
    // Until the pins are connected there is no media type, so the size query fails with
    // VFW_E_NOT_CONNECTED.
    EXPECT_EQ(renderer_.As<IBasicVideo>()->GetVideoSize(&width, &height), VFW_E_NOT_CONNECTED);
    ASSERT_EQ(graph_->ConnectDirect(PinOf(camera_.Get(), PINDIR_OUTPUT).Get(), PinOf(renderer_.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
    ASSERT_EQ(renderer_.As<IBasicVideo>()->GetVideoSize(&width, &height), S_OK);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    REFERENCE_TIME frameTime = 0;
    EXPECT_EQ(renderer_.As<IBasicVideo>()->get_AvgTimePerFrame(&frameTime), S_OK);
    // UNITS / 25 is 25 frames a second in 100 ns units: 10000000 / 25 = 400000.
    EXPECT_EQ(frameTime, UNITS / 25);

    ASSERT_EQ(window->put_Owner(kOwner), S_OK);
    ASSERT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
    ASSERT_EQ(window->SetWindowPosition(0, 0, 320, 240), S_OK);
    ASSERT_EQ(window->put_Visible(OATRUE), S_OK);
    owner_->show();
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    // Frames arrive asynchronously while the graph runs, so events are pumped until the first
    // image is held.
    ASSERT_TRUE(PumpUntil([&] { return !impl_->CurrentImage().isNull(); }));
    control_->Stop();
    QCoreApplication::processEvents();

    // Every bar in its colour, top to bottom (the picture arrives bottom row first).
    const QImage frame = impl_->CurrentImage();
    // The bars run vertically, so each column must have one colour at both row 10 and row 230.
    for (int bar = 0; bar < 8; ++bar) {
        // The centre of each 40-pixel bar across 320 pixels; for example, bar 3 gives x = 140.
        const int x = bar * 40 + 20;
        EXPECT_EQ(frame.pixel(x, 10), Bar(x, 320)) << bar;
        EXPECT_EQ(frame.pixel(x, 230), Bar(x, 320)) << bar;
    }
    // The grabbed widget must have the 320 x 240 size given to SetWindowPosition, or the pixel
    // checks below read the wrong places.
    const QImage shown = impl_->Widget()->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(320, 240));
    for (int bar = 0; bar < 8; ++bar) EXPECT_EQ(shown.pixel(bar * 40 + 20, 120), Bar(bar * 40 + 20, 320)) << bar;
    const char* build = std::getenv("LX_BUILD_DIR");
    const std::string artifacts = std::string(build ? build : ".") + "/artifacts";
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(shown.save(QString::fromStdString(artifacts + "/video-renderer-pattern.png")));
}

TEST_F(VideoRendererTest, WindowIsPlacedShownAndMadeFullScreen) {
    auto window = renderer_.As<IVideoWindow>();
    // 0x7777 was never registered as an owner, so it is refused.
    EXPECT_EQ(window->put_Owner(0x7777), E_INVALIDARG);
    ASSERT_EQ(window->put_Owner(kOwner), S_OK);
    ASSERT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
    // Once the style is WS_CHILD, the widget becomes a child of the registered owner widget.
    EXPECT_EQ(impl_->Widget()->parentWidget(), owner_.get());
    ASSERT_EQ(window->SetWindowPosition(12, 34, 200, 150), S_OK);
    long l = 0, t = 0, w = 0, h = 0;
    ASSERT_EQ(window->GetWindowPosition(&l, &t, &w, &h), S_OK);
    EXPECT_EQ(std::vector<long>({l, t, w, h}), std::vector<long>({12, 34, 200, 150}));
    owner_->show();
    long visible = OATRUE;
    ASSERT_EQ(window->put_Visible(OAFALSE), S_OK);
    ASSERT_EQ(window->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, OAFALSE);
    ASSERT_EQ(window->put_Visible(OATRUE), S_OK);
    ASSERT_EQ(window->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, OATRUE);

    // Full screen detaches the widget from its owner; leaving full screen reattaches it and
    // restores the earlier 12, 34, 200, 150 placement.
    ASSERT_EQ(window->put_FullScreenMode(OATRUE), S_OK);
    long full = OAFALSE;
    window->get_FullScreenMode(&full);
    EXPECT_EQ(full, OATRUE);
    EXPECT_EQ(impl_->Widget()->parentWidget(), nullptr);
    EXPECT_TRUE(impl_->Widget()->isFullScreen());
    ASSERT_EQ(window->put_FullScreenMode(OAFALSE), S_OK);
    EXPECT_EQ(impl_->Widget()->parentWidget(), owner_.get());
    ASSERT_EQ(window->GetWindowPosition(&l, &t, &w, &h), S_OK);
    EXPECT_EQ(std::vector<long>({l, t, w, h}), std::vector<long>({12, 34, 200, 150}));

    // Without an owner it is a window of its own.
    ASSERT_EQ(window->put_Owner(0), S_OK);
    // Owner 0 removes the parent, so the widget stands as a top-level window.
    EXPECT_EQ(impl_->Widget()->parentWidget(), nullptr);
}

TEST_F(VideoRendererTest, InputGoesToTheMessageDrain) {
    std::vector<std::pair<UINT, LPARAM>> got;
    // The drain records the message id and lParam of each input forwarded to it.
    win::FunctionTarget drain([&](UINT msg, WPARAM, LPARAM l) {
        got.emplace_back(msg, l);
        return 0;
    });
    auto window = renderer_.As<IVideoWindow>();
    ASSERT_EQ(window->put_MessageDrain(static_cast<OAHWND>(drain.Hwnd())), S_OK);
    OAHWND back = 0;
    window->get_MessageDrain(&back);
    EXPECT_EQ(back, static_cast<OAHWND>(drain.Hwnd()));
    QWidget* w = impl_->Widget();
    // The press is at widget-local point (5, 7), which is what the lParam must carry.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 7), w->mapToGlobal(QPointF(5, 7)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &escape);
    // Forwarding to the drain may be queued, so events are pumped until both messages have
    // arrived.
    ASSERT_TRUE(PumpUntil([&] { return got.size() >= 2; }));
    EXPECT_EQ(got[0].first, 0x0201u);
    // lParam packs x into the low 16 bits and y into the high 16: 5 | (7 << 16) = 458757.
    EXPECT_EQ(got[0].second, 5 | (7 << 16));
    EXPECT_EQ(got[1].first, 0x0100u);
}

}  // namespace
