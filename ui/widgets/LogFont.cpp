/*
 * Converts between the LOGFONT form and QFont: face name, height, weight, italic, underline and
 * strike-out map field by field. MakeLogFont fills only the four given fields of a LOGFONT.
 */
#include "ui/widgets/LogFont.h"

#include <QFontInfo>
#include <algorithm>
#include <cmath>

QFont FontFromLogFont(const LOGFONT& lf) {
    QFont font;
    std::size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n] != 0) ++n;
    // The face name ends at the first zero or after LF_FACESIZE units; an empty name keeps the
    // QFont's default family.
    if (n > 0) font.setFamily(QString::fromUtf16(lf.lfFaceName, static_cast<qsizetype>(n)));
    if (lf.lfHeight < 0) {
        font.setPixelSize(static_cast<int>(-lf.lfHeight));
    } else if (lf.lfHeight > 0) {
        // Cell height: the character height is about seven eighths of it.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(lf.lfHeight * 0.875))));
    }
    // A zero weight keeps the default. Other values are clamped to 1..1000, the QFont::Weight
    // range, which uses the same 400/700 scale for normal and bold.
    if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

LOGFONT LogFontFromFont(const QFont& font) {
    LOGFONT lf;
    int pixels = font.pixelSize();
    // A font sized in points reports pixelSize -1, so the pixel size actually resolved for it is
    // used instead.
    if (pixels <= 0) pixels = QFontInfo(font).pixelSize();
    lf.lfHeight = -pixels;
    lf.lfWeight = static_cast<LONG>(font.weight());
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    // Truncation to LF_FACESIZE - 1 leaves the last slot for a terminating zero.
    const QString face = font.family().left(LF_FACESIZE - 1);
    for (qsizetype i = 0; i < face.size(); ++i) lf.lfFaceName[i] = face.at(i).unicode();
    return lf;
}

LOGFONT MakeLogFont(int height, int weight, BYTE pitchAndFamily, const QString& faceName) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitchAndFamily;
    const QString face = faceName.left(LF_FACESIZE - 1);
    for (qsizetype i = 0; i < face.size(); ++i) lf.lfFaceName[i] = face.at(i).unicode();
    return lf;
}
