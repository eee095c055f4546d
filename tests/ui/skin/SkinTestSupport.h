// Helpers of the skin tests: small skins written into a temporary folder,
// and a receiver that records the skin's notifications.
#pragma once
#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Text.h"
#include "platform/win/Messages.h"
#include "ui/skin/SkinTypes.h"

namespace skintest {

// Colours of the test skin's bitmaps.
constexpr QRgb kBackground = 0xFF646464;  // main.bmp
constexpr QRgb kNormal = 0xFF0000C8;      // normal.bmp
constexpr QRgb kPressed = 0xFFC80000;     // down.bmp
constexpr QRgb kThumb = 0xFF00C800;       // the thumbs in down.bmp

// Writes an 8-bit ".bmp" of one colour (palette index 1), with optional
// thumbs: rectangles filled with black and a kThumb square inside.
void WriteSolidBmp(const std::string& path, int width, int height, QRgb colour,
                   const std::vector<QRect>& thumbs = {});

// A 400 x 160 skin in folder: main.bmp, normal.bmp, down.bmp and skin.ini.
// Buttons Btn (10 10 40 30), Btn2 (45 10 75 30), Btn3 (80 10 110 30); Switch
// Sw (120 10 150 30); Display Disp (10 40 60 80); horizontal Slider Bar
// (50 100, track 298 x 18, thumb 18 x 18); vertical Slider VBar (370 10,
// track 18 x 100, thumb 18 x 10). extraSections is appended to skin.ini.
void WriteEngineSkin(const std::string& folder, const std::string& extraSections = {},
                     int controlNums = 7);
// The skin.ini text of that skin (without the extras).
std::string EngineSkinIni(int controlNums = 7);

// Records WM_SKIN_NOTIFY.
class Receiver {
public:
    Receiver();
    HWND Hwnd() const { return target_.Hwnd(); }
    const std::vector<std::pair<WPARAM, WString>>& Events() const { return events_; }
    std::vector<WPARAM> Codes() const;
    void Clear() { events_.clear(); }
    // Called during each notification (after it was recorded).
    std::function<void(WPARAM, const WString&)> onEvent;

private:
    std::vector<std::pair<WPARAM, WString>> events_;
    win::FunctionTarget target_;
};

// An 8-bit bottom-up ".bmp" file (40-byte header, 256 colours) rewritten
// with a 124-byte (version-5) header, and rewritten as run-length rows.
std::string WithV5Header(const std::string& bmp8);
std::string AsRle8(const std::string& bmp8);

// The artifacts folder of the build ($LX_BUILD_DIR/artifacts), created.
std::string ArtifactsFolder();

}  // namespace skintest
