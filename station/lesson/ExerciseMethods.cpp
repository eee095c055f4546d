/*
 * Turns the ten method patterns into step codes and display names, and expands a step-code list
 * into the running list. Each pattern letter maps through kLetters to a code and a word, and
 * BuildMethodCatalogue joins them per method. ExpandStepCodes replaces the compound codes 1007 to
 * 1012 with the plain codes that records are built from, and repeats are bounded by RepeatCount.
 */
#include "station/lesson/ExerciseMethods.h"

#include "station/lesson/LessonTypes.h"

namespace {

// Each pattern is read letter by letter. For example, "ijkl" gives kFollow, kListenCompare,
// kSynFollowPair and kSynComparePair, and "c" gives kCompare alone.
constexpr std::array<std::string_view, kMethodCount> kPatterns = {
    "ij", "kl", "ijkl", "aakl", "ilil", "aij", "gij", "gkl", "ahl", "c"};

// An entry's position is its letter minus 'a', so the table order must stay a to m.
struct Letter {
    std::int32_t code;
    std::u16string_view word;
};

// Letters a to m, then x.
constexpr std::array<Letter, 13> kLetters = {{
    {step::kListen, u"Listen"},
    {step::kRecord, u"Record"},
    {step::kCompare, u"Compare"},
    {step::kSpeak, u"Speak"},
    {step::kSynCompare, u"SynCompare"},
    {step::kSynFollow, u"SynFollow"},
    {step::kReListen, u"Re-Listen"},
    {step::kReRecord, u"Re-Record"},
    {step::kFollow, u"Follow"},
    {step::kListenCompare, u"Compare"},
    {step::kSynFollowPair, u"SynFollow"},
    {step::kSynComparePair, u"SynCompare"},
    {step::kExplain, u""},
}};

// Repeat counts come from dll.ini; a step list longer than the 50 codes a
// step-code packet carries serves no one, so a repeat is cut there.
constexpr int kMaxRepeat = 50;

// Clamps a repeat count into 0 to 50. For example, -2 gives 0, 80 gives 50 and 3 stays 3.
int RepeatCount(int times) { return times < 0 ? 0 : (times > kMaxRepeat ? kMaxRepeat : times); }

// An empty translator leaves the English word as it is.
WString Translate(const Translator& translate, std::u16string_view english) {
    return translate ? translate(english) : WString(english);
}

}  // namespace

std::string_view MethodPattern(int method) {
    if (method < 0 || method >= kMethodCount) return {};
    return kPatterns[static_cast<std::size_t>(method)];
}

// 'x' maps to kOpen, and any other letter outside a to m gives 0, which BuildMethodCatalogue
// skips.
std::int32_t LetterCode(char letter) {
    if (letter >= 'a' && letter <= 'm') return kLetters[static_cast<std::size_t>(letter - 'a')].code;
    if (letter == 'x') return step::kOpen;
    return 0;
}

std::u16string_view LetterWord(char letter) {
    if (letter >= 'a' && letter <= 'm') return kLetters[static_cast<std::size_t>(letter - 'a')].word;
    return {};
}

// A letter with an empty word, such as m, adds its code but nothing to the name. Each word is
// followed by a blank, so method 9 ("c") is named "Compare ".
std::array<ExerciseMethod, kMethodCount> BuildMethodCatalogue(const Translator& translate) {
    std::array<ExerciseMethod, kMethodCount> catalogue;
    for (int i = 0; i < kMethodCount; ++i) {
        auto& method = catalogue[static_cast<std::size_t>(i)];
        for (char letter : kPatterns[static_cast<std::size_t>(i)]) {
            std::int32_t code = LetterCode(letter);
            if (code == 0) continue;
            method.codes.push_back(code);
            auto word = LetterWord(letter);
            if (!word.empty()) {
                method.name += Translate(translate, word);
                method.name += u' ';
            }
        }
    }
    return catalogue;
}

// A name is pushed only when it is non-empty, so kOpen and unknown codes add a code without a
// name, and names then no longer line up with codes by index. Repeats multiply codes. For example,
// with repeatReadTimes 3, one 1007 becomes three 1001 codes, each named Listen.
StepList ExpandStepCodes(std::span<const std::int32_t> codes, const StepListContext& context,
                         const Translator& translate) {
    StepList list;
    auto add = [&](std::int32_t code, std::u16string_view name) {
        list.codes.push_back(code);
        if (!name.empty()) list.names.push_back(Translate(translate, name));
    };
    for (std::int32_t code : codes) {
        switch (code) {
        case step::kListen: add(code, u"Listen"); break;
        // Only the name changes for a student in class. The code stays kRecord.
        case step::kRecord: add(code, context.studentInClass ? u"Listen" : u"Record"); break;
        case step::kCompare: add(code, u"Compare"); break;
        case step::kSpeak: add(code, u"Speak"); break;
        case step::kSynCompare: add(code, u"Compare"); break;
        case step::kSynFollow: add(code, u"Follow"); break;
        case step::kReListen:
            for (int i = 0; i < RepeatCount(context.repeatReadTimes); ++i) add(step::kListen, u"Listen");
            break;
        case step::kReRecord:
            for (int i = 0; i < RepeatCount(context.repeatRecordTimes); ++i) add(step::kSpeak, u"Speak");
            break;
        case step::kFollow:
            add(step::kListen, u"Listen");
            add(step::kSpeak, u"Speak");
            break;
        case step::kListenCompare:
            add(step::kListen, u"Listen");
            add(step::kCompare, u"Compare");
            break;
        case step::kSynFollowPair: add(step::kSynFollow, u"Follow"); break;
        case step::kSynComparePair: add(step::kSynCompare, u"Compare"); break;
        case step::kExplain: add(code, u"Explain"); break;
        default: add(code, u""); break;
        }
    }
    return list;
}
