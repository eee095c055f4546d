/*
 * Holds an INI file as a list of lines, each keeping its text and line ending and, for UTF-8
 * input, its original bytes. An index maps case-folded section and key names to line numbers.
 * Parse splits and classifies the lines and Reindex builds the index. Every edit changes lines_
 * and then calls Reindex, so index entries hold only until the next edit. Serialize writes
 * unedited UTF-8 lines from their raw bytes and re-encodes all other lines, so comments, order and
 * line endings survive.
 */
#include "IniDocument.h"

namespace ini {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

WStringView Trim(WStringView s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

WStringView Unquote(WStringView s) {
    // Both ends must be the same quote character: 'a' gives a, while 'a" and a lone quote stay as
    // they are.
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// Lookup key of a section or key name.
WString Folded(WStringView name) { return FoldCase(Trim(name)); }

bool HasBreakOrNul(WStringView s) {
    for (char16_t c : s)
        if (c == u'\r' || c == u'\n' || c == 0) return true;
    return false;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument doc;
    // A UTF-16 byte-order mark selects the 16-bit path; anything else is read as UTF-8, with or
    // without its mark.
    if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
        bool little = bytes[0] == '\xFF';
        doc.encoding_ = little ? Encoding::Utf16Le : Encoding::Utf16Be;
        bytes.remove_prefix(2);
        WString units;
        units.reserve(bytes.size() / 2);
        // Pairs bytes into code units in the order the mark gives; an odd trailing byte is
        // dropped. UTF-16 lines keep no raw bytes and are re-encoded when written.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
            auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
            units.push_back(static_cast<char16_t>(lo | (hi << 8)));
        }
        std::size_t start = 0;
        while (start < units.size()) {
            std::size_t end = units.find_first_of(u"\r\n", start);
            Line line;
            if (end == WString::npos) {
                line.text = units.substr(start);
                start = units.size();
            } else {
                line.text = units.substr(start, end - start);
                // Only a CR directly followed by LF forms one CrLf ending, so "a\r\rb" gives the
                // lines a, an empty line and b.
                if (units[end] == u'\r' && end + 1 < units.size() && units[end + 1] == u'\n') {
                    line.eol = Eol::CrLf;
                    start = end + 2;
                } else {
                    line.eol = units[end] == u'\n' ? Eol::Lf : Eol::Cr;
                    start = end + 1;
                }
            }
            Classify(line);
            doc.lines_.push_back(std::move(line));
        }
    } else {
        if (StartsWith(bytes, "\xEF\xBB\xBF")) {
            doc.encoding_ = Encoding::Utf8Bom;
            bytes.remove_prefix(3);
        }
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find_first_of("\r\n", start);
            Line line;
            if (end == std::string_view::npos) {
                line.raw = bytes.substr(start);
                start = bytes.size();
            } else {
                line.raw = bytes.substr(start, end - start);
                if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
                    line.eol = Eol::CrLf;
                    start = end + 2;
                } else {
                    line.eol = bytes[end] == '\n' ? Eol::Lf : Eol::Cr;
                    start = end + 1;
                }
            }
            line.hasRaw = true;
            line.text = FromUtf8(line.raw);
            Classify(line);
            doc.lines_.push_back(std::move(line));
        }
    }
    doc.Reindex();
    return doc;
}

void IniDocument::Classify(Line& line) {
    // Trims spaces and tabs only. A blank line or a leading ';' is Other. A leading '[' makes a
    // section even when the line has '='. Otherwise the first '=' splits the line, so "a = b=c"
    // gives key a and value b=c.
    WStringView t = Trim(line.text);
    line.kind = Kind::Other;
    line.name.clear();
    line.value.clear();
    if (t.empty() || t.front() == u';') return;
    if (t.front() == u'[') {
        WStringView inner = t.substr(1);
        // The name ends at the first ']', or at the line's end when there is none, so "[ Main ] x"
        // names Main.
        inner = inner.substr(0, inner.find(u']'));
        line.kind = Kind::Section;
        line.name = WString(Trim(inner));
        return;
    }
    std::size_t eq = t.find(u'=');
    if (eq == WStringView::npos) return;
    line.kind = Kind::Key;
    line.name = WString(Trim(t.substr(0, eq)));
    line.value = WString(Unquote(Trim(t.substr(eq + 1))));
}

void IniDocument::Reindex() {
    sections_.clear();
    sectionByName_.clear();
    // A section runs up to the next header, so its end is set when that header is found, and the
    // last section ends at the last line. Keys above the first header belong to no section and are
    // never indexed.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Section) {
            if (!sections_.empty()) sections_.back().end = i;
            SectionIndex s;
            s.header = i;
            s.lastKey = i;
            sections_.push_back(std::move(s));
            // try_emplace keeps the first section or key of each folded name, so later duplicates
            // are found by no lookup.
            sectionByName_.try_emplace(FoldCase(line.name), sections_.size() - 1);
        } else if (line.kind == Kind::Key && !sections_.empty()) {
            sections_.back().keys.try_emplace(FoldCase(line.name), i);
            sections_.back().lastKey = i;
        }
    }
    if (!sections_.empty()) sections_.back().end = lines_.size();
}

const IniDocument::SectionIndex* IniDocument::FindSection(WStringView section) const {
    auto it = sectionByName_.find(Folded(section));
    return it == sectionByName_.end() ? nullptr : &sections_[it->second];
}

std::optional<WStringView> IniDocument::Find(WStringView section, WStringView key) const {
    const SectionIndex* s = FindSection(section);
    if (!s) return std::nullopt;
    auto it = s->keys.find(Folded(key));
    if (it == s->keys.end()) return std::nullopt;
    return WStringView(lines_[it->second].value);
}

// New lines copy the first ending found in the file. Lf is used when the file is empty or its only
// line has no ending.
IniDocument::Eol IniDocument::DefaultEol() const {
    for (const Line& line : lines_)
        if (line.eol != Eol::None) return line.eol;
    return Eol::Lf;
}

void IniDocument::SetLineText(std::size_t index, WString text) {
    Line& line = lines_[index];
    line.text = std::move(text);
    line.raw.clear();
    line.hasRaw = false;
    Classify(line);
}

void IniDocument::InsertLine(std::size_t at, WString text) {
    Eol eol = DefaultEol();
    // The line before the new one must end in a line break.
    if (at > 0 && lines_[at - 1].eol == Eol::None) lines_[at - 1].eol = eol;
    Line line;
    line.text = std::move(text);
    line.eol = eol;
    Classify(line);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

bool IniDocument::Set(WStringView section, WStringView key, WStringView value) {
    WStringView k = Trim(key);
    const SectionIndex* s = FindSection(section);
    if (s) {
        auto it = s->keys.find(FoldCase(k));
        if (it != s->keys.end()) {
            const Line& line = lines_[it->second];
            // The stored value is already trimmed and unquoted, so writing the same value again
            // leaves the file unchanged and returns false.
            if (line.value == value) return false;
            // The key keeps the spelling it has in the file; only the text after '=' is replaced.
            SetLineText(it->second, line.name + u"=" + WString(value));
        } else {
            // lastKey is the header when the section has no keys, so the key then goes right after
            // the header.
            InsertLine(s->lastKey + 1, WString(k) + u"=" + WString(value));
        }
    } else {
        InsertLine(lines_.size(), u"[" + WString(Trim(section)) + u"]");
        InsertLine(lines_.size(), WString(k) + u"=" + WString(value));
    }
    Reindex();
    return true;
}

bool IniDocument::DeleteKey(WStringView section, WStringView key) {
    const SectionIndex* s = FindSection(section);
    if (!s) return false;
    WString folded = Folded(key);
    bool removed = false;
    // Walks backwards so each erase leaves the lower indices valid. Every key of that name in the
    // first such section is removed, not only the indexed one.
    for (std::size_t i = s->end; i-- > s->header + 1;) {
        if (lines_[i].kind == Kind::Key && FoldCase(lines_[i].name) == folded) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    if (removed) Reindex();
    return removed;
}

bool IniDocument::DeleteSection(WStringView section) {
    WString folded = Folded(section);
    bool removed = false;
    // Walks backwards, so erasing a later section's lines keeps the header and end of earlier ones
    // valid. Every section of that name is removed, though the index knows only the first.
    for (std::size_t n = sections_.size(); n-- > 0;) {
        const SectionIndex& s = sections_[n];
        if (FoldCase(lines_[s.header].name) != folded) continue;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(s.header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(s.end));
        removed = true;
    }
    if (removed) Reindex();
    return removed;
}

std::vector<WString> IniDocument::Keys(WStringView section) const {
    std::vector<WString> keys;
    const SectionIndex* s = FindSection(section);
    if (!s) return keys;
    for (std::size_t i = s->header + 1; i < s->end; ++i)
        if (lines_[i].kind == Kind::Key) keys.push_back(lines_[i].name);
    return keys;
}

std::vector<WString> IniDocument::Sections() const {
    std::vector<WString> names;
    for (const SectionIndex& s : sections_) names.push_back(lines_[s.header].name);
    return names;
}

bool IniDocument::ValidSection(WStringView section) {
    return !HasBreakOrNul(section) && section.find(u']') == WStringView::npos;
}

bool IniDocument::ValidKey(WStringView key) {
    // The key is checked trimmed, as Set stores it. A leading '[' or ';' would read back as a
    // section or a comment.
    WStringView k = Trim(key);
    return !k.empty() && !HasBreakOrNul(k) && k.find(u'=') == WStringView::npos && k.front() != u'[' &&
           k.front() != u';';
}

bool IniDocument::ValidValue(WStringView value) { return !HasBreakOrNul(value); }

void IniDocument::EncodeText(WStringView text, std::string& out) const {
    switch (encoding_) {
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
            out += ToUtf8(text);
            break;
        case Encoding::Utf16Le:
            // Writes the low byte first for little-endian and the high byte first for big-endian.
            // Surrogate pairs pass through unit by unit.
            for (char16_t c : text) {
                out.push_back(static_cast<char>(c & 0xFF));
                out.push_back(static_cast<char>(c >> 8));
            }
            break;
        case Encoding::Utf16Be:
            for (char16_t c : text) {
                out.push_back(static_cast<char>(c >> 8));
                out.push_back(static_cast<char>(c & 0xFF));
            }
            break;
    }
}

std::string IniDocument::Serialize() const {
    std::string out;
    switch (encoding_) {
        case Encoding::Utf8: break;
        case Encoding::Utf8Bom: out = "\xEF\xBB\xBF"; break;
        case Encoding::Utf16Le: out = "\xFF\xFE"; break;
        case Encoding::Utf16Be: out = "\xFE\xFF"; break;
    }
    for (const Line& line : lines_) {
        // Line endings go through EncodeText too, so in UTF-16 each ending character takes two
        // bytes.
        if (line.hasRaw)
            out += line.raw;
        else
            EncodeText(line.text, out);
        switch (line.eol) {
            case Eol::None: break;
            case Eol::Lf: EncodeText(u"\n", out); break;
            case Eol::CrLf: EncodeText(u"\r\n", out); break;
            case Eol::Cr: EncodeText(u"\r", out); break;
        }
    }
    return out;
}

}  // namespace ini
