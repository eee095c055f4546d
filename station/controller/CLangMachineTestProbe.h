// What tests read of the controller beyond its interface: counters, pending
// flags and the formats kept for late joiners. No code of the program uses
// it; a member that a caller comes to need moves to CLangMachine's interface.
#pragma once
#include "station/controller/CLangMachine.h"

class CLangMachineTestProbe {
public:
    explicit CLangMachineTestProbe(CLangMachine& machine) : m_(machine) {}

    // Invitations (timer 1) and envelope resends (timer 5).
    int InviteCounter() const { return m_.inviteCounter_; }
    UINT_PTR InviteTimerId() const { return m_.inviteTimer_; }
    int WaveResendCounter() const { return m_.waveResendCounter_; }
    // The recording formats last sent (master, slave), for late joiners.
    classroom::RecordFormat& MasterFormat() { return m_.masterFormat_; }
    classroom::RecordFormat& SlaveFormat() { return m_.slaveFormat_; }
    const classroom::ExamState& ExamBlock() const { return m_.examState_; }
    // Student side.
    bool LateJoinDone() const { return m_.lateJoinDone_; }
    bool WaitingForFormats() const { return m_.waitingForFormats_; }
    bool DeferredFileCast() const { return m_.deferredCast_; }
    // Exam clock (timer 2): seconds left.
    int ExamCountdown() const { return m_.examCountdown_; }

private:
    CLangMachine& m_;
};
