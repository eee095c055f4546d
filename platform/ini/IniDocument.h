// One settings file in memory: its lines as found (comments, blank lines,
// order, line endings and encoding), with an index of sections and keys for
// lookups. Unchanged lines are written back byte for byte.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Text.h"

namespace ini {

enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

class IniDocument {
public:
    // An empty document, written as UTF-8 without byte-order mark.
    IniDocument() = default;
    static IniDocument Parse(std::string_view bytes);
    std::string Serialize() const;

    Encoding FileEncoding() const { return encoding_; }

    // The value of the first key of the first section of that name (both
    // compared without regard to case), blanks trimmed and one pair of
    // enclosing quotes removed; nothing when section or key is missing.
    std::optional<WStringView> Find(WStringView section, WStringView key) const;

    // Rewrites the key's line in place, or adds the key behind the last key of
    // the section, or adds the section at the end. Names and value must be
    // valid (see ValidSection/ValidKey/ValidValue). False when nothing changed.
    bool Set(WStringView section, WStringView key, WStringView value);
    // Removes the key from the section; false when it was not there.
    bool DeleteKey(WStringView section, WStringView key);
    // Removes every section of that name with all its lines; false when none.
    bool DeleteSection(WStringView section);

    std::vector<WString> Keys(WStringView section) const;
    std::vector<WString> Sections() const;

    // What may be written: no line break or NUL anywhere, no ']' in a section
    // name, no '=' in a key and no key that would read as a section or comment.
    static bool ValidSection(WStringView section);
    static bool ValidKey(WStringView key);
    static bool ValidValue(WStringView value);

private:
    enum class Eol : unsigned char { None, Lf, CrLf, Cr };
    enum class Kind : unsigned char { Other, Section, Key };
    struct Line {
        WString text;
        std::string raw;      // original bytes of a UTF-8 line, written back unchanged
        bool hasRaw = false;
        Eol eol = Eol::None;
        Kind kind = Kind::Other;
        WString name;         // section name or key, trimmed
        WString value;        // key value, trimmed and unquoted
    };
    struct SectionIndex {
        std::size_t header = 0;     // line of "[name]"
        std::size_t end = 0;        // one past the last line of the section
        std::size_t lastKey = 0;    // last key line, or the header when none
        std::unordered_map<WString, std::size_t> keys;  // folded key -> first line
    };

    static void Classify(Line& line);
    void SetLineText(std::size_t index, WString text);
    void InsertLine(std::size_t at, WString text);
    void Reindex();
    const SectionIndex* FindSection(WStringView section) const;
    Eol DefaultEol() const;
    void EncodeText(WStringView text, std::string& out) const;

    Encoding encoding_ = Encoding::Utf8;
    std::vector<Line> lines_;
    std::vector<SectionIndex> sections_;
    std::unordered_map<WString, std::size_t> sectionByName_;  // folded name -> first section
};

}  // namespace ini
