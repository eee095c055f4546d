// The system's UTF-16 texts to and from QString (both are UTF-16: the code
// units are copied unchanged, NULs and unpaired surrogates included).
#pragma once
#include <QString>

#include "platform/base/Text.h"

QString ToQString(WStringView text);
WString FromQString(const QString& text);
