/*
 * Acts on the teacher's talk commands, dropping repeats by comparing the remembered pair with
 * fixed listen and close pairs, and drives the talk engine it was given.
 */
#include "station/outside/CTalkCommands.h"

#include "station/outside/CTalkEngine.h"

bool CTalkCommands::OnCommand(classroom::CommandWord word, std::uint32_t a, std::uint32_t b) {
    if (word == classroom::CommandWord::TalkListen) {
        // The pair is stored only when a command is acted on; for example, a TalkListen with
        // (33554433, 14089) is acted on, and its repeats are ignored until a TalkClose is acted on
        // and stores its own pair.
        if (lastA_ == kListenPairA && lastB_ == kPairB) return false;
    } else if (word == classroom::CommandWord::TalkClose) {
        if (lastA_ == kClosePairA && lastB_ == kPairB) return false;
    } else {
        return false;
    }
    lastA_ = a;
    lastB_ = b;
    if (word == classroom::CommandWord::TalkListen)
        OnTalkListen();
    else
        OnTalkClose();
    return true;
}

void CTalkCommands::OnTalkListen() {
    // Any running session is closed first, so listening is never set up twice.
    engine_.Close();
    engine_.CreateListenFrom(CTalkEngine::kTalkGroup, CTalkEngine::kTalkPort);
    engine_.Start();
}

void CTalkCommands::OnTalkClose() { engine_.Close(); }
