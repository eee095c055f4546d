// The video renderer: draws each frame, converted to 32-bit RGB with
// libswscale, in a Qt widget. IVideoWindow places the widget: inside its
// owner's window (style WS_CHILD) or as a window of its own, at a position,
// shown or hidden, full screen or not; mouse and key input over the picture
// goes to the message drain as window messages. IBasicVideo gives the
// frame size and time. Owners are the program's windows, made known by
// handle with RegisterVideoOwner. Without a QApplication the renderer still
// converts frames (CurrentImage) but has no window.
#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <mutex>

#include "platform/dshow/BaseRenderer.h"

// {70E102B0-5556-11CE-97C0-00AA0055595A}
LX_IID(CLSID_VideoRenderer, 0x70E102B0, 0x5556, 0x11CE, 0x97, 0xC0, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);

constexpr long WS_CHILD = 0x40000000;
constexpr long WS_CLIPSIBLINGS = 0x04000000;
constexpr long WS_OVERLAPPEDWINDOW = 0x00CF0000;

struct SwsContext;

namespace video {

// The widget a window handle stands for when it is a video owner (main thread).
void RegisterVideoOwner(OAHWND handle, QWidget* widget);
void UnregisterVideoOwner(OAHWND handle);

class VideoWidget;

class CVideoRenderer : public CBaseRenderer, public IVideoWindow, public IBasicVideo {
public:
    CVideoRenderer(IUnknown* outer, HRESULT* phr);
    ~CVideoRenderer() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;

    // IVideoWindow
    HRESULT put_Caption(LPCWSTR caption) override;
    HRESULT put_WindowStyle(long style) override;
    HRESULT get_WindowStyle(long* style) override;
    HRESULT put_Visible(long visible) override;
    HRESULT get_Visible(long* visible) override;
    HRESULT put_Owner(OAHWND owner) override;
    HRESULT get_Owner(OAHWND* owner) override;
    HRESULT put_MessageDrain(OAHWND drain) override;
    HRESULT get_MessageDrain(OAHWND* drain) override;
    HRESULT SetWindowPosition(long left, long top, long width, long height) override;
    HRESULT GetWindowPosition(long* left, long* top, long* width, long* height) override;
    HRESULT put_FullScreenMode(long fullScreen) override;
    HRESULT get_FullScreenMode(long* fullScreen) override;
    HRESULT SetWindowForeground(long focus) override;

    // IBasicVideo
    HRESULT get_AvgTimePerFrame(REFERENCE_TIME* avgTimePerFrame) override;
    HRESULT get_SourceWidth(long* width) override;
    HRESULT get_SourceHeight(long* height) override;
    HRESULT GetVideoSize(long* width, long* height) override;

    // The last frame drawn (a copy), null before the first.
    QImage CurrentImage() const;
    // The window, null without a QApplication (main thread).
    QWidget* Widget() const;
    OAHWND MessageDrain() const { return drain_; }

private:
    // Runs f on the main thread and waits for it; false without a window.
    bool OnWindow(const std::function<void(VideoWidget*)>& f);

    struct Layout {
        int width = 0, height = 0;
        int pixelFormat = -1;  // AVPixelFormat of the source
        bool bottomUp = false;
        REFERENCE_TIME frameTime = 0;
    };
    mutable std::mutex mutex_;  // layout_, image_
    Layout layout_;
    QImage image_;
    SwsContext* sws_ = nullptr;  // streaming thread only
    QPointer<VideoWidget> widget_;
    std::atomic<long> style_{WS_OVERLAPPEDWINDOW};
    std::atomic<OAHWND> owner_{0};
    std::atomic<OAHWND> drain_{0};
    std::atomic<bool> fullScreen_{false};
    QRect windowedGeometry_;
};

// Registers CLSID_VideoRenderer (normal merit, so video streams render to it).
void RegisterVideoRenderer();

}  // namespace video
