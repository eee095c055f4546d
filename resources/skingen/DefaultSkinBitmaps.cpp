/*
 * Turns the generated skin art into Qt images on demand. The art is drawn once, on first use, and
 * kept in a function-local static. Each registered id then yields a fresh 8-bit indexed image of
 * the normal or pressed canvas with the shared palette.
 */
#include "DefaultSkinBitmaps.h"

#include <cstring>

#include "SkinArt.h"
#include "resources/defaultskin/DefaultSkinLayout.h"
#include "ui/bitmap/BitmapResources.h"

namespace res {
namespace {

QImage ToImage(const skingen::PixelCanvas& canvas, const std::array<skingen::Rgb, 256>& palette) {
    QImage image(canvas.Width(), canvas.Height(), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const auto& c : palette) table.push_back(qRgb(c.r, c.g, c.b));
    image.setColorTable(table);
    auto pixels = canvas.Pixels();
    // Copies row by row because QImage pads each scan line to a 4-byte boundary while canvas rows
    // are packed, so a width that is not a multiple of four would otherwise skew the rows.
    for (int y = 0; y < canvas.Height(); ++y)
        std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y * canvas.Width()),
                    static_cast<std::size_t>(canvas.Width()));
    return image;
}

const skingen::SkinArt& Art() {
    static const skingen::SkinArt art = skingen::DrawDefaultSkinArt();
    return art;
}

}  // namespace

QImage DefaultSkinBitmap(UINT id) {
    if (id == defskin::kNormalBitmapId) return ToImage(Art().normal, Art().palette);
    if (id == defskin::kPressedBitmapId) return ToImage(Art().pressed, Art().palette);
    return {};
}

void RegisterDefaultSkinBitmaps() {
    for (UINT id : {defskin::kNormalBitmapId, defskin::kPressedBitmapId})
        RegisterBitmapResource(id, [id] { return DefaultSkinBitmap(id); });
}

}  // namespace res
