#include "station/outside/CTalkCommands.h"

#include "station/outside/CTalkEngine.h"

bool CTalkCommands::OnCommand(std::uint32_t word, std::uint32_t a, std::uint32_t b) {
    if (word == kTalkListen) {
        if (lastA_ == kListenPairA && lastB_ == kPairB) return false;
    } else if (word == kTalkClose) {
        if (lastA_ == kClosePairA && lastB_ == kPairB) return false;
    } else {
        return false;
    }
    lastA_ = a;
    lastB_ = b;
    if (word == kTalkListen)
        OnTalkListen();
    else
        OnTalkClose();
    return true;
}

void CTalkCommands::OnTalkListen() {
    engine_.Close();
    engine_.CreateListenFrom(CTalkEngine::kTalkGroup, CTalkEngine::kTalkPort);
    engine_.Start();
}

void CTalkCommands::OnTalkClose() { engine_.Close(); }
