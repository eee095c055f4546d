// Exercise methods and the expansion of step codes.
#include <gtest/gtest.h>

#include "station/lesson/ExerciseMethods.h"

namespace {

using Codes = std::vector<std::int32_t>;
using Names = std::vector<WString>;

// Marks every translated word so that the test sees the translation applied.
WString Bracket(WStringView english) { return u"[" + WString(english) + u"]"; }

// A method's name is the translated word of each pattern code followed by a space, in pattern
// order. Here 1009 is named Follow and 1010 Compare.
TEST(ExerciseMethods, CatalogueOfTheTenPatterns) {
    struct Row {
        int method;
        Codes codes;
        WString name;
    };
    const Row rows[] = {
        {0, {1009, 1010}, u"[Follow] [Compare] "},
        {1, {1011, 1012}, u"[SynFollow] [SynCompare] "},
        {2, {1009, 1010, 1011, 1012}, u"[Follow] [Compare] [SynFollow] [SynCompare] "},
        {3, {1001, 1001, 1011, 1012}, u"[Listen] [Listen] [SynFollow] [SynCompare] "},
        {4, {1009, 1012, 1009, 1012}, u"[Follow] [SynCompare] [Follow] [SynCompare] "},
        {5, {1001, 1009, 1010}, u"[Listen] [Follow] [Compare] "},
        {6, {1007, 1009, 1010}, u"[Re-Listen] [Follow] [Compare] "},
        {7, {1007, 1011, 1012}, u"[Re-Listen] [SynFollow] [SynCompare] "},
        {8, {1001, 1008, 1012}, u"[Listen] [Re-Record] [SynCompare] "},
        {9, {1003}, u"[Compare] "},
    };
    auto catalogue = BuildMethodCatalogue(Bracket);
    for (const Row& row : rows) {
        // Indexed by method number, so the catalogue must hold at least ten entries.
        const auto& m = catalogue[static_cast<std::size_t>(row.method)];
        EXPECT_EQ(m.codes, row.codes) << "method " << row.method;
        EXPECT_EQ(m.name, row.name) << "method " << row.method;
    }
}

TEST(ExerciseMethods, LettersOutsideTheTableAreSkipped) {
    // 'm' and 'x' map to 1013 and 1000 with no word. Every other character tried, including
    // uppercase, digits and space, gives 0, and method numbers outside 0 to 9 give an empty
    // pattern.
    EXPECT_EQ(LetterCode('m'), 1013);
    EXPECT_TRUE(LetterWord('m').empty());
    EXPECT_EQ(LetterCode('x'), 1000);
    EXPECT_TRUE(LetterWord('x').empty());
    for (char c : {'n', 'q', 'w', 'y', 'z', 'A', '0', ' '}) EXPECT_EQ(LetterCode(c), 0) << c;
    EXPECT_TRUE(MethodPattern(10).empty());
    EXPECT_TRUE(MethodPattern(-1).empty());
}

// With repeatReadTimes 3 and repeatRecordTimes 2, 1007 becomes three 1001s and 1008 two 1004s.
// Codes 1009 to 1012 expand to fixed codes, while 1000 and unknown codes pass through with no
// name.
TEST(ExerciseMethods, ExpansionOfEveryCode) {
    struct Row {
        std::int32_t code;
        Codes codes;
        Names names;
    };
    const Row rows[] = {
        {1001, {1001}, {u"[Listen]"}},
        {1002, {1002}, {u"[Record]"}},
        {1003, {1003}, {u"[Compare]"}},
        {1004, {1004}, {u"[Speak]"}},
        {1005, {1005}, {u"[Compare]"}},
        {1006, {1006}, {u"[Follow]"}},
        {1007, {1001, 1001, 1001}, {u"[Listen]", u"[Listen]", u"[Listen]"}},
        {1008, {1004, 1004}, {u"[Speak]", u"[Speak]"}},
        {1009, {1001, 1004}, {u"[Listen]", u"[Speak]"}},
        {1010, {1001, 1003}, {u"[Listen]", u"[Compare]"}},
        {1011, {1006}, {u"[Follow]"}},
        {1012, {1005}, {u"[Compare]"}},
        {1013, {1013}, {u"[Explain]"}},
        {1000, {1000}, {}},  // no name
        {77, {77}, {}},      // unknown codes pass through without a name
    };
    StepListContext context;
    context.repeatReadTimes = 3;
    context.repeatRecordTimes = 2;
    for (const Row& row : rows) {
        const std::int32_t code[] = {row.code};
        StepList list = ExpandStepCodes(code, context, Bracket);
        EXPECT_EQ(list.codes, row.codes) << "code " << row.code;
        EXPECT_EQ(list.names, row.names) << "code " << row.code;
    }
}

TEST(ExerciseMethods, RecordIsNamedListenAtAStudentInClass) {
    const std::int32_t code[] = {1002};
    StepListContext context;
    context.studentInClass = true;
    // With studentInClass set, 1002 is named Listen instead of Record. An empty translator leaves
    // the English word unbracketed.
    EXPECT_EQ(ExpandStepCodes(code, context, {}).names, Names{u"Listen"});
}

TEST(ExerciseMethods, NamesMayBeShorterThanCodes) {
    const std::int32_t codes[] = {1000, 1009, 5};
    // Trace: 1000 adds a code but no name, 1009 adds 1001 and 1004 with two names, and 5 adds a
    // code only. That gives four codes against two names.
    StepList list = ExpandStepCodes(codes, {}, {});
    EXPECT_EQ(list.codes, (Codes{1000, 1001, 1004, 5}));
    EXPECT_EQ(list.names, (Names{u"Listen", u"Speak"}));
}

TEST(ExerciseMethods, RepeatCountsFromSettingsAreBounded) {
    const std::int32_t codes[] = {1007, 1008};
    StepListContext context;
    context.repeatReadTimes = 2'000'000'000;  // a damaged dll.ini
    context.repeatRecordTimes = -4;
    // The two codes yield 50 codes and 50 names, so the huge read count is capped and the negative
    // record count removes nothing. How the 50 split between the two codes is not checked.
    StepList list = ExpandStepCodes(codes, context, {});
    EXPECT_EQ(list.codes.size(), 50u);
    EXPECT_EQ(list.names.size(), 50u);
}

}  // namespace
