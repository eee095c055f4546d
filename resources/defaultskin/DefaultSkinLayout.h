// The controls of the built-in default skin: one table that both the text of
// its skin.ini and the drawing of its bitmaps are made from, so that the
// description and the pictures always agree.
#pragma once
#include <span>
#include <string_view>

namespace defskin {

enum class Kind { Button, Switch, Display, Slider };

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// What the generator paints on a button or switch face.
enum class Glyph {
    None,      // the caption only
    Help,      // question mark
    Minimize,  // bar
    Close,     // cross
    Record,    // dot
    Play,      // triangle
    ReCap,     // circular arrow
    Pause,     // two bars
    Stop,      // square
    Loop,      // loop arrows
    Continue,  // double triangle
    Previous,  // left triangle with bar
    Forward,   // bar with right triangle
    Plus,      // zoom in
    Minus,     // zoom out
    Fit,       // zoom full: brackets
    Dot,       // exam switch: small indicator
    Left,      // previous question
    Right,     // next question
};

struct Control {
    Kind kind;
    std::string_view name;     // ControlName
    std::string_view tooltip;  // empty: no Tooltip key
    Rect rect;                 // window rectangle = source rectangle in the layers
    // Artwork only (not in skin.ini):
    std::string_view caption;  // text on the face; lines split at '\n'
    Glyph glyph = Glyph::None;
};

// The 58 controls in section order (Control_0 .. Control_57).
std::span<const Control> Controls();

// The slider thumb: an 18 x 18 picture in the pressed layer, on pure black.
constexpr Rect kSliderThumb{133, 217, 151, 235};
// Size of the skin (main rectangle and every layer bitmap).
constexpr int kSkinWidth = 800;
constexpr int kSkinHeight = 600;

// Bitmap resources of the default skin.
constexpr unsigned kNormalBitmapId = 130;
constexpr unsigned kPressedBitmapId = 131;

}  // namespace defskin
