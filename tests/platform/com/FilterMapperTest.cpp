// Filter records, merit, intelligent-connection queries and the device
// enumerator.
#include <gtest/gtest.h>

#include "platform/base/Bytes.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComApi.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/com/FilterMapper.h"
#include "platform/com/InProcessClasses.h"
#include "platform/dshow/MediaGuids.h"
#include "tests/platform/com/ScopedRegistry.h"
#include "tests/platform/com/TestObjects.h"

namespace {

using namespace com;

// Only Data1 varies, so n alone identifies a test filter; the ids helper below relies on this.
constexpr CLSID MakeId(std::uint32_t n) { return MakeGuid(n, 0x1111, 0x2222, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA); }

TEST(FilterData, GoldenBytes) {
    // A RegPin is built from a name, flags, a connects-to filter, a connects-to pin name and media
    // types. A GUID_NULL minor type acts as a wildcard subtype in matching.
    RegPin in{u"In", 0, GUID_NULL, u"Out", {{MEDIATYPE_Audio, GUID_NULL}}};
    RegPin out{u"O", REG_PINFLAG_B_OUTPUT | REG_PINFLAG_B_MANY, MakeId(1), u"", {}};
    std::vector<RegPin> pins{in, out};
    std::vector<std::uint8_t> data = EncodeFilterData(0x00200000, pins);

    ByteWriter w;
    // The header holds version 2, the merit, the pin count and a zero word.
    w.U32(2).U32(0x00200000).U32(2).U32(0);
    // pin "In": flags 0, instances 0, one type, no connects-to filter
    w.U32(0).U32(0).U32(1).Zeros(16);
    // A string is a 32-bit char count followed by UTF-16 units, with no terminator.
    w.U32(2).U16('I').U16('n');
    w.U32(3).U16('O').U16('u').U16('t');
    // Each media type is its major GUID followed by its minor GUID, 32 bytes in all.
    w.Guid(MEDIATYPE_Audio).Zeros(16);
    // pin "O": output, many
    w.U32(0xC).U32(0).U32(0).Guid(MakeId(1));
    w.U32(1).U16('O');
    // An empty connects-to name is written as a zero count alone.
    w.U32(0);
    EXPECT_EQ(data, w.Data());
    // Traced: 16 for the header. Pin In takes 28 fixed, 8 for "In", 10 for "Out" and 32 for its
    // one type. Pin O takes 28 fixed, 6 for "O" and 4 for the empty name. That makes 132 bytes.
    EXPECT_EQ(data.size(), 16u + (28 + 8 + 10 + 32) + (28 + 6 + 4));
    EXPECT_EQ(LoadU32(data.data() + 4), 0x00200000u);  // the merit's place

    DWORD merit = 0;
    std::vector<RegPin> back;
    ASSERT_TRUE(DecodeFilterData(data, &merit, &back));
    EXPECT_EQ(merit, 0x00200000u);
    // Decoding restores every field, so the pins compare equal to the input.
    EXPECT_EQ(back, pins);
}

TEST(FilterData, MalformedRecordsAreRefused) {
    std::vector<RegPin> pins{{u"Input", 0, GUID_NULL, u"Output", {{MEDIATYPE_Audio, GUID_NULL}}}};
    // One pin with one audio type; the offsets patched below count from the layout traced in
    // GoldenBytes.
    const std::vector<std::uint8_t> good = EncodeFilterData(MERIT_NORMAL, pins);
    // Returns a copy of the good record with one 32-bit word overwritten at a byte offset.
    auto patched = [&](std::size_t offset, std::uint32_t v) {
        auto d = good;
        StoreU32(d.data() + offset, v);
        return d;
    };
    // Offset 8 is the pin count, 16 + 8 is the first pin's type count and 16 + 28 is the length of
    // its name. The last case is all zeros but one byte over kMaxFilterDataBytes.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"empty", {}},
        {"header only, cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 12)},
        {"cut in the media types", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"wrong version", patched(0, 1)},
        {"pin count beyond the data", patched(8, 2)},
        {"absurd pin count", patched(8, 0xFFFFFFFF)},
        {"absurd type count", patched(16 + 8, 0x10000000)},
        {"name longer than the data", patched(16 + 28, 0x7FFFFFFF)},
        {"larger than a record may be", std::vector<std::uint8_t>(kMaxFilterDataBytes + 1, 0)},
    };
    for (const Case& c : cases) {
        DWORD merit = 0;
        std::vector<RegPin> out;
        // Every case must be refused; c.what names the one that was not.
        EXPECT_FALSE(DecodeFilterData(c.data, &merit, &out)) << c.what;
    }
}

// kAnyVideo's null subtype pointer becomes GUID_NULL in the converted record, as checked below.
const AMOVIESETUP_MEDIATYPE kAudioPcm[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_MEDIATYPE kAnyVideo[] = {{&MEDIATYPE_Video, nullptr}};
// AMOVIESETUP_PIN fields are name, rendered, output, zero, many, connects-to filter, connects-to
// pin, type count and types.
const AMOVIESETUP_PIN kRendererPins[] = {{u"Audio Input", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kAudioPcm}};
const AMOVIESETUP_PIN kDecoderPins[] = {
    {u"In", FALSE, FALSE, FALSE, FALSE, nullptr, u"Out", 1, kAnyVideo},
    {u"Out", FALSE, TRUE, TRUE, TRUE, &CLSID_InProcCounter, u"In", 1, kAnyVideo},
};

TEST(FilterRecords, FromSetupDataIntoTheRegistryAndBack) {
    // The later checks, such as the empty enumeration at the end, rely on no other registrations
    // being present.
    ScopedRegistry registry;
    const CLSID id = MakeId(10);
    const AMOVIESETUP_FILTER setup = {&id, u"Décodeur", MERIT_NORMAL, 2, kDecoderPins};
    FilterRecord rec = FilterRecordFromSetup(setup, CLSID_VideoCompressorCategory);
    ASSERT_EQ(rec.pins.size(), 2u);
    EXPECT_EQ(rec.pins[1].flags, REG_PINFLAG_B_OUTPUT | REG_PINFLAG_B_ZERO | REG_PINFLAG_B_MANY);
    EXPECT_EQ(rec.pins[1].connectsToFilter, CLSID_InProcCounter);
    EXPECT_EQ(rec.pins[0].mediaTypes[0], (RegPinType{MEDIATYPE_Video, GUID_NULL}));

    // UpdateRegistry passes the registry data to the callback and returns S_OK here when the
    // callback returns true.
    ASSERT_EQ(UpdateRegistry([&](RegistryData& reg) {
                  RegisterFilter(reg, rec);
                  return true;
              }),
              S_OK);
    RegistryData reg = ReadRegistry();
    // The instance key is built by hand, ending in the filter's GUID string, so the stored layout
    // is checked apart from FilterInstanceKey.
    const std::string key = "CLSID\\{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\Instance\\" + GuidToString(id);
    EXPECT_EQ(reg.GetString(key, "FriendlyName"), "Décodeur");
    EXPECT_EQ(reg.GetString(key, "CLSID"), GuidToString(id));

    auto found = FindFilter(id, CLSID_VideoCompressorCategory);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, u"Décodeur");
    EXPECT_EQ(found->merit, MERIT_NORMAL);
    EXPECT_EQ(found->pins, rec.pins);
    // Records read from the registry are not marked in-process.
    EXPECT_FALSE(found->inProcess);
    // FindFilter without a category looks only among the legacy filters, and this filter was
    // registered as a video compressor.
    EXPECT_FALSE(FindFilter(id));  // not among the legacy filters

    ASSERT_EQ(UpdateRegistry([&](RegistryData& r) { return UnregisterFilter(r, CLSID_VideoCompressorCategory, id); }), S_OK);
    EXPECT_TRUE(EnumerateFilters(CLSID_VideoCompressorCategory).empty());
}

TEST(FilterRecords, RecordsWithUnreadableDataAreLeftOut) {
    ScopedRegistry registry;
    const CLSID good = MakeId(20), bad = MakeId(21);
    ASSERT_EQ(UpdateRegistry([&](RegistryData& reg) {
                  RegisterFilter(reg, {good, CLSID_LegacyAmFilterCategory, u"Good", MERIT_NORMAL, {}});
                  RegisterFilter(reg, {bad, CLSID_LegacyAmFilterCategory, u"Bad", MERIT_NORMAL, {}});
                  // Overwriting bad's FilterData with three bytes makes its record impossible to
                  // decode.
                  reg.Set(FilterInstanceKey(CLSID_LegacyAmFilterCategory, bad), "FilterData",
                          RegistryValue::Binary({1, 2, 3}));
                  return true;
              }),
              S_OK);
    // Enumeration leaves out the undecodable record instead of failing as a whole.
    auto all = EnumerateFilters(CLSID_LegacyAmFilterCategory);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].clsid, good);
}

TEST(FilterMerit, ReadAndReplacedInPlace) {
    ScopedRegistry registry;
    const CLSID id = MakeId(30);
    const AMOVIESETUP_FILTER setup = {&id, u"Renderer", MERIT_PREFERRED, 1, kRendererPins};
    ASSERT_EQ(UpdateRegistry([&](RegistryData& reg) {
                  RegisterFilter(reg, FilterRecordFromSetup(setup, CLSID_LegacyAmFilterCategory));
                  return true;
              }),
              S_OK);
    const std::string key = FilterInstanceKey(CLSID_LegacyAmFilterCategory, id);
    // The size is kept to show that changing the merit rewrites FilterData without growing or
    // shrinking it.
    const std::size_t size = ReadRegistry().Get(key, "FilterData")->bytes.size();

    DWORD merit = 0;
    EXPECT_EQ(GetFilterMerit(id, &merit), S_OK);
    EXPECT_EQ(merit, MERIT_PREFERRED);
    // The new merit replaces the four bytes at offset 4 of FilterData; the pins are checked
    // unchanged afterwards.
    EXPECT_EQ(SetFilterMerit(id, 0x00123456), S_OK);
    EXPECT_EQ(GetFilterMerit(id, &merit), S_OK);
    EXPECT_EQ(merit, 0x00123456u);
    EXPECT_EQ(ReadRegistry().Get(key, "FilterData")->bytes.size(), size);
    EXPECT_EQ(FindFilter(id)->pins, FilterRecordFromSetup(setup, CLSID_LegacyAmFilterCategory).pins);

    // An unregistered CLSID gives E_FAIL for both calls, and a null out-pointer gives E_POINTER.
    EXPECT_EQ(GetFilterMerit(MakeId(31), &merit), E_FAIL);
    EXPECT_EQ(SetFilterMerit(MakeId(31), 1), E_FAIL);
    EXPECT_EQ(GetFilterMerit(id, nullptr), E_POINTER);
    ASSERT_EQ(UpdateRegistry([&](RegistryData& reg) {
                  // Five bytes carry the version word but are too short for a header, so both
                  // merit calls fail with E_FAIL.
                  reg.Set(key, "FilterData", RegistryValue::Binary({2, 0, 0, 0, 1}));
                  return true;
              }),
              S_OK);
    EXPECT_EQ(GetFilterMerit(id, &merit), E_FAIL);
    EXPECT_EQ(SetFilterMerit(id, 1), E_FAIL);
}

TEST(MatchFiltersTest, ByMeritAndTypeNeverAtDoNotUse) {
    ScopedRegistry registry;
    // Each entry becomes one legacy filter with a single pin of the given type. output makes it an
    // output pin, and rendered marks the pin as rendering.
    struct Entry {
        std::uint32_t n;
        DWORD merit;
        GUID major;
        GUID minor;
        bool output;
        bool rendered;
    } entries[] = {
        {1, MERIT_NORMAL, MEDIATYPE_Audio, GUID_NULL, false, true},
        {2, MERIT_PREFERRED, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, false, true},
        {3, MERIT_DO_NOT_USE, MEDIATYPE_Audio, GUID_NULL, false, true},     // never picked
        {4, MERIT_UNLIKELY, GUID_NULL, GUID_NULL, false, false},            // takes anything, renders nothing
        {5, MERIT_NORMAL, MEDIATYPE_Video, GUID_NULL, false, true},
        {6, MERIT_NORMAL, MEDIATYPE_Audio, GUID_NULL, true, false},         // output only
    };
    ASSERT_EQ(UpdateRegistry([&](RegistryData& reg) {
                  for (const Entry& e : entries) {
                      RegPin pin{u"P", (e.output ? REG_PINFLAG_B_OUTPUT : 0) | (e.rendered ? REG_PINFLAG_B_RENDERER : 0),
                                 GUID_NULL, u"", {{e.major, e.minor}}};
                      RegisterFilter(reg, {MakeId(e.n), CLSID_LegacyAmFilterCategory, u"F", e.merit, {pin}});
                  }
                  return true;
              }),
              S_OK);
    // Maps the results to their Data1 values, which MakeId set to each entry's n.
    auto ids = [](const std::vector<FilterRecord>& v) {
        std::vector<std::uint32_t> out;
        for (const auto& f : v) out.push_back(f.clsid.Data1);
        return out;
    };
    FilterQuery renderPcm;
    renderPcm.inputNeeded = true;
    renderPcm.render = true;
    renderPcm.inputTypes = {{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}};
    // Only filters 1 and 2 render audio input. 2 comes first for its higher merit and matches PCM
    // exactly; 1 matches through its null subtype. Filter 3 is dropped for its merit, 4 renders
    // nothing, 5 takes video and 6 has only an output pin.
    EXPECT_EQ(ids(MatchFilters(renderPcm)), (std::vector<std::uint32_t>{2, 1}));

    FilterQuery anyInputPcm = renderPcm;
    anyInputPcm.render = false;
    // Without render, filter 4 also matches, since a GUID_NULL major takes any type; it comes last
    // for its lower merit.
    EXPECT_EQ(ids(MatchFilters(anyInputPcm)), (std::vector<std::uint32_t>{2, 1, 4}));
    anyInputPcm.exactMatch = true;  // registered wildcards no longer count
    // Filter 1's null subtype and filter 4's null major no longer match PCM, which leaves only 2.
    EXPECT_EQ(ids(MatchFilters(anyInputPcm)), (std::vector<std::uint32_t>{2}));

    FilterQuery all;
    all.minMerit = 0;
    // With minMerit 0 every filter is listed by merit: preferred 2 first, then the normal filters
    // 1, 5 and 6, then unlikely 4, and do-not-use 3 last.
    EXPECT_EQ(ids(MatchFilters(all)), (std::vector<std::uint32_t>{2, 1, 5, 6, 4, 3}));

    FilterQuery outputs;
    outputs.outputNeeded = true;
    outputs.outputTypes = {{MEDIATYPE_Audio, GUID_NULL}};
    // Only filter 6 has an output pin, and its audio type matches.
    EXPECT_EQ(ids(MatchFilters(outputs)), (std::vector<std::uint32_t>{6}));

    FilterQuery otherCategory = renderPcm;
    otherCategory.categories = {CLSID_AudioRendererCategory};
    // Limiting the search to a category where nothing is registered returns nothing.
    EXPECT_TRUE(MatchFilters(otherCategory).empty());
}

const CLSID kInProcFilterId = MakeId(40);
// A merit one above MERIT_PREFERRED puts this in-process filter ahead of preferred registered
// filters.
const AMOVIESETUP_FILTER kInProcFilterSetup = {&kInProcFilterId, u"Built-in renderer", MERIT_PREFERRED + 1, 1, kRendererPins};
// The template ties the class to its factory function, its setup data and
// CLSID_AudioRendererCategory.
const CFactoryTemplate kInProcFilter[] = {
    {u"Built-in renderer", &kInProcFilterId, CCounterObject::CreateInstance, nullptr, &kInProcFilterSetup,
     &CLSID_AudioRendererCategory},
};

TEST(MatchFiltersTest, InProcessFiltersComeFirstAndShadowTheFile) {
    ScopedRegistry registry;
    ASSERT_EQ(UpdateRegistry([&](RegistryData& reg) {
                  // A registry record with the same CLSID as the in-process filter, so that
                  // shadowing can be seen.
                  RegisterFilter(reg, {kInProcFilterId, CLSID_AudioRendererCategory, u"Stale copy", 1, {}});
                  RegisterFilter(reg, {MakeId(41), CLSID_AudioRendererCategory, u"From file", MERIT_NORMAL, {}});
                  return true;
              }),
              S_OK);
    RegisterInProcessClasses(kInProcFilter, 1);
    auto list = EnumerateFilters(CLSID_AudioRendererCategory);
    // Two entries, not three: the in-process filter hides the registry record that shares its
    // CLSID.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, u"Built-in renderer");
    EXPECT_TRUE(list[0].inProcess);
    EXPECT_EQ(list[1].name, u"From file");

    FilterQuery q;
    q.inputNeeded = true;
    q.inputTypes = {{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}};
    auto matches = MatchFilters(q);
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(matches[0].clsid, kInProcFilterId);
    UnregisterInProcessClasses(kInProcFilter, 1);
    // Once the in-process class is removed, the registry's stale copy shows again.
    EXPECT_EQ(EnumerateFilters(CLSID_AudioRendererCategory)[0].name, u"Stale copy");
}

// Starts from the beginning with Reset and collects each moniker's FriendlyName, or "?" when the
// value is not text.
std::vector<WString> FriendlyNames(IEnumMoniker* e) {
    std::vector<WString> names;
    e->Reset();
    IMoniker* m = nullptr;
    // A null fetched pointer is passed while asking for one item at a time; the loop ends at the
    // first result other than S_OK.
    while (e->Next(1, &m, nullptr) == S_OK) {
        // Attach takes over the reference Next returned, so it is released each time round the
        // loop.
        ComPtr<IMoniker> moniker = ComPtr<IMoniker>::Attach(m);
        ComPtr<IPropertyBag> bag;
        EXPECT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress()), S_OK);
        PropertyValue v;
        EXPECT_EQ(bag->Read(u"FriendlyName", &v), S_OK);
        names.push_back(v.Text() ? *v.Text() : u"?");
    }
    return names;
}

TEST(DeviceEnumeratorTest, ProvidersThenInProcessThenRegisteredFilters) {
    ScopedRegistry registry;
    ComPtr<ICreateDevEnum> devEnum;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               devEnum.ReleaseAndGetVoidAddress()),
              S_OK);
    ComPtr<IEnumMoniker> e;
    // Nothing is registered yet, so the enumerator reports S_FALSE and leaves e empty.
    EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_AudioRendererCategory, e.ReleaseAndGetAddressOf(), 0), S_FALSE);
    EXPECT_FALSE(e);
    EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_AudioRendererCategory, nullptr, 0), E_POINTER);

    int binds = 0;
    // The provider runs during enumeration and returns one device. Its bind counts calls and
    // creates a CCounterObject for the requested interface. The returned cookie removes the
    // provider later.
    int cookie = RegisterDeviceProvider(CLSID_AudioRendererCategory, [&binds] {
        DeviceInfo d;
        d.friendlyName = u"Speakers";
        d.id = u"hw:0";
        d.properties[u"DevicePath"].value = WString(u"hw:0,0");
        d.bind = [&binds](REFIID riid, void** ppv) {
            ++binds;
            return CCounterObject::CreateInstance(nullptr, nullptr)->NonDelegatingQueryInterface(riid, ppv);
        };
        return std::vector<DeviceInfo>{d};
    });
    // A provider for another category, whose device must not appear in the audio renderer list.
    int other = RegisterDeviceProvider(CLSID_VideoInputDeviceCategory, [] { return std::vector<DeviceInfo>{{u"Camera", u"v0", {}, {}}}; });
    RegisterInProcessClasses(kInProcFilter, 1);
    ASSERT_EQ(UpdateRegistry([&](RegistryData& reg) {
                  RegisterFilter(reg, {MakeId(41), CLSID_AudioRendererCategory, u"From file", MERIT_NORMAL, {}});
                  return true;
              }),
              S_OK);

    ASSERT_EQ(devEnum->CreateClassEnumerator(CLSID_AudioRendererCategory, e.ReleaseAndGetAddressOf(), 0), S_OK);
    // The providers' devices come first, then in-process filters, then registry filters.
    EXPECT_EQ(FriendlyNames(e.Get()), (std::vector<WString>{u"Speakers", u"Built-in renderer", u"From file"}));

    // Next/Skip/Clone keep their places.
    e->Reset();
    // Skip(1) passes Speakers, so the clone starts at Built-in renderer.
    EXPECT_EQ(e->Skip(1), S_OK);
    ComPtr<IEnumMoniker> clone;
    ASSERT_EQ(e->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    IMoniker* batch[3] = {};
    ULONG fetched = 0;
    // Asking for 3 with only 2 left returns S_FALSE and sets fetched to 2.
    EXPECT_EQ(clone->Next(3, batch, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    ComPtr<IMoniker> builtIn = ComPtr<IMoniker>::Attach(batch[0]);
    ComPtr<IMoniker> fromFile = ComPtr<IMoniker>::Attach(batch[1]);
    // e is still after its first item, so 2 remain and skipping 5 returns S_FALSE.
    EXPECT_EQ(e->Skip(5), S_FALSE);

    // The device's bag carries the provider's properties; binding calls its bind.
    e->Reset();
    IMoniker* first = nullptr;
    ASSERT_EQ(e->Next(1, &first, nullptr), S_OK);
    ComPtr<IMoniker> speakers = ComPtr<IMoniker>::Attach(first);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(speakers->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress()), S_OK);
    PropertyValue v;
    // Property names are matched without regard to letter case.
    EXPECT_EQ(bag->Read(u"devicepath", &v), S_OK);
    EXPECT_EQ(*v.Text(), u"hw:0,0");
    EXPECT_EQ(bag->Read(u"Missing", &v), E_INVALIDARG);
    // The bag rejects writes with E_ACCESSDENIED.
    EXPECT_EQ(bag->Write(u"FriendlyName", v), E_ACCESSDENIED);
    ComPtr<ITestCounter> device;
    EXPECT_EQ(speakers->BindToObject(nullptr, nullptr, IID_ITestCounter, device.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_TRUE(device);
    // BindToObject ran the provider's bind exactly once.
    EXPECT_EQ(binds, 1);
    char16_t* display = nullptr;
    ASSERT_EQ(speakers->GetDisplayName(nullptr, nullptr, &display), S_OK);
    // The display name ends with the device's id.
    EXPECT_EQ(WString(display), u"@device:pnp:{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}\\hw:0");
    // The caller owns the string and frees it with CoTaskMemFree.
    CoTaskMemFree(display);

    // A filter's moniker creates the filter by CLSID and names it in its bag.
    ComPtr<ITestCounter> filter;
    EXPECT_EQ(builtIn->BindToObject(nullptr, nullptr, IID_ITestCounter, filter.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_EQ(builtIn->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_EQ(bag->Read(u"CLSID", &v), S_OK);
    EXPECT_EQ(*v.Text(), GuidToU16String(kInProcFilterId));
    EXPECT_EQ(bag->Read(u"FilterData", &v), S_OK);
    ASSERT_TRUE(v.Bytes());
    // Offset 4 of FilterData holds the merit, here the one from kInProcFilterSetup.
    EXPECT_EQ(LoadU32(v.Bytes()->data() + 4), MERIT_PREFERRED + 1);
    // A registered filter without a plug-in file cannot be bound.
    ComPtr<IUnknown> none;
    // From file exists only as a filter record with no server registered, so binding fails with
    // REGDB_E_CLASSNOTREG.
    EXPECT_EQ(fromFile->BindToObject(nullptr, nullptr, IID_IUnknown, none.ReleaseAndGetVoidAddress()), REGDB_E_CLASSNOTREG);

    UnregisterDeviceProvider(cookie);
    UnregisterDeviceProvider(other);
    UnregisterInProcessClasses(kInProcFilter, 1);
    // After the providers and in-process classes are removed, only the registry record remains.
    ASSERT_EQ(devEnum->CreateClassEnumerator(CLSID_AudioRendererCategory, e.ReleaseAndGetAddressOf(), 0), S_OK);
    EXPECT_EQ(FriendlyNames(e.Get()), (std::vector<WString>{u"From file"}));
}

}  // namespace
