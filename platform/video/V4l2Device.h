// One V4L2 capture device opened through libv4l2 (which converts any camera
// format to BGR24), streaming through mmap buffers. A frame is handed out as
// a bottom-up 24-bit DIB, the layout RGB24 video types carry.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace video {

struct V4l2Control {
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t type = 0;  // V4L2_CTRL_TYPE_INTEGER, _BOOLEAN, _MENU, ...
    std::int32_t minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
    std::vector<std::pair<std::int32_t, std::string>> menu;  // items of a menu control
};

struct V4l2PixelFormat {
    std::uint32_t fourcc = 0;
    std::string description;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // discrete frame sizes
};

struct V4l2Input {
    std::uint32_t index = 0;
    std::string name;
};

struct V4l2Format {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int64_t frameTime = 0;  // 100-ns units per frame; 0 when the device does not say
};

class V4l2Device {
public:
    ~V4l2Device();
    V4l2Device(const V4l2Device&) = delete;
    V4l2Device& operator=(const V4l2Device&) = delete;

    // nullptr with *error set ("device busy", "not a capture device", ...).
    static std::unique_ptr<V4l2Device> Open(const std::string& path, std::string* error);

    // The device's current format as BGR24.
    V4l2Format CurrentFormat();
    // Sets size (BGR24) and frame time; the device may adjust both, the
    // result is what it took. False when it refuses.
    bool SetFormat(const V4l2Format& wanted, V4l2Format* actual);
    // Maps bufferCount buffers and starts streaming.
    bool Start(unsigned bufferCount);
    void StopStreaming();
    // The user controls (brightness, contrast, ...) with their current values.
    std::vector<V4l2Control> Controls();
    bool SetControl(std::uint32_t id, std::int32_t value);
    // The camera's own pixel formats with their frame sizes.
    std::vector<V4l2PixelFormat> PixelFormats();
    // The video inputs; *current receives the selected one (-1 when unknown).
    std::vector<V4l2Input> Inputs(int* current);
    bool SetInput(std::uint32_t index);

    // Waits up to timeoutMs for a frame and copies it bottom-up into out
    // (stride padded to 4 bytes). Bytes written, 0 after a time-out, -1 on error.
    long ReadFrame(std::span<std::uint8_t> out, int timeoutMs);

private:
    V4l2Device() = default;
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };
    int fd_ = -1;
    bool streaming_ = false;
    std::uint32_t width_ = 0, height_ = 0, bytesPerLine_ = 0;
    std::vector<Buffer> buffers_;
};

struct V4l2DeviceInfo {
    std::string path;  // "/dev/video0"
    std::string name;  // the driver's card name
};
// Every /dev/video* node that captures video, in name order.
std::vector<V4l2DeviceInfo> ListV4l2Devices();

}  // namespace video
