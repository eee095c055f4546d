/*
 * Builds and reads the collection's fixed 1024-byte command blocks. TextBlock packs UTF-16 text as
 * little-endian code units into a zeroed array, and the begin, end, exit and header builders only
 * compose text for it. ParseBlock reads the text back through BlockText, classifies it by its
 * leading keyword and otherwise tries the header form. Any missing field or unparsable number
 * leaves the result Invalid.
 */
#include "tools/filetransfer/CollectionBlocks.h"

#include <charconv>
#include <string>

namespace ft {

namespace {

constexpr WStringView kBegin = u".RECVBEGIN";
constexpr WStringView kEnd = u".RECVEND";
constexpr WStringView kExit = u".EXIT";

WString Ascii(std::string_view s) { return WString(s.begin(), s.end()); }

template <typename T>
std::optional<T> ParseDecimal(WStringView text) {
    std::string ascii;
    for (char16_t c : text) {
        if (c > 0x7F) return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    T value{};
    auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ascii.empty() || error != std::errc{} || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Block> TextBlock(WStringView text) {
    // A NUL inside the text would end it early when read back. At most 511 characters leave the
    // last two zeroed bytes of the block as the terminator.
    if (text.size() > kBlockChars || text.find(u'\0') != WStringView::npos) return std::nullopt;
    Block block{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Low byte first: u'A' (0x0041) is stored as 0x41, 0x00.
        block[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        block[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return block;
}

std::optional<Block> BeginBlock(WStringView sourcePath, WStringView destFolder) {
    return TextBlock(WString(kBegin) + u'"' + WString(sourcePath) + u'"' + WString(destFolder));
}

// These constant texts are short and contain no NUL, so TextBlock always returns a value here.
Block EndBlock() { return *TextBlock(kEnd); }
Block ExitBlock() { return *TextBlock(kExit); }

std::optional<Block> HeaderBlock(WStringView destPath, std::int32_t size, std::int64_t total) {
    return TextBlock(WString(destPath) + u'"' + Ascii(std::to_string(size)) + u'"' + Ascii(std::to_string(total)));
}

WString BlockText(std::span<const std::uint8_t, kBlockSize> block) { return ReadU16Field(block, kBlockChars); }

ParsedBlock ParseBlock(std::span<const std::uint8_t, kBlockSize> block) {
    ParsedBlock p;
    WString text = BlockText(block);
    WStringView view(text);
    // Example: `.RECVBEGIN"C:\work\"D:\col\Ann/` gives sourcePath "C:\work" and destFolder
    // "D:\col\Ann/". A '/' is kept, and a backslash is added only when no separator ends the
    // folder. An empty source or folder stays Invalid.
    if (view.starts_with(kBegin)) {
        std::size_t first = view.find(u'"');
        if (first == WStringView::npos) return p;
        WStringView rest = view.substr(first + 1);
        std::size_t second = rest.find(u'"');
        if (second == WStringView::npos) return p;
        p.sourcePath = WString(rest.substr(0, second));
        while (!p.sourcePath.empty() && (p.sourcePath.back() == u'\\' || p.sourcePath.back() == u'/')) p.sourcePath.pop_back();
        p.destFolder = WString(rest.substr(second + 1));
        if (p.destFolder.empty() || (p.destFolder.back() != u'\\' && p.destFolder.back() != u'/')) p.destFolder += u'\\';
        if (p.sourcePath.empty() || p.destFolder == u"\\") return p;
        p.kind = BlockKind::Begin;
        return p;
    }
    if (view.starts_with(kEnd)) {
        p.kind = BlockKind::End;
        return p;
    }
    if (view.starts_with(kExit)) {
        p.kind = BlockKind::Exit;
        return p;
    }
    // Splitting at the last two quotes lets the path itself contain '"': `D:\a"b.txt"120"4096`
    // gives path `D:\a"b.txt`, size 120 and total 4096. A quote at position 0 means an empty path,
    // which is refused.
    std::size_t last = view.rfind(u'"');
    if (last == WStringView::npos || last == 0) return p;
    std::size_t middle = view.substr(0, last).rfind(u'"');
    if (middle == WStringView::npos) return p;
    auto size = ParseDecimal<std::int32_t>(view.substr(middle + 1, last - middle - 1));
    auto total = ParseDecimal<std::int64_t>(view.substr(last + 1));
    if (!size || !total || *size < 0 || *total < 0 || middle == 0) return p;
    p.path = WString(view.substr(0, middle));
    p.size = *size;
    p.total = *total;
    p.kind = BlockKind::Header;
    return p;
}

}  // namespace ft
