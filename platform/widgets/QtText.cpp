/*
 * Converts between the system's UTF-16 strings and QString by copying code units.
 */
#include "platform/widgets/QtText.h"

QString ToQString(WStringView text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

WString FromQString(const QString& text) { return text.toStdU16String(); }
