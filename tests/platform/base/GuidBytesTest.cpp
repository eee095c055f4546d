/*
 * Tests GUID text and byte conversions and the little-endian ByteWriter/ByteReader pair, including
 * how a reader behaves once it runs past its data.
 */
#include <gtest/gtest.h>

#include "platform/base/Bytes.h"
#include "platform/base/Guid.h"

TEST(Guid, ParsePrintAndBytes) {
    auto g = GuidFromString("{3C78B8E2-6C4D-11D1-ADE2-0000F8754B99}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Data1, 0x3C78B8E2u);
    EXPECT_EQ(GuidToString(*g), "{3C78B8E2-6C4D-11D1-ADE2-0000F8754B99}");
    // Parsing also accepts UTF-16 text, lower-case hex and missing braces, and gives the same
    // GUID.
    EXPECT_EQ(GuidFromString(u"3c78b8e2-6c4d-11d1-ade2-0000f8754b99"), g);
    // The bad cases are empty text, one hex digit short, a wrong separator, and non-hex digits.
    for (const char* bad : {"", "{3C78B8E2-6C4D-11D1-ADE2-0000F8754B9}", "3C78B8E2x6C4D-11D1-ADE2-0000F8754B99",
                            "{3C78B8E2-6C4D-11D1-ADE2-0000F8754BZZ}"})
        EXPECT_FALSE(GuidFromString(bad)) << bad;
    auto bytes = GuidToBytes(*g);
    EXPECT_EQ(bytes[0], 0xE2);  // Data1 little-endian
    EXPECT_EQ(bytes[8], 0xAD);  // Data4 as is
    EXPECT_EQ(GuidFromBytes(bytes), *g);
    // GUID_NULL sorts before a non-null GUID.
    EXPECT_TRUE(GUID_NULL < *g);
}

TEST(Bytes, WriterReaderLayoutsAndShortInput) {
    ByteWriter w;
    w.U8(1).U16(0x0203).U32(0x04050607).I64(-2).F32(1.5f).U16Field(u"ab", 3).AnsiField("xyz", 3);
    // Traced: U16 0x0203 gives 3,2; I64 -2 gives 0xFE and seven 0xFF; 1.5f gives 0,0,0xC0,0x3F.
    // U16Field pads "ab" to 3 chars with a zero, and AnsiField cuts "xyz" to "xy" so its
    // terminator fits in 3 bytes.
    const std::vector<std::uint8_t> expected = {1, 3, 2, 7, 6, 5, 4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0, 0, 0xC0, 0x3F, 'a', 0, 'b', 0, 0, 0, 'x', 'y', 0};
    EXPECT_EQ(w.Data(), expected);

    ByteReader r(w.Data());
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U16(), 0x0203);
    EXPECT_EQ(r.U32(), 0x04050607u);
    EXPECT_EQ(r.I64(), -2);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.U16Field(3), u"ab");
    EXPECT_EQ(r.AnsiField(3), "xy");
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.U32(), 0u);  // past the end: zero and not ok
    EXPECT_FALSE(r.Ok());
    // Once the reader has failed, it returns nothing more, even for a single byte.
    EXPECT_TRUE(r.Bytes(1).empty());
}
