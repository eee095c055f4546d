// One fuzz input through the readers of lesson items and answer sheets and
// through what consumes them (the editors' list rules, the score table, the
// charts' data and both reports): shared by the libFuzzer target and the
// replay test of the normal suite.
//
// The first byte chooses the form of the rest:
//   0  a lesson project's item array (whole TEXT_ITEM records)
//   1  an items packet body (magic 123465: one item, or an item list)
//   2  an exam packet body (magic 123458: an answer sheet)
//   3  a run of answer sheets (whole EXAM_ANSWER records)
#pragma once
#include <cstdint>
#include <span>

namespace examfuzz {

// Aborts when a reader or a consumer breaks one of its promises.
void RunOne(std::span<const std::uint8_t> data);

}  // namespace examfuzz
