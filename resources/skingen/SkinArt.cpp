/*
 * Paints the default skin into two 8-bit canvases that share one palette, and can serialise either
 * canvas as a BMP file. DrawDefaultSkinArt builds the palette first, then paints the background
 * once into the normal canvas and copies it to the pressed canvas before any control is drawn. It
 * then walks the layout's control table. Buttons and switches get a raised face on one canvas and
 * a pressed face on the other, and sliders get a track on the normal canvas only. The slider thumb
 * is painted last onto the pressed canvas.
 */
#include "SkinArt.h"

#include <algorithm>
#include <string_view>

#include "PixelFont.h"
#include "resources/defaultskin/DefaultSkinLayout.h"

namespace skingen {
namespace {

using defskin::Glyph;
using defskin::Kind;

// The colours of the skin, all in one palette.
struct Colours {
    Ramp body, header, steel, amber, knob, groove;
    std::uint8_t frameDark, frameLight, groupFill, groupBorder, groupTitle;
    std::uint8_t insetFill, insetShadow, insetLight;
    std::uint8_t outline, steelHighlight, amberShade;
    std::uint8_t textDark, textOn, red, redOn, titleText, titleAccent, subtitle;
    std::uint8_t tick, knobOutline, knobLight;
};

Colours MakeColours(PaletteBuilder& p) {
    Colours c{};
    // Colours are appended in this order, so each index depends on all before it. Black at index
    // 0, the six ramps (84 entries) and 21 single colours make 106.
    auto ramp = [&p](Rgb a, Rgb b, int steps) { return Ramp{p.AddRamp(a, b, steps), steps}; };
    c.body = ramp({50, 61, 78}, {25, 31, 41}, 24);
    c.header = ramp({74, 90, 114}, {46, 57, 73}, 12);
    c.steel = ramp({218, 225, 236}, {146, 158, 178}, 16);
    c.amber = ramp({255, 210, 110}, {226, 142, 30}, 16);
    c.knob = ramp({252, 220, 132}, {206, 128, 28}, 10);
    c.groove = ramp({6, 10, 18}, {22, 30, 44}, 6);
    c.frameDark = p.Add({10, 13, 18});
    c.frameLight = p.Add({98, 114, 138});
    c.groupFill = p.Add({36, 45, 60});
    c.groupBorder = p.Add({72, 87, 110});
    c.groupTitle = p.Add({156, 178, 206});
    c.insetFill = p.Add({8, 16, 29});
    c.insetShadow = p.Add({4, 6, 10});
    c.insetLight = p.Add({82, 97, 120});
    c.outline = p.Add({16, 20, 28});
    c.steelHighlight = p.Add({244, 247, 252});
    c.amberShade = p.Add({170, 98, 16});
    c.textDark = p.Add({22, 29, 42});
    c.textOn = p.Add({56, 30, 4});
    c.red = p.Add({204, 34, 34});
    c.redOn = p.Add({150, 14, 14});
    c.titleText = p.Add({230, 237, 246});
    c.titleAccent = p.Add({255, 192, 72});
    c.subtitle = p.Add({132, 152, 180});
    c.tick = p.Add({84, 100, 126});
    c.knobOutline = p.Add({40, 26, 8});
    c.knobLight = p.Add({255, 244, 210});
    return c;
}

// ---------------------------------------------------------------- background

// Inset panel: dark fill with a sunken bevel around it.
void Inset(PixelCanvas& k, const Colours& c, int l, int t, int r, int b) {
    // The bevel lies one pixel outside the fill: dark on the top and left, light on the bottom and
    // right. The light strips are drawn last, so they win at the two mixed corners.
    k.FillRect(l, t, r, b, c.insetFill);
    k.FillRect(l - 1, t - 1, r + 1, t, c.insetShadow);
    k.FillRect(l - 1, t - 1, l, b + 1, c.insetShadow);
    k.FillRect(l - 1, b, r + 1, b + 1, c.insetLight);
    k.FillRect(r, t - 1, r + 1, b + 1, c.insetLight);
}

void Group(PixelCanvas& k, const Colours& c, int l, int t, int r, int b, std::string_view title) {
    // The border is the outline of the same rounded shape, so it overdraws the fill's edge pixels.
    k.FillRoundRect(l, t, r, b, 3, c.groupFill);
    k.FrameRoundRect(l, t, r, b, 3, c.groupBorder);
    if (!title.empty()) PixelFont::DrawLine(k, l + 8, t + 4, title, {1, false}, c.groupTitle);
}

void Background(PixelCanvas& k, const Colours& c) {
    const int w = defskin::kSkinWidth, h = defskin::kSkinHeight;
    // The body gradient covers everything, the header gradient repaints the top 46 rows, and a
    // dark then a light line close the header at rows 46 and 47.
    k.VerticalGradient(0, 0, w, h, c.body);
    k.VerticalGradient(0, 0, w, 46, c.header);
    k.FillRect(0, 46, w, 47, c.frameDark);
    k.FillRect(0, 47, w, 48, c.frameLight);

    // Title.
    PixelFont::DrawLine(k, 22, 12, "Lexaria", {3, true}, c.titleText);
    k.FillRect(22, 40, 52, 42, c.titleAccent);
    PixelFont::DrawLine(k, 200, 25, "Language Classroom", {1, false}, c.subtitle);

    // Lesson column, tracks, video, exercise row, lower half.
    Group(k, c, 3, 122, 127, 370, "");
    Group(k, c, 130, 66, 458, 372, "");
    Group(k, c, 461, 66, 795, 370, "");
    Group(k, c, 22, 376, 766, 448, "");
    PixelFont::DrawLine(k, 34, 382, "EXERCISE", {1, false}, c.groupTitle);

    PixelFont::DrawLine(k, 153, 84, "TEACHER", {1, false}, c.groupTitle);
    PixelFont::DrawLine(k, 153, 319, "STUDENT", {1, false}, c.groupTitle);
    PixelFont::DrawLine(k, 153, 198, "MARK", {1, false}, c.groupTitle);

    // Dark panels under the waveforms, the video, the texts and the status.
    Inset(k, c, 153, 106, 449, 177);
    Inset(k, c, 153, 245, 449, 316);
    Inset(k, c, 467, 73, 787, 313);
    Inset(k, c, 465, 324, 788, 364);
    Inset(k, c, 25, 464, 259, 561);
    Inset(k, c, 289, 463, 775, 561);

    // The lower half (below the compact window's edge).
    k.FillRect(0, 452, w, 453, c.frameDark);
    k.FillRect(0, 453, w, 454, c.frameLight);
    PixelFont::DrawLine(k, 25, 568, "STATUS", {1, false}, c.groupTitle);

    // Outer frame following the window's cut corners.
    const int cut = 8;
    for (int i = 0; i < cut; ++i) {
        for (int j = 0; j < cut - i; ++j) {
            k.Set(j, i, c.insetShadow);
            k.Set(w - 1 - j, i, c.insetShadow);
            k.Set(j, h - 1 - i, c.insetShadow);
            k.Set(w - 1 - j, h - 1 - i, c.insetShadow);
        }
    }
    k.FillRect(cut, 0, w - cut, 1, c.frameLight);
    k.FillRect(0, cut, 1, h - cut, c.frameLight);
    k.FillRect(cut, h - 1, w - cut, h, c.frameDark);
    k.FillRect(w - 1, cut, w, h - cut, c.frameDark);
    for (int i = 0; i < cut; ++i) {
        k.Set(cut - i, i, c.frameLight);
        k.Set(w - 1 - cut + i, i, c.frameLight);
        k.Set(i, h - 1 - cut + i, c.frameDark);
        k.Set(w - 1 - i, h - 1 - cut + i, c.frameDark);
    }
}

// -------------------------------------------------------------------- glyphs

void Thick(PixelCanvas& k, int x0, int y0, int x1, int y1, int t, std::uint8_t col) {
    // Draws t x t copies of the line, each shifted by one pixel, giving a stroke about t pixels
    // wide.
    for (int dy = 0; dy < t; ++dy)
        for (int dx = 0; dx < t; ++dx) k.Line(x0 + dx, y0 + dy, x1 + dx, y1 + dy, col);
}

void DrawGlyph(PixelCanvas& k, Glyph g, int l, int t, int r, int b, std::uint8_t ink, std::uint8_t red,
               std::uint8_t face) {
    // u, half the glyph size, is a third of the shorter side but at least 3: a 30 x 24 face gives
    // u = 8.
    const int w = r - l, h = b - t;
    const int cx = l + w / 2, cy = t + h / 2;
    const int s = std::min(w, h);
    const int u = std::max(3, s / 3);  // glyph half-size
    switch (g) {
    case Glyph::None: break;
    case Glyph::Help: PixelFont::DrawCentred(k, l, t, r, b, "?", {2, true}, ink); break;
    case Glyph::Minimize: k.FillRect(cx - 7, cy + 4, cx + 7, cy + 7, ink); break;
    case Glyph::Close:
        Thick(k, cx - 6, cy - 6, cx + 5, cy + 5, 3, ink);
        Thick(k, cx + 5, cy - 6, cx - 6, cy + 5, 3, ink);
        break;
    // Circle routines take half pixels, so the centre is doubled and 2u - 1 is a radius of u - 0.5
    // pixels.
    case Glyph::Record: k.FillCircle(2 * cx, 2 * cy, 2 * u - 1, red); break;
    case Glyph::Play: k.FillTriangle(cx - u + 2, cy - u, cx - u + 2, cy + u, cx + u, cy, ink); break;
    case Glyph::ReCap:
        // A ring, a face-coloured square that erases its top-left quarter, then a left-pointing
        // arrowhead at the gap's upper end.
        k.RingCircle(2 * cx, 2 * cy + 1, 2 * u, 2 * u - 6, ink);
        k.FillRect(cx - u, cy - u - 1, cx, cy, face);
        k.FillTriangle(cx - 1, cy - u - 5, cx - 1, cy - u + 5, cx - 7, cy - u, ink);
        break;
    case Glyph::Pause:
        k.FillRect(cx - u + 1, cy - u, cx - 1, cy + u + 1, ink);
        k.FillRect(cx + 2, cy - u, cx + u, cy + u + 1, ink);
        break;
    case Glyph::Stop: k.FillRect(cx - u + 1, cy - u + 1, cx + u, cy + u, ink); break;
    case Glyph::Loop:
        // Two nested outlines form a band. A face-coloured block opens a gap at the top centre,
        // and a right-pointing triangle fills it as the arrowhead.
        k.FrameRoundRect(cx - u - 1, cy - u + 2, cx + u + 2, cy + u - 1, 3, ink);
        k.FrameRoundRect(cx - u, cy - u + 3, cx + u + 1, cy + u - 2, 2, ink);
        k.FillRect(cx - 2, cy - u + 1, cx + 3, cy - u + 5, face);
        k.FillTriangle(cx - 2, cy - u - 1, cx - 2, cy - u + 7, cx + 3, cy - u + 3, ink);
        break;
    case Glyph::Continue:
        k.FillTriangle(cx - u, cy - u + 1, cx - u, cy + u - 1, cx, cy, ink);
        k.FillTriangle(cx, cy - u + 1, cx, cy + u - 1, cx + u, cy, ink);
        break;
    case Glyph::Previous:
        k.FillRect(cx - 7, cy - 5, cx - 5, cy + 6, ink);
        k.FillTriangle(cx + 6, cy - 5, cx + 6, cy + 5, cx - 4, cy, ink);
        break;
    case Glyph::Forward:
        k.FillRect(cx + 5, cy - 5, cx + 7, cy + 6, ink);
        k.FillTriangle(cx - 6, cy - 5, cx - 6, cy + 5, cx + 4, cy, ink);
        break;
    case Glyph::Plus:
        k.FillRect(cx - 6, cy - 1, cx + 7, cy + 2, ink);
        k.FillRect(cx - 1, cy - 6, cx + 2, cy + 7, ink);
        break;
    case Glyph::Minus: k.FillRect(cx - 6, cy - 1, cx + 7, cy + 2, ink); break;
    case Glyph::Fit:
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                // Each sign pair draws one corner bracket at (cx ± 6, cy ± 5): a horizontal and a
                // vertical bar, five pixels long and two thick, with arms pointing toward the
                // centre.
                int x = cx + sx * 6, y = cy + sy * 5;
                k.FillRect(std::min(x, x - sx * 4), y - (sy > 0 ? 1 : 0), std::max(x, x - sx * 4) + 1,
                           y + (sy > 0 ? 1 : 2), ink);
                k.FillRect(x - (sx > 0 ? 1 : 0), std::min(y, y - sy * 4), x + (sx > 0 ? 1 : 2),
                           std::max(y, y - sy * 4) + 1, ink);
            }
        break;
    case Glyph::Dot: k.FillCircle(2 * cx, 2 * cy, 7, ink); break;
    case Glyph::Left: k.FillTriangle(cx + 3, cy - 5, cx + 3, cy + 5, cx - 3, cy, ink); break;
    case Glyph::Right: k.FillTriangle(cx - 3, cy - 5, cx - 3, cy + 5, cx + 3, cy, ink); break;
    }
}

// --------------------------------------------------------------------- faces

TextStyle FitCaption(std::string_view caption, int w, int h) {
    const int lines = PixelFont::LineCount(caption);
    // Takes the first style, largest to smallest, whose widest line fits in the width less 6 and
    // whose block fits in the height less 4. If none fits, the smallest style is returned.
    for (TextStyle style : {TextStyle{2, false}, TextStyle{1, true}, TextStyle{1, false}}) {
        // Large letters only for one line on the big faces.
        if (style.scale == 2 && (h < 40 || lines > 1)) continue;
        if (PixelFont::WidestLine(caption, style) <= w - 6 && PixelFont::BlockHeight(lines, style) <= h - 4)
            return style;
    }
    return {1, false};
}

void Face(PixelCanvas& k, const Colours& c, const defskin::Control& ctl, bool pressed) {
    const auto& r = ctl.rect;
    // The outer shape is filled with the outline colour, and the gradient is drawn one pixel
    // inside with a radius one smaller, leaving a one-pixel rim. Faces with a side under 20 pixels
    // get radius 2.
    const int radius = std::min(r.Width(), r.Height()) < 20 ? 2 : 3;
    k.FillRoundRect(r.left, r.top, r.right, r.bottom, radius, c.outline);
    const int l = r.left + 1, t = r.top + 1, rr = r.right - 1, b = r.bottom - 1;
    if (pressed) {
        k.RoundGradient(l, t, rr, b, radius - 1, c.amber);
        // A pressed face gets a dark line along its inner top and left edges; a normal face gets a
        // light line along the top only.
        k.FillRect(l + 1, t, rr - 1, t + 1, c.amberShade);
        k.FillRect(l, t + 1, l + 1, b - 1, c.amberShade);
    } else {
        k.RoundGradient(l, t, rr, b, radius - 1, c.steel);
        k.FillRect(l + 1, t, rr - 1, t + 1, c.steelHighlight);
    }
    // A pressed face shows its content one pixel down and right.
    const int shift = pressed ? 1 : 0;
    const std::uint8_t ink = pressed ? c.textOn : c.textDark;
    // Sampled at the centre before the glyph is drawn, so ReCap and Loop can erase parts of their
    // strokes with the face's middle colour.
    const std::uint8_t face = k.Get((l + rr) / 2, (t + b) / 2);
    if (ctl.glyph != Glyph::None) {
        DrawGlyph(k, ctl.glyph, l + shift, t + shift, rr + shift, b + shift, ink, pressed ? c.redOn : c.red, face);
    } else if (!ctl.caption.empty()) {
        TextStyle style = FitCaption(ctl.caption, rr - l, b - t);
        PixelFont::DrawCentred(k, l + shift, t + shift, rr + shift, b + shift, ctl.caption, style, ink);
    }
}

void SliderTrack(PixelCanvas& k, const Colours& c, const defskin::Rect& r) {
    // Groove in the middle of the track, ticks every tenth of its length.
    const int mid = r.top + r.Height() / 2;
    for (int i = 0; i <= 10; ++i) {
        // Eleven ticks are spread over the width less 5, drawn down from the top edge and up from
        // the bottom. Ticks 0, 5 and 10 are 4 pixels long and the others 2.
        int x = r.left + 2 + (r.Width() - 5) * i / 10;
        k.FillRect(x, r.top + 1, x + 1, r.top + (i % 5 == 0 ? 5 : 3), c.tick);
        k.FillRect(x, r.bottom - (i % 5 == 0 ? 5 : 3), x + 1, r.bottom - 1, c.tick);
    }
    // A seven-row dark rounded outline, five rows of the groove ramp inside it, then a light line
    // below and a dark line above.
    k.FrameRoundRect(r.left, mid - 3, r.right, mid + 4, 2, c.insetShadow);
    for (int y = mid - 2; y < mid + 3; ++y) k.FillRect(r.left + 1, y, r.right - 1, y + 1, c.groove.Pick(y - mid + 2, 5));
    k.FillRect(r.left + 2, mid + 4, r.right - 2, mid + 5, c.insetLight);
    k.FillRect(r.left + 2, mid - 4, r.right - 2, mid - 3, c.frameDark);
}

void SliderThumb(PixelCanvas& k, const Colours& c, const defskin::Rect& r) {
    // Everything around the knob stays pure black: the transparent colour.
    k.FillRect(r.left, r.top, r.right, r.bottom, 0);
    // left + right is twice the centre, so with an odd width the centre falls on a pixel's middle.
    const int cx2 = r.left + r.right, cy2 = r.top + r.bottom;  // centre in half pixels
    // An outline disc of radius 8.5 pixels, then a body of radius 7.5 where each row takes its own
    // ramp colour, then a dark ring from 1.5 to 3.5 pixels.
    k.FillCircle(cx2, cy2, 17, c.knobOutline);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            long dx = 2L * x + 1 - cx2, dy = 2L * y + 1 - cy2;
            if (dx * dx + dy * dy <= 15L * 15L) k.Set(x, y, c.knob.Pick(y - r.top - 1, r.Height() - 2));
        }
    k.RingCircle(cx2, cy2, 7, 3, c.knobOutline);
    k.Set(r.left + 6, r.top + 4, c.knobLight);
    k.Set(r.left + 7, r.top + 4, c.knobLight);
    k.Set(r.left + 5, r.top + 5, c.knobLight);
}

}  // namespace

SkinArt DrawDefaultSkinArt() {
    PaletteBuilder builder;
    Colours colours = MakeColours(builder);

    SkinArt art;
    art.palette = builder.Colours();
    art.paletteCount = builder.Count();
    art.normal = PixelCanvas(defskin::kSkinWidth, defskin::kSkinHeight, 0);
    Background(art.normal, colours);
    art.pressed = art.normal;

    for (const auto& ctl : defskin::Controls()) {
        switch (ctl.kind) {
        case Kind::Button:
        case Kind::Switch:
            Face(art.normal, colours, ctl, false);
            Face(art.pressed, colours, ctl, true);
            break;
        case Kind::Slider: SliderTrack(art.normal, colours, ctl.rect); break;
        case Kind::Display: break;  // the dark panels of the background
        }
    }
    SliderThumb(art.pressed, colours, defskin::kSliderThumb);
    return art;
}

std::vector<std::uint8_t> EncodeBmp8(const PixelCanvas& canvas, const std::array<Rgb, 256>& palette) {
    const int w = canvas.Width(), h = canvas.Height();
    // Rows are padded to 4 bytes, so a width of 801 gives 804-byte rows. Pixel data starts after
    // the 14-byte file header, the 40-byte info header and 256 four-byte palette entries, at byte
    // 1078.
    const int row = (w + 3) / 4 * 4;
    const std::uint32_t offset = 14 + 40 + 4 * 256;
    const std::uint32_t size = offset + static_cast<std::uint32_t>(row * h);
    std::vector<std::uint8_t> out;
    out.reserve(size);
    // Multi-byte fields are written low byte first.
    auto u16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&u16](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u16(0x4D42);
    u32(size);
    u32(0);
    u32(offset);
    u32(40);
    // A positive height marks a bottom-up picture, which is why the pixel loop writes the last
    // canvas row first.
    u32(static_cast<std::uint32_t>(w));
    u32(static_cast<std::uint32_t>(h));
    u16(1);
    u16(8);
    u32(0);  // BI_RGB
    u32(static_cast<std::uint32_t>(row * h));
    u32(2835);
    u32(2835);
    // The colours-used count is 256 and the important-colours count is 0.
    u32(256);
    u32(0);
    // Each palette entry is stored as blue, green, red, then a zero byte.
    for (const Rgb& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    auto pixels = canvas.Pixels();
    for (int y = h - 1; y >= 0; --y) {
        auto line = pixels.subspan(static_cast<std::size_t>(y * w), static_cast<std::size_t>(w));
        out.insert(out.end(), line.begin(), line.end());
        out.insert(out.end(), static_cast<std::size_t>(row - w), 0);
    }
    return out;
}

}  // namespace skingen
