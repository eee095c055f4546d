// The settings files (dll.ini, language.ini, skin.ini, public.ini) as
// platform/ini reads them: the input is one file in any encoding. Every key
// the program reads is looked up, then one key is rewritten in place and the
// document must read back what was written and keep every other key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/ini/IniDocument.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

// Sections and keys the station reads from its four settings files.
constexpr std::pair<std::u16string_view, std::u16string_view> kKeys[] = {
    {u"Setting", u"OpenMedia"},   {u"Setting", u"Skin"},        {u"Setting", u"TempDir"},
    {u"Setting", u"CollectDir"},  {u"Setting", u"bMoveWindow"}, {u"Setup", u"ClassRoom"},
    {u"General", u"ParentWnd"},   {u"General", u"ParentMsg"},   {u"Audio", u"VolumeMaster"},
    {u"Parameter", u"VideoWindowSize"}, {u"ProtectDir", u"DefaultDirName"},
    {u"Language", u"Default"},    {u"English", u"Cannot find audio card!"},
    {u"Main", u"ControlNums"},    {u"Main", u"MainBitmap"},     {u"Bitmap", u"BitmapNums"},
    {u"Control0", u"ControlType"}, {u"StuInfo", u"Count"},      {u"Student1", u"Name"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ini::IniDocument doc = ini::IniDocument::Parse(bytes);
    for (const auto& [section, key] : kKeys) (void)doc.Find(section, key);
    for (const WString& section : doc.Sections()) (void)doc.Keys(section);

    // Written back unchanged, the file reads the same.
    const ini::IniDocument same = ini::IniDocument::Parse(doc.Serialize());
    for (const auto& [section, key] : kKeys) Check(same.Find(section, key) == doc.Find(section, key));

    // One key rewritten: it reads the new value, the others keep theirs.
    const auto& [section, key] = kKeys[size % std::size(kKeys)];
    const WString value = u"C:\\Lesson\\unit 7.wav";
    doc.Set(section, key, value);
    const ini::IniDocument changed = ini::IniDocument::Parse(doc.Serialize());
    Check(changed.Find(section, key) == WStringView(value));
    for (const auto& [s, k] : kKeys)
        if (s != section || k != key) Check(changed.Find(s, k) == same.Find(s, k));
    return 0;
}
