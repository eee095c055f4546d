// A synthetic video capture device for tests: a capture filter whose pin
// "Capture" (pin category capture, IAMStreamConfig) delivers RGB24 frames of
// a test pattern (vertical colour bars; the first four bytes hold the frame
// number), and which offers property pages on the filter and the pin. The
// registration puts it behind the device enumerator's video input category.
//
//     SyntheticCameras cams({u"Test Camera"});   // listed while cams lives
#pragma once
#include <vector>

#include "platform/base/Text.h"
#include "platform/com/Unknown.h"

// {6C1E0B70-2A41-4F0E-9D33-5B7A10C2E901}: the page the synthetic camera names.
inline constexpr GUID CLSID_SyntheticCameraPage = MakeGuid(0x6C1E0B70, 0x2A41, 0x4F0E, 0x9D, 0x33, 0x5B, 0x7A, 0x10, 0xC2, 0xE9, 0x01);

// Creates a synthetic camera filter (320 x 240, 25 frames a second by default).
HRESULT CreateSyntheticCamera(REFIID riid, void** ppv);

// The colour of pattern column x of a width-wide frame as B, G, R.
void SyntheticBarColour(int x, int width, std::uint8_t bgr[3]);

class SyntheticCameras {
public:
    explicit SyntheticCameras(std::vector<WString> names);
    ~SyntheticCameras();
    SyntheticCameras(const SyntheticCameras&) = delete;
    SyntheticCameras& operator=(const SyntheticCameras&) = delete;

private:
    int cookie_ = 0;
};
