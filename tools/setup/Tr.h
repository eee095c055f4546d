// The translated text of an English user-interface text, as a QString.
#pragma once
#include <QString>

#include "platform/widgets/QtText.h"
#include "station/common/Translation.h"

inline QString Tr(WStringView english) { return ToQString(GetLangString(english)); }
