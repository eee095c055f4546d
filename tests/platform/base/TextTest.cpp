/*
 * Tests UTF-8/UTF-16 conversion, bounded UTF-16 fields read from and written to raw little-endian
 * bytes, case-insensitive comparison and printf-style formatting into UTF-16.
 */
#include <gtest/gtest.h>

#include "platform/base/Text.h"

TEST(Text, Utf8RoundTripAndInvalidInput) {
    const WString samples[] = {u"", u"plain", u"Grüße", u"课堂", u"\U0001F600 emoji"};
    // The samples include a character outside the BMP, which needs a surrogate pair in UTF-16.
    for (const auto& s : samples) EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
    // Lone surrogates and broken sequences become U+FFFD, never a crash.
    EXPECT_EQ(ToUtf8(WString(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(FromUtf8("a\xC3"), u"a\uFFFD");
    // Each of the three bytes of the overlong form becomes its own U+FFFD.
    EXPECT_EQ(FromUtf8("\xE0\x80\x80"), u"\uFFFD\uFFFD\uFFFD");  // overlong
}

TEST(Text, BoundedFieldsFromUntrustedBytes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::size_t maxChars;
        WString expected;
    } cases[] = {
        {{'a', 0, 'b', 0, 0, 0, 'c', 0}, 4, u"ab"},  // stops at NUL
        {{'a', 0, 'b', 0, 'c', 0}, 2, u"ab"},        // unterminated, cut at max
        {{'a', 0, 'b', 0, 'c'}, 10, u"ab"},          // odd trailing byte ignored
        {{}, 10, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadU16Field(c.bytes, c.maxChars), c.expected);

    std::vector<std::uint8_t> out(8, 0xEE);
    WriteU16Field(out, u"abcdef");  // 4 chars: 3 + terminator
    // The 0xEE filler shows that all eight bytes are overwritten.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{'a', 0, 'b', 0, 'c', 0, 0, 0}));
    char16_t arr[4];
    CopyU16(arr, u"xy");
    EXPECT_EQ(U16FromArray(arr), u"xy");
    // The slot past the terminator is zeroed as well.
    EXPECT_EQ(arr[3], 0);
}

TEST(Text, CaseFoldingAndFormat) {
    EXPECT_TRUE(EqualsNoCase(u"PlayAll", u"PLAYALL"));
    // Folding also covers non-ASCII letters such as Ä.
    EXPECT_TRUE(EqualsNoCase(u"Ärger", u"ärger"));
    EXPECT_FALSE(EqualsNoCase(u"a", u"ab"));
    EXPECT_EQ(FormatW("%s.%d", u"236.2.5", 5), u"236.2.5.5");
    // %s takes a UTF-16 argument, and 2.25 formatted with %5.1f gives "  2.2".
    EXPECT_EQ(FormatW("(%02d)%s|%5.1f|%x%%", 3, u"Mic", 2.25, 255), u"(03)Mic|  2.2|ff%");
    EXPECT_EQ(FormatW("%-4s|%.2s", u"ab", u"xyz"), u"ab  |xy");
}
