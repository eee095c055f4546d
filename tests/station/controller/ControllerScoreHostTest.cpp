// What the controller answers the score window: the master's selection
// range, the exam kind and the students' score commands.
#include <cstring>

#include "ControllerFixture.h"
#include "station/protocol/CommandPackets.h"

using namespace classroom;

namespace {

// These tests use the controller through its IScoreHost interface. SetSelection writes a start and
// an end time in milliseconds as floats at offsets 32 and 36 of the master's play-state bytes. A
// selection counts as a range only when the start comes before the end: 2000 to 500 does not, 500
// to 2000 does. Each score command must then produce exactly one command packet, 519 and 520.
void SetSelection(WavePlayStateBytes& state, float startMs, float endMs) {
    std::memcpy(state.data() + 32, &startMs, 4);
    std::memcpy(state.data() + 36, &endMs, 4);
}

}  // namespace

class ControllerScoreHost : public ControllerFixture {};

TEST_F(ControllerScoreHost, SelectionExamKindAndScoreCommands) {
    Make();
    IScoreHost& host = *ctrl_;
    EXPECT_EQ(host.CurrentExamKind(), 0);
    EXPECT_FALSE(host.HasSelectionRange());
    SetSelection(master_->playInfo, 2000, 500);
    EXPECT_FALSE(host.HasSelectionRange());
    SetSelection(master_->playInfo, 500, 2000);
    EXPECT_TRUE(host.HasSelectionRange());

    auto sent = Run([&] {
        host.SendScoreCommand(CommandWord::ShowScore);
        host.SendScoreCommand(CommandWord::HideScore);
        host.SwitchOffExamOne();
        host.FocusMainWindow();
    });
    EXPECT_EQ(CountPackets(sent, kTypeCommand, 519), 1);
    EXPECT_EQ(CountPackets(sent, kTypeCommand, 520), 1);
}
