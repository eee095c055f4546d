// Joins numbered AVI pieces of one capture into one AVI file by copying
// their packets (no re-encoding). Each stream continues where it ended in
// the previous piece; after every piece the longer of audio and video is
// trimmed back to the shorter (video only by two frames or more), so the
// two stay in step. A piece without one of the streams leaves a gap in it.
// The output is written beside the destination and renamed over it only
// when complete, so a failure leaves the destination and the pieces as
// they were.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Text.h"

class CAviJoiner {
public:
    CAviJoiner() = default;
    virtual ~CAviJoiner() = default;

    // Joins inputs in order into output. False (and nothing written) when
    // there are fewer than two inputs, the output path is empty, no piece
    // could be read, or the output could not be written. Pieces that cannot
    // be opened, or whose streams differ in codec or size from the first
    // piece's, are left out.
    bool JoinFiles(const std::vector<WString>& inputs, WStringView output);

    // Called now and then while the output is written, so that a window
    // stays responsive (the caller pumps its messages there).
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }

    // The pieces left out by the last join, in input order.
    const std::vector<WString>& Skipped() const { return m_skipped; }

private:
    std::function<void()> m_pump;
    std::vector<WString> m_skipped;
};
