// The talk commands a student station gets from the teacher: TalkListen
// starts listening to the talk group, TalkClose ends it. Each arrives several
// times in a row with the values a and b; the station remembers the pair of
// the last command it acted on and ignores a TalkListen while that pair is
// the listen pair (33554433, 14089) and a TalkClose while it is the close
// pair (33554438, 14089).
#pragma once
#include <cstdint>

#include "station/protocol/CommandWords.h"

class CTalkEngine;

class CTalkCommands {
public:
    static constexpr std::uint32_t kListenPairA = 33554433;
    static constexpr std::uint32_t kClosePairA = 33554438;
    static constexpr std::uint32_t kPairB = 14089;

    explicit CTalkCommands(CTalkEngine& engine) : engine_(engine) {}

    // A command word with its two values; true when it was acted on (false
    // for a repeat that is ignored and for other words).
    bool OnCommand(classroom::CommandWord word, std::uint32_t a, std::uint32_t b);

    // Close, create listening on the talk group, start (results ignored).
    void OnTalkListen();
    // Close.
    void OnTalkClose();

    std::uint32_t LastA() const { return lastA_; }
    std::uint32_t LastB() const { return lastB_; }

private:
    CTalkEngine& engine_;
    std::uint32_t lastA_ = 0;
    std::uint32_t lastB_ = 0;
};
