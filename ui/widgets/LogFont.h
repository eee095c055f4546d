// A LOGFONT (as skin files and the settings keep fonts) to and from a QFont.
// Heights: a negative lfHeight is the character height in pixels, a
// positive one the cell height; a QFont converts back to the negative form.
#pragma once
#include <QFont>

#include "platform/gdi/GdiTypes.h"

QFont FontFromLogFont(const LOGFONT& lf);
LOGFONT LogFontFromFont(const QFont& font);
// Every field zero, then height, weight, pitch and family and the face name.
LOGFONT MakeLogFont(int height, int weight, BYTE pitchAndFamily, const QString& faceName);
