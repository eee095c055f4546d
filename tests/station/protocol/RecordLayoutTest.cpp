// Byte images of the fixed-size records the class-room packets carry.
#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "station/protocol/CollectionBlock.h"
#include "station/protocol/ExamRecords.h"
#include "station/protocol/RecordFormat.h"
#include "station/protocol/RosterEntry.h"
#include "station/protocol/SoundOptionBlock.h"
#include "station/protocol/TextBlocks.h"
#include "station/protocol/TextItem.h"

using namespace classroom;
using prototest::FirstDifference;
using prototest::Golden;

namespace {

// The record's bytes equal the image, and reading them gives the record back.
template <class T>
void ExpectLayout(const T& record, const Golden& image) {
    // The serialised record is checked against the image. The reader then parses the independently
    // built image, not the serialiser's own bytes, so neither side is checked only against the
    // other.
    auto bytes = RecordBytes(record);
    // A wrong size stops here, before the byte comparison and the read-back.
    ASSERT_EQ(bytes.size(), T::kSize);
    EXPECT_EQ(bytes, image.Bytes()) << FirstDifference(bytes, image.Bytes());
    auto back = RecordFromBytes<T>(image.Bytes());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == record);
}

// A 14-byte entry: 6 key bytes, 6 chosen bytes, a correct byte and a score byte. Set bytes land at
// 0, 3, 8, 11, 12 and 13.
AnswerEntry SampleAnswer() {
    AnswerEntry e;
    e.key = {1, 0, 0, 1, 0, 0};
    e.chosen = {0, 0, 1, 0, 0, 1};
    e.correct = 1;
    e.score = 7;
    return e;
}

}  // namespace

TEST(RecordLayout, RosterEntry) {
    RosterEntry e{u"LAB-PC-04", u"Mirela", 0xA1B2C3D4};
    // Each name takes 64 UTF-16 units, that is 128 bytes. The second name therefore starts at 128,
    // and the 32-bit value sits at 256 to end the record at 260.
    ExpectLayout(e, Golden(260).Text(0, u"LAB-PC-04").Text(128, u"Mirela").U32(256, 0xA1B2C3D4));
}

TEST(RecordLayout, RecordFormat) {
    RecordFormat f;
    f.length = 1'234'567'890'123;
    f.format = {1, 2, 44100, 176400, 4, 16, 0};
    f.fileName = u"lesson 3.wav";
    // After the 8-byte length come seven format fields as u16, u16, u32, u32, u16, u16, u16, which
    // is 18 bytes. The file name then starts at 26 with 263 units: 26 + 526 = 552.
    ExpectLayout(f, Golden(552)
                        .U64(0, 1'234'567'890'123)
                        .U16(8, 1).U16(10, 2).U32(12, 44100).U32(16, 176400).U16(20, 4).U16(22, 16).U16(24, 0)
                        .Text(26, u"lesson 3.wav"));
}

TEST(RecordLayout, TextItemAndAnswerEntry) {
    TextItem item;
    item.kind = kItemQuestion;
    item.timeMs = 1234.5f;
    item.answerCount = 4;
    item.answerTime = 30;
    item.text = u"Which word is a verb?";
    item.answer = SampleAnswer();
    // 104 at offset 0 is kItemQuestion. The count byte at 8 is followed by three zero bytes before
    // the u32 at 12. The 3000-unit text fills 16 to 6015, the answer entry takes 6016 to 6029, and
    // the last two bytes are pinned to zero.
    ExpectLayout(item, Golden(6032)
                           .U32(0, 104).F32(4, 1234.5f).U8(8, 4).U32(12, 30)
                           .Text(16, u"Which word is a verb?")
                           .U8(6016, 1).U8(6019, 1).U8(6024, 1).U8(6027, 1).U8(6028, 1).U8(6029, 7));
    ExpectLayout(SampleAnswer(), Golden(14).U8(0, 1).U8(3, 1).U8(8, 1).U8(11, 1).U8(12, 1).U8(13, 7));
}

TEST(RecordLayout, ExamState) {
    ExamState s{1, 1, 0, 1, 120, 95, 3, 9, 4, 12};
    // The third flag byte, at offset 2, is left zero between the set flags at 1 and 3.
    ExpectLayout(s, Golden(28).U8(0, 1).U8(1, 1).U8(3, 1)
                        .U32(4, 120).U32(8, 95).U32(12, 3).U32(16, 9).U32(20, 4).U32(24, 12));
}

TEST(RecordLayout, ExamAnswer) {
    ExamAnswer sheet;
    sheet.studentName = u"Oskar";
    sheet.questionCount = 2;
    sheet.score = -1;
    sheet.answers[0] = SampleAnswer();
    sheet.answers[511].chosen[5] = 1;
    // The name takes 0 to 127, the count sits at 128 and the score at 132, where -1 appears as
    // 0xFFFFFFFF. 512 entries of 14 bytes start at 136, which gives 136 + 7168 = 7304. The byte
    // set in entry 511 lands at 7301, which proves the array's full length.
    ExpectLayout(sheet, Golden(7304)
                            .Text(0, u"Oskar").U32(128, 2).U32(132, 0xFFFFFFFF)
                            .U8(136, 1).U8(139, 1).U8(144, 1).U8(147, 1).U8(148, 1).U8(149, 7)
                            .U8(136 + 511 * 14 + 6 + 5, 1));
}

TEST(RecordLayout, CollectionBlock) {
    CollectionBlock b{0, 13, 1, u"/home/st/StudentTrack.mp3", 987654321012ull, 0x0501A8C0};
    // The first field is 0 and stays zero in the image. The path starts at 140 with 262 units,
    // ending at 664, where the 64-bit size begins. The address follows at 672, and 676 to 679
    // remain zero.
    ExpectLayout(b, Golden(680)
                        .U32(4, 13).U32(8, 1).Text(140, u"/home/st/StudentTrack.mp3")
                        .U64(664, 987654321012ull).U32(672, 0x0501A8C0));
}

TEST(RecordLayout, TextBlocks) {
    // Each text block is a 32-bit field followed by text at offset 4. Chat and notice are 4 + 2 x
    // 3000 bytes, the path block 4 + 2 x 264, and the language block 4 + 2 x 260.
    ExpectLayout(ChatBlock{0x0A0B0C0D, u"Teacher: hello\r\n"},
                 Golden(6004).U32(0, 0x0A0B0C0D).Text(4, u"Teacher: hello\r\n"));
    ExpectLayout(NoticeBlock{0, u"Rate 1.2"}, Golden(6004).Text(4, u"Rate 1.2"));
    ExpectLayout(PathBlock{0, u"C:\\Media\\a.avi"}, Golden(532).Text(4, u"C:\\Media\\a.avi"));
    ExpectLayout(LanguageBlock{0, u"English"}, Golden(524).Text(4, u"English"));
}

TEST(RecordLayout, SoundOptionBlock) {
    SoundOptionBlock b{u"Card A", u"Mic", u"Card B", u"Line", 121, 2, 5, 80, 45};
    // Four 32-unit names of 64 bytes each come first, followed by five u32 values at 256 to 275.
    ExpectLayout(b, Golden(276)
                        .Text(0, u"Card A").Text(64, u"Mic").Text(128, u"Card B").Text(192, u"Line")
                        .U32(256, 121).U32(260, 2).U32(264, 5).U32(268, 80).U32(272, 45));
}

// Every text field is written cut to its size minus one and terminated, and
// read back bounded, even when the bytes on the wire have no terminator.
struct TextFieldCase {
    const char* name;
    std::size_t recordSize;
    std::size_t offset;
    // The field's capacity in UTF-16 units, counting the terminator.
    std::size_t chars;
    std::function<std::vector<std::uint8_t>(const WString&)> write;
    std::function<std::optional<WString>(std::span<const std::uint8_t>)> read;
};

template <class T>
TextFieldCase Field(const char* name, std::size_t offset, std::size_t chars, WString T::*member) {
    return {name, T::kSize, offset, chars,
            [member](const WString& text) {
                T record{};
                record.*member = text;
                return RecordBytes(record);
            },
            [member](std::span<const std::uint8_t> bytes) -> std::optional<WString> {
                auto r = RecordFromBytes<T>(bytes);
                if (!r) return std::nullopt;
                return (*r).*member;
            }};
}

TEST(RecordLayout, TextFieldsAreCutAndTerminated) {
    const std::vector<TextFieldCase> cases = {
        Field<RosterEntry>("roster computer name", 0, 64, &RosterEntry::computerName),
        Field<RosterEntry>("roster display name", 128, 64, &RosterEntry::displayName),
        Field<RecordFormat>("format file name", 26, 263, &RecordFormat::fileName),
        Field<TextItem>("item text", 16, 3000, &TextItem::text),
        Field<ExamAnswer>("answer sheet name", 0, 64, &ExamAnswer::studentName),
        Field<CollectionBlock>("collection path", 140, 262, &CollectionBlock::path),
        Field<ChatBlock>("chat line", 4, 3000, &ChatBlock::line),
        Field<NoticeBlock>("notice text", 4, 3000, &NoticeBlock::text),
        Field<PathBlock>("path", 4, 264, &PathBlock::path),
        Field<LanguageBlock>("language name", 4, 260, &LanguageBlock::name),
        Field<SoundOptionBlock>("first mixer", 0, 32, &SoundOptionBlock::firstMixer),
        Field<SoundOptionBlock>("second line", 192, 32, &SoundOptionBlock::secondLine),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Too long: cut to chars - 1, the last character of the field is 0.
        WString longText(c.chars + 10, u'x');
        auto bytes = c.write(longText);
        ASSERT_EQ(bytes.size(), c.recordSize);
        EXPECT_EQ(bytes[c.offset + 2 * (c.chars - 2)], 'x');
        EXPECT_EQ(bytes[c.offset + 2 * (c.chars - 1)], 0);
        EXPECT_EQ(bytes[c.offset + 2 * (c.chars - 1) + 1], 0);
        EXPECT_EQ(c.read(bytes), WString(c.chars - 1, u'x'));
        // On the wire without a terminator: read bounded by the field.
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(c.offset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(c.offset + 2 * c.chars), std::uint8_t{0x41});
        auto text = c.read(bytes);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->size(), c.chars - 1);
        // The field's end is not read as part of the following field.
        EXPECT_EQ(c.read(c.write(u"short")), WString(u"short"));
    }
}

TEST(RecordLayout, ShortBytesGiveNoRecord) {
    // The filler bytes are not zero, so the refusal comes from the length alone, one byte below
    // kSize.
    std::vector<std::uint8_t> bytes(RosterEntry::kSize - 1, 0x20);
    EXPECT_FALSE(RecordFromBytes<RosterEntry>(bytes).has_value());
    bytes.assign(ExamAnswer::kSize - 1, 1);
    EXPECT_FALSE(RecordFromBytes<ExamAnswer>(bytes).has_value());
}
