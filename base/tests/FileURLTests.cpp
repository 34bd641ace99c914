/*
 * Checks that DecodeFileURL undoes EncodeFileURL and turns down what it cannot read. One table
 * runs both ways, a second goes through the decoder alone, and the last test works at the length
 * limits. The decoder answers through its return value and an output string, so the tests look at
 * both.
 */
#include "base/FileURL.h"

#include <gtest/gtest.h>

#include <string>

using namespace NSFileURL;

TEST(FileURL, EscapesEverythingOutsideTheUnreservedSet)
{
    const struct
    {
        std::string fPath;
        std::string fURL;
    } cases[] = {
        {"/", "file:///"},
        {"/tmp/Loop-1_a.b~c.wav", "file:///tmp/Loop-1_a.b~c.wav"},
        {"/My Loops/100% #2?.wav", "file:///My%20Loops/100%25%20%232%3F.wav"},
        {"/caf\xC3\xA9/\xE6\x97\xA5", "file:///caf%C3%A9/%E6%97%A5"},
        {"/a+b;c=d&e:f@g", "file:///a%2Bb%3Bc%3Dd%26e%3Af%40g"},
        {"/line\nbreak\x7F", "file:///line%0Abreak%7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeFileURL(c.fPath), c.fURL);
        std::string path;
        ASSERT_TRUE(DecodeFileURL(c.fURL, path)) << c.fURL;
        EXPECT_EQ(path, c.fPath);
    }
}

TEST(FileURL, DecodesWhatItCanAndRefusesTheRest)
{
    const struct
    {
        std::string fURL;
        const char* fPath; // null: refused
    } cases[] = {
        {"file:///a%2fb%C3%a9", "/a/b\xC3\xA9"},       // either case of hex digit
        {"file:///My Loops/x.wav", "/My Loops/x.wav"}, // unescaped bytes stand as they are
        {"file:///caf\xC3\xA9", "/caf\xC3\xA9"},
        {"file:///x%", nullptr},
        {"file:///x%4", nullptr},
        {"file:///x%G0", nullptr},
        {"file:///x%00y", nullptr},
        {"file://host/x", nullptr},
        {"file://", nullptr},
        {"FILE:///x", nullptr},
        {"http:///x", nullptr},
    };
    for (const auto& c : cases) {
        // A refused URL must leave the caller's string as it was; a decoder that cleared or half
        // filled it would destroy this text.
        std::string path = "untouched";
        EXPECT_EQ(DecodeFileURL(c.fURL, path), c.fPath != nullptr) << c.fURL;
        EXPECT_EQ(path, c.fPath ? c.fPath : "untouched") << c.fURL;
    }
}

TEST(FileURL, CarriesEveryPathUpToTheSystemLimit)
{
    for (const size_t length : {size_t(4000), kMaxFilePathBytes}) {
        std::string path;
        // Puts a slash at offsets 0, 7, 14 and so on, and the byte E9 elsewhere. That byte takes
        // three in the URL, so seven path bytes become nineteen.
        while (path.size() < length)
            path += path.size() % 7 == 0 ? "/" : "\xE9";
        path.resize(length);
        const std::string url = EncodeFileURL(path);
        EXPECT_LE(url.size(), kMaxFileURLBytes);
        std::string back;
        ASSERT_TRUE(DecodeFileURL(url, back));
        EXPECT_EQ(back, path);
    }
    // One byte over the limit but all plain letters, so the URL is shorter than the longest one
    // accepted above: it is the path's length that is refused.
    const std::string tooLong = "/" + std::string(kMaxFilePathBytes, 'a');
    std::string back;
    EXPECT_FALSE(DecodeFileURL(EncodeFileURL(tooLong), back));
    EXPECT_FALSE(DecodeFileURL("file://" + tooLong, back));
}
