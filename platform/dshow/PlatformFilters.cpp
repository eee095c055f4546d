/*
 * Defines the filter setup records and the class factory table for the platform's own classes.
 * RegisterPlatformClasses passes the table to the in-process class registry once per process. Each
 * entry pairs a display name and CLSID with its creation function, and filters also carry their
 * setup record. The pin arrays describe each filter's pins and media types, using GUID_NULL where
 * any type is allowed.
 */
#include "platform/dshow/PlatformFilters.h"

#include <mutex>

#include "platform/com/InProcessClasses.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/InfTee.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/MemAllocator.h"
#include "platform/dshow/NullRenderer.h"
#include "platform/dshow/SampleGrabber.h"
#include "platform/dshow/SystemClock.h"
#include "platform/dshow/TestSource.h"

namespace {

// GUID_NULL for both major type and subtype lets a pin accept any media type.
const AMOVIESETUP_MEDIATYPE kAnyType{&GUID_NULL, &GUID_NULL};
const AMOVIESETUP_MEDIATYPE kAudioType{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_MEDIATYPE kVideoType{&MEDIATYPE_Video, &GUID_NULL};

const AMOVIESETUP_PIN kNullRendererPins[] = {
    {u"In", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kAnyType},
};
const AMOVIESETUP_PIN kInfTeePins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kAnyType},
    {u"Output", FALSE, TRUE, FALSE, TRUE, nullptr, nullptr, 1, &kAnyType},
};
const AMOVIESETUP_PIN kGrabberPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, &kAnyType},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, &kAnyType},
};
const AMOVIESETUP_PIN kTonePins[] = {
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, &kAudioType},
};
const AMOVIESETUP_PIN kPatternPins[] = {
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, &kVideoType},
};

// The table stays private to this file; only RegisterPlatformClasses passes it on, along with its
// element count.
CFactoryTemplate g_PlatformTemplates[] = {
    {u"Filter Graph", &CLSID_FilterGraph, CFilterGraph::CreateInstance, nullptr, nullptr},
    {u"System Clock", &CLSID_SystemClock, CSystemClock::CreateInstance, nullptr, nullptr},
    {u"Memory Allocator", &CLSID_MemoryAllocator, CMemAllocator::CreateInstance, nullptr, nullptr},
    {u"Null Renderer", &CLSID_NullRenderer, CNullRenderer::CreateInstance, nullptr, &g_NullRendererSetup},
    {u"Infinite Pin Tee Filter", &CLSID_InfTee, CInfTee::CreateInstance, nullptr, &g_InfTeeSetup},
    {u"SampleGrabber", &CLSID_SampleGrabber, CSampleGrabber::CreateInstance, nullptr, &g_SampleGrabberSetup},
    {u"Test Tone Source", &CLSID_TestToneSource, CTestSource::CreateTone, nullptr, &g_TestToneSetup},
    {u"Test Pattern Source", &CLSID_TestPatternSource, CTestSource::CreatePattern, nullptr, &g_TestPatternSetup},
};

}  // namespace

// These are defined outside the anonymous namespace so that the filters' GetSetupData can return
// them. Each pin count matches its array.
const AMOVIESETUP_FILTER g_NullRendererSetup{&CLSID_NullRenderer, u"Null Renderer", MERIT_DO_NOT_USE, 1, kNullRendererPins};
const AMOVIESETUP_FILTER g_InfTeeSetup{&CLSID_InfTee, u"Infinite Pin Tee Filter", MERIT_DO_NOT_USE, 2, kInfTeePins};
const AMOVIESETUP_FILTER g_SampleGrabberSetup{&CLSID_SampleGrabber, u"SampleGrabber", MERIT_DO_NOT_USE, 2, kGrabberPins};
const AMOVIESETUP_FILTER g_TestToneSetup{&CLSID_TestToneSource, u"Test Tone Source", MERIT_DO_NOT_USE, 1, kTonePins};
const AMOVIESETUP_FILTER g_TestPatternSetup{&CLSID_TestPatternSource, u"Test Pattern Source", MERIT_DO_NOT_USE, 1, kPatternPins};

namespace dshow {

void RegisterPlatformClasses() {
    static std::once_flag once;
    // call_once makes concurrent and repeated calls register the table only once.
    std::call_once(once, [] {
        com::RegisterInProcessClasses(g_PlatformTemplates, static_cast<int>(std::size(g_PlatformTemplates)));
    });
}

}  // namespace dshow
