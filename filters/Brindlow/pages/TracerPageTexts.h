// The texts the tracer's property pages show: GUID names, the details of a
// format block (text and hex), a media type in the output list, and the
// merit edit's rule.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dshow/MediaType.h"

namespace tracerpages {

// The known GUID's name ("MEDIATYPE_Video"), else "Unknown GUID Name".
std::string GuidName(const GUID& guid);
// The name followed by " {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
std::string GuidText(const GUID& guid);

// The text-mode lines of the format block, by its format type; "Unknown
// format type" for another type or a block too short for its header.
std::vector<std::string> FormatTextLines(const AM_MEDIA_TYPE& type);
// Lines of 8 bytes: "0x%04x        " + " hh" per byte + "          " + the
// characters (0x20..0x7F as themselves, others '.'); a final shorter line
// has no character column.
std::vector<std::string> FormatHexLines(std::span<const std::uint8_t> format);

// An entry of the output page's list: "Major Type:... - Sub Type:... - Format:...",
// cut to 200 characters.
std::string OutputTypeText(const AM_MEDIA_TYPE& type);

// The merit in the merit edit: exactly 10 characters, the last eight read as
// hexadecimal ("0x00600000"); nothing for any other text.
std::optional<int> MeritFromText(std::string_view text);

}  // namespace tracerpages
