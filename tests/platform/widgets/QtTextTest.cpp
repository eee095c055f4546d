/*
 * Checks that ToQString and FromQString carry UTF-16 code units one for one, even for embedded
 * NULs and unpaired surrogates.
 */
#include <gtest/gtest.h>

#include "platform/widgets/QtText.h"

TEST(QtText, CodeUnitsCrossUnchanged) {
    const WString cases[] = {
        u"",
        u"Lexaria - Teacher",
        u"\u00c4rger \u4e2d\u6587",
        u"\U0001F600 outside the basic plane",
        WString(u"a\0b", 3),  // embedded NUL
        WString(1, char16_t(0xD800)),  // unpaired surrogate
    };
    for (const WString& text : cases) {
        const QString q = ToQString(text);
        EXPECT_EQ(q.size(), static_cast<qsizetype>(text.size()));
        EXPECT_EQ(FromQString(q), text);
    }
    // A UTF-16 literal must convert to the same QString as Qt's UTF-8 decoding.
    EXPECT_EQ(ToQString(u"\u00e9t\u00e9"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
}
