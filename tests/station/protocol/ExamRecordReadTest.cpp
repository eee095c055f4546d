// Counts, choices and texts of lesson items and answer sheets read from
// untrusted bytes (packet bodies and a project's item arrays).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "station/protocol/ExamPackets.h"
#include "station/protocol/ExamRecords.h"
#include "station/protocol/ItemPackets.h"
#include "station/protocol/TextItem.h"

using namespace classroom;

namespace {

// Serializes a sheet, then writes count in ByteWriter's encoding over 4 bytes at offset 128, where
// questionCount is read back. The name stays untouched.
std::vector<std::uint8_t> SheetBytes(std::int32_t count) {
    ExamAnswer sheet;
    sheet.studentName = u"Ilse";
    auto bytes = RecordBytes(sheet);
    ByteWriter w;
    w.I32(count);
    std::copy(w.Data().begin(), w.Data().end(), bytes.begin() + 128);
    return bytes;
}

TextItem Item(float ms, char16_t tag) {
    TextItem item;
    item.kind = kItemSyncText;
    item.timeMs = ms;
    item.text = WString(1, tag);
    return item;
}

}  // namespace

TEST(ExamRecordRead, QuestionCountIsClampedToTheTable) {
    struct Case { std::int32_t stored; std::int32_t read; };
    // Both ReadExamAnswer and QuestionCount clamp the same way: negatives give 0 and anything
    // above 512 gives 512.
    for (Case c : {Case{0, 0}, Case{12, 12}, Case{512, 512}, Case{513, 512}, Case{-1, 0},
                   Case{std::numeric_limits<std::int32_t>::max(), 512}, Case{std::numeric_limits<std::int32_t>::min(), 0}}) {
        auto sheet = ReadExamAnswer(SheetBytes(c.stored));
        ASSERT_TRUE(sheet.has_value());
        EXPECT_EQ(sheet->questionCount, c.read) << c.stored;
        EXPECT_EQ(sheet->studentName, u"Ilse");
        ExamAnswer raw;
        raw.questionCount = c.stored;
        EXPECT_EQ(QuestionCount(raw), static_cast<std::size_t>(c.read)) << c.stored;
    }
}

TEST(ExamRecordRead, BranchCountAndTextAreBoundedWhereRead) {
    auto bytes = RecordBytes(TextItem{});
    bytes[8] = 200;                                        // branch count
    // Every even byte from 16 up to 6016, the 3000 UTF-16 units of the text field, is made
    // non-zero. The reader then keeps 2999 characters and leaves room for a terminator.
    for (std::size_t i = 16; i < 6016; i += 2) bytes[i] = 'x';  // no terminator in the field
    auto item = ReadTextItem(bytes);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->answerCount, 6);
    EXPECT_EQ(item->text.size(), 2999u);
    // Written back, the record is terminated again and keeps its size.
    auto again = RecordBytes(*item);
    ASSERT_EQ(again.size(), TextItem::kSize);
    // Offset 16 + 2 * 2999 = 6014 is the field's last unit, where the terminator goes back in.
    EXPECT_EQ(again[16 + 2 * 2999], 0);
    EXPECT_EQ(again[8], 6);
    // Short bodies give nothing.
    EXPECT_FALSE(ReadTextItem(std::span(bytes).first(6031)).has_value());
    const auto sheetBytes = SheetBytes(1);
    EXPECT_FALSE(ReadExamAnswer(std::span(sheetBytes).first(7303)).has_value());
}

TEST(ExamRecordRead, ItemArrayKeepsWholeFiniteRecordsInTimeOrder) {
    std::vector<TextItem> stored = {Item(3000, u'c'), Item(1000, u'a'),
                                    Item(std::numeric_limits<float>::quiet_NaN(), u'n'), Item(2000, u'b'),
                                    Item(1000, u'A'), Item(std::numeric_limits<float>::infinity(), u'i')};
    // Writing concatenates records of kSize bytes each, with nothing between them.
    auto bytes = WriteTextItems(stored);
    ASSERT_EQ(bytes.size(), stored.size() * TextItem::kSize);
    bytes.push_back(0x66);  // a partial record at the end
    // NaN and infinite times are dropped, and the rest are sorted by time. The extra byte after
    // the last record is ignored.
    auto items = ReadTextItems(bytes);
    WString order;
    for (const TextItem& item : items) order += item.text;
    EXPECT_EQ(order, u"aAbc");  // equal times keep their stored order
    // The second argument caps how many records are returned.
    EXPECT_EQ(ReadTextItems(bytes, 2).size(), 2u);
    EXPECT_TRUE(ReadTextItems(std::span(bytes).first(TextItem::kSize - 1)).empty());
}
