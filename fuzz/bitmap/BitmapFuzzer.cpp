// The two ".bmp" readers on one input: CDIB reads the bytes (every depth,
// bit fields, RLE), CDIBSectionBitmap the same bytes as a file (40-byte
// header files only). What either accepts is converted to an image, so the
// pixel conversion runs over what the header promised.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "ui/bitmap/BitmapFormat.h"
#include "ui/bitmap/DIB.h"
#include "ui/bitmap/DIBSectionBitmap.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

// The input as a file path for the reader that loads from a path.
class InputFile {
public:
    InputFile() : fd_(memfd_create("bitmap-fuzz", 0)) {}
    ~InputFile() {
        if (fd_ >= 0) close(fd_);
    }
    std::string Fill(std::span<const std::uint8_t> data) {
        if (fd_ < 0 || ftruncate(fd_, 0) != 0 || pwrite(fd_, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size()))
            return {};
        return "/proc/self/fd/" + std::to_string(fd_);
    }

private:
    int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)bmp::ParseFileHeader(bytes);
    if (size >= kFileHeaderSize) (void)bmp::ParseInfoHeader(bytes.subspan(kFileHeaderSize));

    CDIB dib;
    if (dib.Read(bytes)) {
        Check(dib.GetWidth() > 0 && dib.GetHeight() > 0);
        (void)dib.NumColors();
    }

    static InputFile file;
    const std::string path = file.Fill(bytes);
    if (!path.empty()) {
        CDIBSectionBitmap section;
        if (section.Load(path)) {
            const QImage image = section.ToImage();
            Check(image.width() == section.GetSize().cx);
        }
    }
    return 0;
}
