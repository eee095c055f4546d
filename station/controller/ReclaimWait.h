// The wait for the students' answers to a collection request (the reclaim
// of recordings): it is over when every student in the seat layout has
// answered, or when the time-out passes without a new answer (each answer
// gives the others the full time again). The controller keeps the two
// timers (11, the 100-ms check; 13, the time-out) and reports to this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/Event.h"
#include "station/protocol/CommandPackets.h"

class CReclaimWait {
public:
    // A new wait: answers of an earlier one are dropped.
    void Begin();
    // One student's answer; a later answer of the same student replaces
    // its earlier one. False (nothing kept) while no wait runs.
    bool OnAnswer(std::uint32_t address, const classroom::CollectionBlock& block);
    // The 100-ms check: true (and over) once answers from studentCount
    // students are in.
    bool CheckAllAnswered(int studentCount);
    // The time-out passed, or the controller closes: the wait is over.
    void Expire();
    // Ends the wait (the answers stay readable until the next Begin).
    void End();

    bool IsWaiting() const { return waiting_; }
    bool IsOver() const { return waiting_ && done_.IsSet(); }
    // Signalled when the running wait is over.
    const Event& Done() const { return done_; }
    const std::vector<classroom::CollectionAnswer>& Answers() const { return answers_; }

private:
    bool waiting_ = false;
    Event done_{true, false};
    std::vector<classroom::CollectionAnswer> answers_;
};
