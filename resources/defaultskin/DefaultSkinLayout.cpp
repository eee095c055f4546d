/*
 * Holds the default skin's 58 controls as one constexpr table and hands it out as a span. Each
 * entry gives the kind, the ControlName, the tooltip, the rectangle in the 800 by 600 skin as
 * left, top, right and bottom, and the caption or glyph drawn on the face. An entry's position in
 * the table is the index of its Control_ section, and DefaultTexts writes the skin.ini control
 * sections from this table. SeekingBar spans 152 to 450 on rows 217 to 235, the same rows as
 * kSliderThumb just to its left.
 */
#include "DefaultSkinLayout.h"

#include <array>

namespace defskin {
namespace {

using K = Kind;
using G = Glyph;

// Neighbours share edges: the transport strip runs Record 185-223, Play 223-264, ReCap 264-303,
// Pause 303-338, Stop 338-375, Loop 375-410 and Continue 410-445, each from 329 to 366. Help {675,
// 3, 710, 37} is 35 wide and 34 high. An empty tooltip writes no Tooltip key, so the Click and
// Answer controls have none. "L\nO\nG\nI\nN" puts one letter per line on the 12-wide ListStudents
// button. The array's size must stay equal to the ControlNums=58 that DefaultTexts writes.
constexpr std::array<Control, 58> kControls{{
    {K::Button, "Help", "Help", {675, 3, 710, 37}, "", G::Help},
    {K::Button, "Mini", "Minimize", {716, 11, 756, 51}, "", G::Minimize},
    {K::Button, "Quit", "Quit", {758, 35, 793, 68}, "", G::Close},
    {K::Switch, "RealTimeTeaching", "RealTime Teaching", {11, 137, 121, 181}, "RealTime\nTeaching"},
    {K::Switch, "MaterialTeaching", "Material Teaching", {11, 184, 121, 228}, "Material\nTeaching"},
    {K::Switch, "InClass", "Class State", {6, 51, 124, 116}, "In Class"},
    {K::Button, "Save", "Save Project", {11, 279, 67, 318}, "Save"},
    {K::Switch, "ExamSwitch", "", {773, 426, 790, 443}, "", G::Dot},
    {K::Switch, "Loop", "Loop", {375, 329, 410, 366}, "", G::Loop},
    {K::Switch, "Continue", "Continue", {410, 329, 445, 366}, "", G::Continue},
    {K::Switch, "Record", "Record", {185, 329, 223, 366}, "", G::Record},
    {K::Switch, "Play", "Play", {223, 329, 264, 366}, "", G::Play},
    {K::Button, "ReCap", "", {264, 329, 303, 366}, "", G::ReCap},
    {K::Switch, "Pause", "Pause", {303, 329, 338, 366}, "", G::Pause},
    {K::Button, "Stop", "Stop", {338, 329, 375, 366}, "", G::Stop},
    {K::Button, "Previous", "Previous", {382, 190, 412, 211}, "", G::Previous},
    {K::Button, "Forward", "Forward", {417, 190, 448, 211}, "", G::Forward},
    {K::Button, "AddMark", "Add Bookmark", {307, 76, 334, 100}, "M+"},
    {K::Button, "DeleteMark", "Delete Bookmark", {334, 76, 362, 100}, "M-"},
    {K::Button, "QA", "Question&Answer", {67, 323, 121, 362}, "Q & A"},
    {K::Button, "SyncText", "SyncText", {11, 323, 67, 362}, "Sync\nText"},
    {K::Display, "WaveShowMaster", "", {153, 106, 449, 177}, ""},
    {K::Display, "WaveShowSlave", "", {153, 245, 449, 316}, ""},
    {K::Button, "Click1", "", {214, 194, 230, 209}, "1"},
    {K::Button, "Click2", "", {231, 194, 247, 209}, "2"},
    {K::Button, "Click3", "", {248, 194, 263, 209}, "3"},
    {K::Button, "Click4", "", {264, 194, 279, 209}, "4"},
    {K::Button, "Click5", "", {280, 194, 296, 209}, "5"},
    {K::Button, "Click6", "", {297, 194, 312, 209}, "6"},
    {K::Button, "Click7", "", {313, 194, 328, 209}, "7"},
    {K::Button, "Click8", "", {329, 194, 344, 209}, "8"},
    {K::Button, "Click9", "", {345, 194, 361, 209}, "9"},
    {K::Button, "Click0", "", {362, 194, 377, 209}, "0"},
    {K::Button, "ZoomIn", "", {368, 76, 395, 100}, "", G::Plus},
    {K::Button, "ZoomOut", "", {395, 76, 422, 100}, "", G::Minus},
    {K::Button, "ZoomFull", "", {422, 76, 449, 100}, "", G::Fit},
    {K::Switch, "RepeatRead", "RepeatRead", {34, 394, 115, 430}, "Repeat\nRead"},
    {K::Switch, "RepeatRecord", "RepeatRecord", {119, 394, 201, 430}, "Repeat\nRecord"},
    {K::Switch, "FollowRead", "FollowRead", {207, 394, 289, 430}, "Follow\nRead"},
    {K::Switch, "Compare", "Compare", {298, 394, 381, 430}, "Compare"},
    {K::Switch, "SynFollowRead", "SynFollowRead", {389, 394, 505, 430}, "Sync\nFollow Read"},
    {K::Switch, "SynCompare", "SynCompare", {512, 394, 629, 430}, "Sync\nCompare"},
    {K::Switch, "MyMethod", "My Method", {634, 394, 751, 430}, "My Method"},
    {K::Button, "Setup", "", {67, 279, 121, 318}, "Setup"},
    {K::Button, "QPrev", "Prev Question", {286, 574, 308, 591}, "", G::Left},
    {K::Button, "QNext", "Next Question", {571, 574, 592, 590}, "", G::Right},
    {K::Switch, "AnswerA", "", {357, 573, 378, 590}, "A"},
    {K::Switch, "AnswerB", "", {395, 573, 416, 590}, "B"},
    {K::Switch, "AnswerC", "", {432, 573, 453, 590}, "C"},
    {K::Switch, "AnswerD", "", {470, 573, 491, 590}, "D"},
    {K::Switch, "AnswerE", "", {508, 573, 529, 590}, "E"},
    {K::Switch, "AnswerF", "", {546, 573, 567, 590}, "F"},
    {K::Switch, "ExamOne", "", {595, 570, 667, 594}, "Exam One"},
    {K::Switch, "ExamAll", "", {667, 570, 738, 594}, "Exam All"},
    {K::Button, "Score", "", {738, 570, 780, 594}, "Score"},
    {K::Display, "WorkStateLed", "", {25, 464, 259, 561}, ""},
    {K::Slider, "SeekingBar", "", {152, 217, 450, 235}, ""},
    {K::Button, "ListStudents", "Login Students", {3, 379, 15, 439}, "L\nO\nG\nI\nN"},
}};

}  // namespace

// The span views the static array, so it stays valid for the whole program; element i is written
// as section Control_i.
std::span<const Control> Controls() { return kControls; }

}  // namespace defskin
