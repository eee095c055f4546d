/*
 * Implements the renderer filter. CheckMediaType accepts video in the eight subtypes of kFormats
 * with a full VIDEOINFOHEADER and sides up to 8192, and SetMediaType records the frame layout
 * under mutex_. DoRenderSample runs on the streaming thread: it converts each sample with
 * libswscale into a 32-bit QImage, stores it and queues a repaint. VideoWidget paints that image
 * and posts mouse and key input as window messages to the message drain. Every IVideoWindow change
 * to the widget goes through OnWindow, which runs it on the Qt main thread while the caller waits;
 * owner widgets are looked up by handle in a registry with its own mutex.
 */
#include "platform/video/qt/VideoRenderer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <cstring>
#include <map>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/com/InProcessClasses.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/win/Messages.h"

namespace video {

namespace {

constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;

// The mutex guards g_owners, since put_Owner and put_WindowStyle can look up owners from any
// thread while registration happens on the main thread.
std::mutex g_ownerMutex;
// QPointer makes a deleted owner widget read as null instead of a dangling pointer.
std::map<OAHWND, QPointer<QWidget>> g_owners;

// Returns null both for an unregistered handle and for a registered widget that has since been
// deleted.
QWidget* OwnerWidget(OAHWND handle) {
    std::lock_guard lock(g_ownerMutex);
    auto it = g_owners.find(handle);
    return it == g_owners.end() ? nullptr : it->second.data();
}

struct SourceFormat {
    GUID subtype;
    AVPixelFormat format;
    int bitCount;
};
// I420 and YV12 both map to YUV420P; DoRenderSample swaps the chroma planes for YV12.
const SourceFormat kFormats[] = {
    {MEDIASUBTYPE_RGB24, AV_PIX_FMT_BGR24, 24}, {MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGR0, 32},
    {MEDIASUBTYPE_RGB565, AV_PIX_FMT_RGB565LE, 16}, {MEDIASUBTYPE_RGB555, AV_PIX_FMT_RGB555LE, 16},
    {MEDIASUBTYPE_YUY2, AV_PIX_FMT_YUYV422, 16}, {MEDIASUBTYPE_UYVY, AV_PIX_FMT_UYVY422, 16},
    {MEDIASUBTYPE_I420, AV_PIX_FMT_YUV420P, 12}, {MEDIASUBTYPE_YV12, AV_PIX_FMT_YUV420P, 12},
};

const SourceFormat* FormatOf(const GUID& subtype) {
    for (const SourceFormat& f : kFormats)
        if (f.subtype == subtype) return &f;
    return nullptr;
}

// The pin and filter description returned by GetSetupData; kTemplates ties the class id to
// CreateInstance for RegisterVideoRenderer.
const AMOVIESETUP_MEDIATYPE kVideoType{&MEDIATYPE_Video, &GUID_NULL};
const AMOVIESETUP_PIN kPins[] = {{u"Input", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kVideoType}};
const AMOVIESETUP_FILTER kSetup{&CLSID_VideoRenderer, u"Video Renderer", MERIT_PREFERRED, 1, kPins};
const CFactoryTemplate kTemplates[] = {
    {u"Video Renderer", &CLSID_VideoRenderer, CVideoRenderer::CreateInstance, nullptr, &kSetup},
};

// Named keys map to fixed codes. Digits and letters pass through their Qt key value, which for
// those ranges equals the uppercase ASCII character. Any other key falls back to the native
// virtual key.
WPARAM VirtualKeyOf(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Escape: return 0x1B;
        case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
        case Qt::Key_Space: return 0x20;
        case Qt::Key_Left: return 0x25;
        case Qt::Key_Up: return 0x26;
        case Qt::Key_Right: return 0x27;
        case Qt::Key_Down: return 0x28;
        default: break;
    }
    if ((e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9) || (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)) return static_cast<WPARAM>(e->key());
    return static_cast<WPARAM>(e->nativeVirtualKey());
}

}  // namespace

// The picture: the last frame scaled to the widget; input goes to the drain.
class VideoWidget final : public QWidget {
public:
    // The widget is marked opaque because paintEvent fills every pixel. Strong focus lets key
    // events reach it, and it starts at 320 by 240.
    explicit VideoWidget(CVideoRenderer* renderer) : renderer_(renderer) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        resize(320, 240);
    }
    // Called by the renderer's destructor just before deleting the widget, so that no paint or
    // input reaches a renderer being destroyed.
    void Detach() { renderer_ = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // CurrentImage returns a copy taken under the renderer's mutex; before the first frame, or
        // once detached, the widget is painted black.
        const QImage frame = renderer_ ? renderer_->CurrentImage() : QImage();
        if (frame.isNull()) p.fillRect(rect(), Qt::black);
        else p.drawImage(rect(), frame);
    }
    // Any button other than the right one is reported as a left-button message.
    void mousePressEvent(QMouseEvent* e) override { Forward(e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Forward(e->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP, e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Forward(WM_LBUTTONDBLCLK, e); }
    void mouseMoveEvent(QMouseEvent* e) override { Forward(WM_MOUSEMOVE, e); }
    void keyPressEvent(QKeyEvent* e) override { Post(WM_KEYDOWN, VirtualKeyOf(e), 0); }
    void keyReleaseEvent(QKeyEvent* e) override { Post(WM_KEYUP, VirtualKeyOf(e), 0); }

private:
    void Forward(UINT msg, QMouseEvent* e) {
        const QPoint at = e->position().toPoint();
        // The lParam holds x in the low 16 bits and y in the high 16 bits; for example, (10, 20)
        // gives 0x0014000A. Negative coordinates keep only their low 16 bits.
        Post(msg, 0, static_cast<LPARAM>((at.x() & 0xFFFF) | ((at.y() & 0xFFFF) << 16)));
    }
    // Input is dropped when the widget is detached or no drain is set; PostMessage queues the
    // message without waiting for it to be handled.
    void Post(UINT msg, WPARAM w, LPARAM l) {
        if (!renderer_) return;
        const OAHWND drain = renderer_->MessageDrain();
        if (drain) win::PostMessage(static_cast<HWND>(drain), msg, w, l);
    }
    CVideoRenderer* renderer_;
};

// A second registration for the same handle replaces the earlier widget.
void RegisterVideoOwner(OAHWND handle, QWidget* widget) {
    std::lock_guard lock(g_ownerMutex);
    g_owners[handle] = widget;
}

void UnregisterVideoOwner(OAHWND handle) {
    std::lock_guard lock(g_ownerMutex);
    g_owners.erase(handle);
}

// Widgets must be created on the Qt main thread, so a constructor running elsewhere blocks until
// the main thread has run make. Without a QApplication no widget exists, and every OnWindow call
// returns false.
CVideoRenderer::CVideoRenderer(IUnknown* outer, HRESULT* phr) : CBaseRenderer(CLSID_VideoRenderer, "Video renderer", outer, phr) {
    if (qApp) {
        auto make = [this] {
            widget_ = new VideoWidget(this);
            widget_->setWindowTitle(QStringLiteral("ActiveMovie Window"));
        };
        if (QThread::currentThread() == qApp->thread()) make();
        else QMetaObject::invokeMethod(qApp, make, Qt::BlockingQueuedConnection);
    }
}

// The widget is deleted on the main thread as well. QPointer covers a widget already deleted
// elsewhere, for example together with an owner it was reparented to.
CVideoRenderer::~CVideoRenderer() {
    if (widget_ && qApp) {
        QPointer<VideoWidget> w = widget_;
        auto destroy = [w] {
            if (w) {
                w->Detach();
                delete w.data();
            }
        };
        if (QThread::currentThread() == qApp->thread()) destroy();
        else QMetaObject::invokeMethod(qApp, destroy, Qt::BlockingQueuedConnection);
    }
    // sws_freeContext accepts null, which covers a renderer that never drew a frame.
    sws_freeContext(sws_);
}

CUnknown* CVideoRenderer::CreateInstance(IUnknown* outer, HRESULT* phr) {
    // nothrow turns a failed allocation into E_OUTOFMEMORY instead of an exception leaving the
    // class factory.
    auto* r = new (std::nothrow) CVideoRenderer(outer, phr);
    if (!r && phr) *phr = E_OUTOFMEMORY;
    return r;
}

// Only the two window interfaces are answered here; IUnknown and the filter and pin interfaces
// come from the base renderer.
HRESULT CVideoRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IVideoWindow) return GetInterface(static_cast<IVideoWindow*>(this), ppv);
    if (riid == IID_IBasicVideo) return GetInterface(static_cast<IBasicVideo*>(this), ppv);
    return CBaseRenderer::NonDelegatingQueryInterface(riid, ppv);
}

const AMOVIESETUP_FILTER* CVideoRenderer::GetSetupData() { return &kSetup; }

HRESULT CVideoRenderer::CheckMediaType(const CMediaType* pmt) {
    // The type must be video, in a known subtype, and carry a format block at least as large as a
    // VIDEOINFOHEADER before any of that block is read.
    if (!pmt || pmt->majortype != MEDIATYPE_Video || !FormatOf(pmt->subtype)) return VFW_E_TYPE_NOT_ACCEPTED;
    if (pmt->formattype != FORMAT_VideoInfo || pmt->cbFormat < sizeof(VIDEOINFOHEADER) || !pmt->pbFormat) return VFW_E_TYPE_NOT_ACCEPTED;
    VIDEOINFOHEADER vih;
    // Copying with memcpy avoids assuming that pbFormat is aligned for the struct.
    std::memcpy(&vih, pmt->pbFormat, sizeof vih);
    // A negative height marks a top-down picture, so its magnitude is checked; for example,
    // biHeight -480 passes as 480.
    const long w = vih.bmiHeader.biWidth, h = std::abs(vih.bmiHeader.biHeight);
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// Uses pmt as CheckMediaType accepted it: both f and pbFormat are used without further checks.
HRESULT CVideoRenderer::SetMediaType(const CMediaType* pmt) {
    VIDEOINFOHEADER vih;
    std::memcpy(&vih, pmt->pbFormat, sizeof vih);
    const SourceFormat* f = FormatOf(pmt->subtype);
    std::lock_guard lock(mutex_);
    layout_.width = vih.bmiHeader.biWidth;
    layout_.height = std::abs(vih.bmiHeader.biHeight);
    // RGB pictures with a positive height are stored bottom row first.
    layout_.bottomUp = f->format != AV_PIX_FMT_YUYV422 && f->format != AV_PIX_FMT_UYVY422 && f->format != AV_PIX_FMT_YUV420P &&
                       vih.bmiHeader.biHeight > 0;
    // pixelFormat keeps the swscale format, except for YV12, which is marked below by -2 and
    // mapped back in DoRenderSample.
    layout_.pixelFormat = f->format;
    layout_.frameTime = vih.AvgTimePerFrame;
    // YV12 carries V before U.
    if (pmt->subtype == MEDIASUBTYPE_YV12) layout_.pixelFormat = -2;
    // A frame more than one frame time late is dropped rather than shown.
    SetLateSampleLimit(vih.AvgTimePerFrame > 0 ? vih.AvgTimePerFrame : -1);
    return S_OK;
}

// The layout is copied under the lock, so SetMediaType can change it while a frame is being
// converted.
HRESULT CVideoRenderer::DoRenderSample(IMediaSample* sample) {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data))) return E_POINTER;
    const long length = sample->GetActualDataLength();
    Layout l;
    {
        std::lock_guard lock(mutex_);
        l = layout_;
    }
    // Until a media type is set, the width is 0 and samples are accepted but not drawn.
    if (l.width <= 0 || l.height <= 0) return S_OK;
    const bool yv12 = l.pixelFormat == -2;
    const auto format = static_cast<AVPixelFormat>(yv12 ? AV_PIX_FMT_YUV420P : l.pixelFormat);
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    std::size_t need = 0;
    if (format == AV_PIX_FMT_YUV420P) {
        // Chroma planes are half size, rounded up. For example, 641 by 481 gives 321 by 241
        // chroma, so need = 308321 + 2 * 77361 = 463043 bytes.
        const int cw = (l.width + 1) / 2, ch = (l.height + 1) / 2;
        need = static_cast<std::size_t>(l.width) * l.height + 2ull * cw * ch;
        planes[0] = data;
        // YV12 stores V before U, so its second region becomes plane 2 (V) and its third region
        // plane 1 (U); I420 keeps the order.
        planes[yv12 ? 2 : 1] = data + static_cast<std::size_t>(l.width) * l.height;
        planes[yv12 ? 1 : 2] = planes[yv12 ? 2 : 1] + static_cast<std::size_t>(cw) * ch;
        strides[0] = l.width;
        strides[1] = strides[2] = cw;
    } else {
        const int bytesPerPixel = format == AV_PIX_FMT_BGR24 ? 3 : (format == AV_PIX_FMT_BGR0 ? 4 : 2);
        // RGB rows are padded to a multiple of 4 bytes; for example, RGB24 at width 101 needs 303
        // bytes and gets a stride of 304.
        const int stride = (l.width * bytesPerPixel + 3) & ~3;
        need = static_cast<std::size_t>(stride) * l.height;
        // For bottom-up pictures, reading starts at the last row of the buffer with a negative
        // stride, so swscale meets the top row first.
        planes[0] = l.bottomUp ? data + static_cast<std::size_t>(stride) * (l.height - 1) : data;
        strides[0] = l.bottomUp ? -stride : stride;
    }
    // A short sample still returns S_OK, so the stream keeps running and only that frame is
    // skipped.
    if (length < 0 || static_cast<std::size_t>(length) < need) return S_OK;  // short frame: not drawn
    // The cached context is reused while width, height and format stay the same; any change makes
    // a new one. The source and target sizes are equal, so only the pixel format is converted.
    sws_ = sws_getCachedContext(sws_, l.width, l.height, format, l.width, l.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws_) return E_FAIL;
    // Format_RGB32 has the same byte order as AV_PIX_FMT_BGRA on little-endian hosts, so swscale
    // writes straight into the image bits.
    QImage frame(l.width, l.height, QImage::Format_RGB32);
    uint8_t* dst[4] = {frame.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(frame.bytesPerLine()), 0, 0, 0};
    sws_scale(sws_, planes, strides, 0, l.height, dst, dstStride);
    {
        std::lock_guard lock(mutex_);
        // Only the move into image_ is done under the lock; the conversion itself runs unlocked.
        image_ = std::move(frame);
    }
    // The repaint is queued to the widget's thread, because widgets may not be touched from the
    // streaming thread.
    if (widget_) QMetaObject::invokeMethod(widget_.data(), qOverload<>(&QWidget::update), Qt::QueuedConnection);
    return S_OK;
}

QImage CVideoRenderer::CurrentImage() const {
    std::lock_guard lock(mutex_);
    // A deep copy, so the painter never shares pixels with an image_ that the next frame replaces.
    return image_.copy();
}

QWidget* CVideoRenderer::Widget() const { return widget_.data(); }

// Capturing f by reference is valid because the blocking connection waits until run has finished.
// If the widget dies before run executes, f is skipped but true is still returned, and the getters
// then report their initial values.
bool CVideoRenderer::OnWindow(const std::function<void(VideoWidget*)>& f) {
    if (!qApp || !widget_) return false;
    QPointer<VideoWidget> w = widget_;
    auto run = [w, &f] {
        if (w) f(w.data());
    };
    if (QThread::currentThread() == qApp->thread()) run();
    else QMetaObject::invokeMethod(qApp, run, Qt::BlockingQueuedConnection);
    return true;
}

HRESULT CVideoRenderer::put_Caption(LPCWSTR caption) {
    if (!caption) return E_POINTER;
    const QString text = QString::fromUtf16(caption);
    return OnWindow([&](VideoWidget* w) { w->setWindowTitle(text); }) ? S_OK : E_FAIL;
}

// style_ is stored even without a window. WS_CHILD together with a registered owner embeds the
// widget; anything else makes it a window of its own, parented to the owner when there is one.
HRESULT CVideoRenderer::put_WindowStyle(long style) {
    style_ = style;
    // owner_ is read once, so the whole reparenting uses one value even if put_Owner runs at the
    // same time.
    const OAHWND owner = owner_;
    return OnWindow([&](VideoWidget* w) {
               QWidget* parent = OwnerWidget(owner);
               const bool visible = w->isVisible();
               const QRect g = w->geometry();
               // setParent hides the widget and can move it, so the geometry and visibility read
               // just before are restored after it.
               w->setParent(parent, (style & WS_CHILD) && parent ? Qt::Widget : Qt::Window);
               w->setGeometry(g);
               w->setVisible(visible);
           })
               ? S_OK
               : E_FAIL;
}

HRESULT CVideoRenderer::get_WindowStyle(long* style) {
    if (!style) return E_POINTER;
    *style = style_;
    return S_OK;
}

HRESULT CVideoRenderer::put_Visible(long visible) {
    // Any value other than OAFALSE shows the widget.
    return OnWindow([&](VideoWidget* w) { w->setVisible(visible != OAFALSE); }) ? S_OK : E_FAIL;
}

HRESULT CVideoRenderer::get_Visible(long* visible) {
    if (!visible) return E_POINTER;
    bool shown = false;
    if (!OnWindow([&](VideoWidget* w) { shown = w->isVisible(); })) return E_FAIL;
    *visible = shown ? OATRUE : OAFALSE;
    return S_OK;
}

HRESULT CVideoRenderer::put_Owner(OAHWND owner) {
    // A nonzero owner must already be registered; zero detaches the widget. The stored style is
    // then reapplied so the new owner takes effect.
    if (owner && !OwnerWidget(owner)) return E_INVALIDARG;
    owner_ = owner;
    return put_WindowStyle(style_);
}

HRESULT CVideoRenderer::get_Owner(OAHWND* owner) {
    if (!owner) return E_POINTER;
    *owner = owner_;
    return S_OK;
}

HRESULT CVideoRenderer::put_MessageDrain(OAHWND drain) {
    // The drain is not checked; VideoWidget reads it again for every input event.
    drain_ = drain;
    return S_OK;
}

HRESULT CVideoRenderer::get_MessageDrain(OAHWND* drain) {
    if (!drain) return E_POINTER;
    *drain = drain_;
    return S_OK;
}

HRESULT CVideoRenderer::SetWindowPosition(long left, long top, long width, long height) {
    // Zero sizes are allowed; only negative ones are rejected.
    if (width < 0 || height < 0) return E_INVALIDARG;
    return OnWindow([&](VideoWidget* w) { w->setGeometry(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height)); })
               ? S_OK
               : E_FAIL;
}

HRESULT CVideoRenderer::GetWindowPosition(long* left, long* top, long* width, long* height) {
    if (!left || !top || !width || !height) return E_POINTER;
    QRect g;
    if (!OnWindow([&](VideoWidget* w) { g = w->geometry(); })) return E_FAIL;
    *left = g.x();
    *top = g.y();
    *width = g.width();
    *height = g.height();
    return S_OK;
}

HRESULT CVideoRenderer::put_FullScreenMode(long fullScreen) {
    const bool on = fullScreen != OAFALSE;
    // Asking for the current mode does nothing. windowedGeometry_ is saved on entering full screen
    // and restored on leaving, and it is only touched on the main thread inside OnWindow.
    if (on == fullScreen_) return S_OK;
    const OAHWND owner = owner_;
    const long style = style_;
    bool ok = OnWindow([&](VideoWidget* w) {
        if (on) {
            windowedGeometry_ = w->geometry();
            w->setParent(nullptr, Qt::Window);
            w->showFullScreen();
        } else {
            w->showNormal();
            QWidget* parent = OwnerWidget(owner);
            w->setParent(parent, (style & WS_CHILD) && parent ? Qt::Widget : Qt::Window);
            w->setGeometry(windowedGeometry_);
            w->show();
        }
    });
    if (!ok) return E_FAIL;
    // The flag changes only after the widget change has run, so a failure leaves it as it was.
    fullScreen_ = on;
    return S_OK;
}

HRESULT CVideoRenderer::get_FullScreenMode(long* fullScreen) {
    if (!fullScreen) return E_POINTER;
    *fullScreen = fullScreen_ ? OATRUE : OAFALSE;
    return S_OK;
}

HRESULT CVideoRenderer::SetWindowForeground(long focus) {
    return OnWindow([&](VideoWidget* w) {
               w->raise();
               if (focus != OAFALSE) w->activateWindow();
           })
               ? S_OK
               : E_FAIL;
}

HRESULT CVideoRenderer::get_AvgTimePerFrame(REFERENCE_TIME* t) {
    if (!t) return E_POINTER;
    // The layout is only reported while the input pin is connected.
    if (!InputPin()->IsConnected()) return VFW_E_NOT_CONNECTED;
    std::lock_guard lock(mutex_);
    *t = layout_.frameTime;
    return S_OK;
}

// get_SourceWidth and get_SourceHeight share GetVideoSize, each passing a scratch variable for the
// side it does not return.
HRESULT CVideoRenderer::get_SourceWidth(long* width) {
    long h = 0;
    return GetVideoSize(width, &h);
}

HRESULT CVideoRenderer::get_SourceHeight(long* height) {
    long w = 0;
    return GetVideoSize(&w, height);
}

HRESULT CVideoRenderer::GetVideoSize(long* width, long* height) {
    if (!width || !height) return E_POINTER;
    if (!InputPin()->IsConnected()) return VFW_E_NOT_CONNECTED;
    std::lock_guard lock(mutex_);
    *width = layout_.width;
    *height = layout_.height;
    return S_OK;
}

void RegisterVideoRenderer() {
    static std::once_flag once;
    // call_once registers the class table only once, however many times and from whichever threads
    // this is called.
    std::call_once(once, [] { com::RegisterInProcessClasses(kTemplates, static_cast<int>(std::size(kTemplates))); });
}

}  // namespace video
