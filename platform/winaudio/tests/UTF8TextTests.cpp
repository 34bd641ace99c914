// Names from the system and the driver list: UTF-8 to UTF-16 with '?' for what is malformed.
#include "platform/winaudio/UTF8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UTF8Name, DecodesWellFormedTextAndMarksEachMalformedSequence)
{
    const struct
    {
        std::string fBytes;
        std::u16string fText;
    } cases[] = {
        {"Speakers", u"Speakers"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", u"Caf\u00E9 \u20AC"},
        {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
        {"a\xF8z", u"a?z"}, // no lead byte above 0xF7
        {"a\xFF\xBFz", u"a??z"},
        {"\xED\xA0\x80", u"?"},     // an encoded surrogate
        {"\xF4\x90\x80\x80", u"?"}, // above U+10FFFF
        {"a\xE2\x82", u"a?"},       // cut off at the end
        {"\xC3(", u"?("},           // the byte that breaks a sequence is kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSWinAudio::DecodeUTF8Name(c.fBytes), c.fText) << c.fBytes;
    }
}

} // namespace
