// The wrapper of the talk engine "audio.so" beside the program, which carries
// the voice between teacher and students. One library per process, shared by
// every wrapper object: it is loaded on the first create or turn call and
// stays until Unload or the destruction of the last wrapper. A call that is
// running keeps the library mapped even when another thread unloads it.
#pragma once
#include <cstdint>

#include "platform/base/Text.h"

class CTalkEngine {
public:
    // The talk group of the station's voice.
    static constexpr const char16_t* kTalkGroup = u"236.2.1.44";
    static constexpr int kTalkPort = 7000;
    // Group texts are 8-bit and at most this long (a 15-byte buffer with its NUL).
    static constexpr std::size_t kMaxGroupChars = 14;

    CTalkEngine();
    ~CTalkEngine();  // the last wrapper frees the library
    CTalkEngine(const CTalkEngine&) = delete;
    CTalkEngine& operator=(const CTalkEngine&) = delete;

    // Loads the library when none is loaded. False, after the message box
    // "Load audio.dll library failed!", when it cannot be loaded; false when
    // one of the eight entries is missing (the others stay usable).
    bool Load();
    // Frees the library and forgets the entries.
    void Unload();
    static bool IsLoaded();

    // Each returns the entry's result, or false when the entry is missing.
    // These four load the library first when none is loaded.
    bool CreateTalkTo(int device, WStringView group, int port, int option);
    bool CreateListenFrom(WStringView group, int port);
    bool TurnTalkTo(int a, int b);
    bool TurnListenFrom(int a, int b, int c, int d);
    // These never load the library.
    bool Start();
    bool Stop();
    bool Close();
    bool SetSaveFileName(WStringView fileName);
};
