/*
 * Wraps one V4L2 capture node opened through libv4l2. Open checks the node's capture and streaming
 * capabilities. SetFormat requests BGR24 at a size and frame time, and records the accepted width,
 * height and line pitch. Start maps and queues buffers, then turns streaming on. ReadFrame then
 * polls, dequeues one buffer, copies it row-flipped into a 4-byte-aligned layout and queues it
 * again. StopStreaming, also run by the destructor, ends streaming and unmaps the buffers.
 * ListV4l2Devices probes /dev on its own.
 */
#include "platform/video/V4l2Device.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/base/DebugLog.h"
#include "platform/base/UniqueFd.h"

namespace video {

namespace {

// Repeats the call while a signal interrupts it (EINTR), so callers see only success or a real
// failure.
int Ioctl(int fd, unsigned long request, void* arg) {
    int rc;
    do {
        rc = v4l2_ioctl(fd, request, arg);
    } while (rc == -1 && errno == EINTR);
    return rc;
}

}  // namespace

// Streaming stops and buffers are unmapped before the descriptor closes; fd_ stays -1 when the
// open failed.
V4l2Device::~V4l2Device() {
    StopStreaming();
    if (fd_ >= 0) v4l2_close(fd_);
}

std::unique_ptr<V4l2Device> V4l2Device::Open(const std::string& path, std::string* error) {
    std::string scratch;
    // err points at a local when no error string is passed, so every failure path can assign
    // without a null check.
    std::string& err = error ? *error : scratch;
    std::unique_ptr<V4l2Device> d(new V4l2Device);
    // Non-blocking mode makes VIDIOC_DQBUF report EAGAIN instead of waiting; ReadFrame does its
    // waiting in poll.
    d->fd_ = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (d->fd_ < 0) {
        err = errno == EBUSY ? "device busy" : (errno == ENOENT ? "no such device" : std::strerror(errno));
        return nullptr;
    }
    v4l2_capability cap{};
    if (Ioctl(d->fd_, VIDIOC_QUERYCAP, &cap) < 0 || !(cap.capabilities & V4L2_CAP_VIDEO_CAPTURE)) {
        err = "not a capture device";
        // Returning drops the partly built device, whose destructor closes the descriptor.
        return nullptr;
    }
    if (!(cap.capabilities & V4L2_CAP_STREAMING)) {
        err = "device cannot stream";
        return nullptr;
    }
    return d;
}

V4l2Format V4l2Device::CurrentFormat() {
    V4l2Format f;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd_, VIDIOC_G_FMT, &fmt) == 0) {
        f.width = fmt.fmt.pix.width;
        f.height = fmt.fmt.pix.height;
    }
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The time per frame is a fraction of a second turned into 100-ns units: 1/30 gives 1 *
    // 10000000 / 30 = 333333. A zero denominator leaves frameTime 0.
    if (Ioctl(fd_, VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.denominator != 0)
        f.frameTime = static_cast<std::int64_t>(parm.parm.capture.timeperframe.numerator) * 10000000 /
                      parm.parm.capture.timeperframe.denominator;
    return f;
}

bool V4l2Device::SetFormat(const V4l2Format& wanted, V4l2Format* actual) {
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = wanted.width;
    fmt.fmt.pix.height = wanted.height;
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    // If the returned pixel format is not BGR24, the request counts as refused and no member
    // changes.
    if (Ioctl(fd_, VIDIOC_S_FMT, &fmt) < 0 || fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24) return false;
    width_ = fmt.fmt.pix.width;
    height_ = fmt.fmt.pix.height;
    // The pitch is at least three bytes per pixel even when the driver reports a smaller or zero
    // bytesperline.
    bytesPerLine_ = std::max<std::uint32_t>(fmt.fmt.pix.bytesperline, width_ * 3);
    if (wanted.frameTime > 0) {
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The frame time becomes the fraction frameTime/10000000 s: 333333 asks for about 30
        // frames per second.
        parm.parm.capture.timeperframe.numerator = static_cast<std::uint32_t>(wanted.frameTime);
        parm.parm.capture.timeperframe.denominator = 10000000;
        Ioctl(fd_, VIDIOC_S_PARM, &parm);  // a device with a fixed rate keeps its own
    }
    // Only the frame time is read back; width and height come from what S_FMT returned.
    if (actual) {
        *actual = CurrentFormat();
        actual->width = width_;
        actual->height = height_;
    }
    return true;
}

bool V4l2Device::Start(unsigned bufferCount) {
    v4l2_requestbuffers req{};
    req.count = bufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // The driver may grant fewer buffers than asked; req.count then holds the granted number, and
    // zero counts as failure.
    if (Ioctl(fd_, VIDIOC_REQBUFS, &req) < 0 || req.count == 0) return false;
    for (unsigned i = 0; i < req.count; ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (Ioctl(fd_, VIDIOC_QUERYBUF, &buf) < 0) return false;
        void* p = v4l2_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
        if (p == MAP_FAILED) return false;
        // Each mapping is recorded before queueing, so a failure halfway leaves earlier mappings
        // for StopStreaming to release.
        buffers_.push_back({p, buf.length});
        if (Ioctl(fd_, VIDIOC_QBUF, &buf) < 0) return false;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd_, VIDIOC_STREAMON, &type) < 0) return false;
    streaming_ = true;
    return true;
}

void V4l2Device::StopStreaming() {
    if (streaming_) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Ioctl(fd_, VIDIOC_STREAMOFF, &type);
        streaming_ = false;
    }
    // Runs whether or not streaming started, so a partly failed Start is cleaned up too.
    for (const Buffer& b : buffers_) v4l2_munmap(b.start, b.length);
    buffers_.clear();
}

long V4l2Device::ReadFrame(std::span<std::uint8_t> out, int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    const int rc = poll(&p, 1, timeoutMs);
    if (rc == 0) return 0;
    // An interrupted wait counts as a time-out, so callers can simply loop.
    if (rc < 0) return errno == EINTR ? 0 : -1;
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    // EAGAIN means no frame was ready after all and is reported like a time-out.
    if (Ioctl(fd_, VIDIOC_DQBUF, &buf) < 0) return errno == EAGAIN ? 0 : -1;
    // Rows are padded to a multiple of 4 bytes: width 641 gives 1923 bytes, (1923 + 3) & ~3 =
    // 1924.
    const std::uint32_t stride = (width_ * 3 + 3) & ~3u;
    const std::size_t need = static_cast<std::size_t>(stride) * height_;
    long written = 0;
    // An unknown index or an out smaller than stride * height copies nothing and returns 0, but
    // the buffer is still queued again.
    if (buf.index < buffers_.size() && out.size() >= need) {
        const auto* src = static_cast<const std::uint8_t*>(buffers_[buf.index].start);
        const std::size_t available = std::min<std::size_t>(buf.bytesused, buffers_[buf.index].length);
        for (std::uint32_t y = 0; y < height_; ++y) {
            // Source row y lands at row height - 1 - y, making the image bottom-up: with height
            // 480, row 0 goes to row 479.
            std::uint8_t* row = out.data() + static_cast<std::size_t>(height_ - 1 - y) * stride;
            const std::size_t offset = static_cast<std::size_t>(y) * bytesPerLine_;
            // Rows past the bytes the driver filled are written as zeros.
            if (offset + width_ * 3 <= available) std::memcpy(row, src + offset, width_ * 3);
            else std::memset(row, 0, width_ * 3);
        }
        written = static_cast<long>(need);
    }
    Ioctl(fd_, VIDIOC_QBUF, &buf);
    return written;
}

std::vector<V4l2Control> V4l2Device::Controls() {
    std::vector<V4l2Control> out;
    v4l2_queryctrl q{};
    // The NEXT_CTRL flag alone asks for the first control; each answer replaces q.id with the
    // found control's id.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (Ioctl(fd_, VIDIOC_QUERYCTRL, &q) == 0) {
        const bool usable = !(q.flags & V4L2_CTRL_FLAG_DISABLED) &&
                            (q.type == V4L2_CTRL_TYPE_INTEGER || q.type == V4L2_CTRL_TYPE_BOOLEAN || q.type == V4L2_CTRL_TYPE_MENU);
        if (usable) {
            V4l2Control c;
            c.id = q.id;
            c.name = reinterpret_cast<const char*>(q.name);
            c.type = q.type;
            c.minimum = q.minimum;
            c.maximum = q.maximum;
            // A zero step becomes 1.
            c.step = q.step > 0 ? q.step : 1;
            c.defaultValue = q.default_value;
            v4l2_control value{};
            value.id = q.id;
            // When the current value cannot be read, the default stands in.
            c.value = Ioctl(fd_, VIDIOC_G_CTRL, &value) == 0 ? value.value : q.default_value;
            if (q.type == V4L2_CTRL_TYPE_MENU) {
                // Indexes the driver does not answer for are left out, so a menu may have gaps.
                for (std::int32_t i = q.minimum; i <= q.maximum; ++i) {
                    v4l2_querymenu m{};
                    m.id = q.id;
                    m.index = static_cast<std::uint32_t>(i);
                    if (Ioctl(fd_, VIDIOC_QUERYMENU, &m) == 0) c.menu.emplace_back(i, reinterpret_cast<const char*>(m.name));
                }
            }
            out.push_back(std::move(c));
        }
        // Flagging the found id asks for the control after it; the loop ends when the query fails.
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return out;
}

bool V4l2Device::SetControl(std::uint32_t id, std::int32_t value) {
    v4l2_control c{};
    c.id = id;
    c.value = value;
    return Ioctl(fd_, VIDIOC_S_CTRL, &c) == 0;
}

std::vector<V4l2PixelFormat> V4l2Device::PixelFormats() {
    std::vector<V4l2PixelFormat> out;
    v4l2_fmtdesc d{};
    d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (d.index = 0; Ioctl(fd_, VIDIOC_ENUM_FMT, &d) == 0; ++d.index) {
        V4l2PixelFormat f;
        f.fourcc = d.pixelformat;
        f.description = reinterpret_cast<const char*>(d.description);
        v4l2_frmsizeenum size{};
        size.pixel_format = d.pixelformat;
        // Only discrete sizes are collected; stepwise or continuous ranges leave sizes empty.
        for (size.index = 0; Ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == 0 && size.type == V4L2_FRMSIZE_TYPE_DISCRETE; ++size.index)
            f.sizes.emplace_back(size.discrete.width, size.discrete.height);
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<V4l2Input> V4l2Device::Inputs(int* current) {
    std::vector<V4l2Input> out;
    v4l2_input in{};
    for (in.index = 0; Ioctl(fd_, VIDIOC_ENUMINPUT, &in) == 0; ++in.index) out.push_back({in.index, reinterpret_cast<const char*>(in.name)});
    // current becomes -1 when the selected input cannot be read.
    if (current) {
        int index = -1;
        *current = Ioctl(fd_, VIDIOC_G_INPUT, &index) == 0 ? index : -1;
    }
    return out;
}

bool V4l2Device::SetInput(std::uint32_t index) {
    int i = static_cast<int>(index);
    return Ioctl(fd_, VIDIOC_S_INPUT, &i) == 0;
}

std::vector<V4l2DeviceInfo> ListV4l2Devices() {
    std::vector<V4l2DeviceInfo> out;
    std::error_code ec;
    std::vector<std::string> nodes;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec))
        if (entry.path().filename().string().rfind("video", 0) == 0) nodes.push_back(entry.path().string());
    // Plain string order, so "/dev/video10" sorts before "/dev/video2".
    std::sort(nodes.begin(), nodes.end());
    for (const std::string& node : nodes) {
        const UniqueFd fd(open(node.c_str(), O_RDWR | O_NONBLOCK));
        if (!fd) continue;
        v4l2_capability cap{};
        if (ioctl(fd.Get(), VIDIOC_QUERYCAP, &cap) == 0) {
            // With DEVICE_CAPS set, device_caps describes this node alone rather than the whole
            // device.
            const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
            if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING))
                out.push_back({node, reinterpret_cast<const char*>(cap.card)});
        }
    }
    return out;
}

}  // namespace video
