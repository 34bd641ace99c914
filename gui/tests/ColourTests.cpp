/*
 * Checks colour arithmetic, system colours and palettes against fixed expected values. Palettes
 * run from ten entries up to a full 256, where the static colours take both ends and 236
 * application colours lie between them. Colour lists go from raw bytes to a full palette and back.
 * The screen depth is shared state, which one test changes and puts back.
 */
#include "gui/graphics/Colours.h"

#include "framework/COwnedMemoryMedia.h"

#include <gtest/gtest.h>

using namespace NSTrasko;

TEST(Colours, Arithmetic)
{
    struct Case
    {
        TRGBTriple a, b;
        uint16_t t;
        TRGBTriple mixed;
    };
    // The weight counts in 256ths and the change is cut toward zero: 255 * 127 / 256 = 126.5 gives
    // 126. Equal colours leave no change to scale, so 300 does nothing to them.
    const Case cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 127, {126, 126, 126}},
        {{255, 255, 255}, {0, 0, 0}, 127, {129, 129, 129}}, // toward zero: 255 - 126.5
        {{10, 20, 30}, {10, 20, 30}, 300, {10, 20, 30}},
        {{0, 0, 0}, {255, 0, 0}, 512, {254, 0, 0}}, // 510 kept in eight bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(MixColours(c.a, c.b, c.t), c.mixed) << c.t;
    EXPECT_EQ(MixColoursHalf({0, 0, 0}, {255, 255, 255}), (TRGBTriple{126, 126, 126}));
    // Channels stop at the ends of the byte instead of wrapping: 250 + 31 is held at 255. The next
    // two calls shift by 63, taking 10 down to 0 or up to 73.
    EXPECT_EQ(AddToColour({250, 10, 128}, 31), (TRGBTriple{255, 41, 159}));
    EXPECT_EQ(DarkenColourMore({250, 10, 128}), (TRGBTriple{187, 0, 65}));
    EXPECT_EQ(LightenColourMore({250, 10, 128}), (TRGBTriple{255, 73, 191}));

    EXPECT_EQ(CFloatColor(TRGBTriple{255, 128, 0}).ToRGBTriple(), (TRGBTriple{255, 128, 0}));
    // Channels are clamped and fractions dropped: 0.5 * 255 = 127.5 gives 127. The factor on the
    // next line scales first, so 0.25 * 255 = 63.75 gives 63.
    EXPECT_EQ(CFloatColor(2.0f, -1.0f, 0.5f).ToRGBTriple(), (TRGBTriple{255, 0, 127}));
    EXPECT_EQ(CFloatColor(CFloatColor(0.5f, 0.5f, 0.5f), 0.5f).ToRGBTriple(), (TRGBTriple{63, 63, 63}));
}

TEST(Colours, SystemColours)
{
    // Red sits in the low byte, and the result is opaque although the top byte is 0.
    EXPECT_EQ(CColor::FromColorRef(0x00332211), CColor(0x11, 0x22, 0x33, 255));
    EXPECT_EQ(CColor::ButtonHighlight(), CColor(255, 255, 255, 255));
    EXPECT_EQ(CColor::SelectionBackground(true), CColor::Highlight());
    EXPECT_EQ(CColor::SelectionBackground(false), CColor::ButtonFace());
    EXPECT_EQ(CColor::SelectionText(false), CColor::WindowText());
    EXPECT_EQ(CColor::Window(true), CColor::Window(false));
    EXPECT_EQ(CColor::Red(), CColor(255, 0, 0, 255));
}

TEST(Colours, Palettes)
{
    const CPalette statics(nullptr, 0);
    EXPECT_EQ(statics.GetEntryCount(), 10u);
    EXPECT_EQ(statics.GetEntry(1), (TRGBTriple{128, 0, 0}));
    EXPECT_EQ(statics.GetEntry(9), (TRGBTriple{166, 202, 240}));

    std::array<TRGBTriple, 256> colours{};
    for (size_t i = 0; i < 256; ++i)
        colours[i] = {uint8_t(i), uint8_t(255 - i), 7};
    const CPalette a(colours), b(colours);
    EXPECT_TRUE(a.IsEqual(b));
    colours[100].blue = 8;
    const CPalette c(colours);
    EXPECT_FALSE(a.IsEqual(c));
    EXPECT_FALSE(a.IsEqual(statics));
    EXPECT_EQ(GetPaletteColours(a)[200], (TRGBTriple{200, 55, 7}));
    // Entries beyond a short palette read as black.
    EXPECT_EQ(GetPaletteColours(statics)[200], (TRGBTriple{0, 0, 0}));

    std::array<TRGBTriple, kApplicationColourCount> application{};
    application.fill({1, 2, 3});
    std::array<TRGBTriple, 256> full{};
    CPalette(application).GetEntries(full);
    EXPECT_EQ(full[0], kStaticColours[0]);
    EXPECT_EQ(full[10], (TRGBTriple{1, 2, 3}));
    EXPECT_EQ(full[245], (TRGBTriple{1, 2, 3}));
    EXPECT_EQ(full[255], (TRGBTriple{255, 255, 255}));
}

TEST(Colours, SystemPaletteOnlyOnEightBitScreens)
{
    gdi::HDC screen = gdi::GetDC(nullptr);
    EXPECT_EQ(CPalette::FromSystem(screen)->GetEntryCount(), 10u); // 32-bit screen: the static ten
    gdi::SetScreenDepth(8);
    const std::unique_ptr<CPalette> system = CPalette::FromSystem(screen);
    EXPECT_EQ(system->GetEntryCount(), 256u);
    EXPECT_EQ(system->GetEntry(255), (TRGBTriple{255, 255, 255}));
    EXPECT_EQ(GetSystemColours(screen)[246], kStaticColours[10]);
    // Back to 32 bits before the last check: the palette then has ten entries, so index 255 reads
    // as black.
    gdi::SetScreenDepth(32);
    EXPECT_EQ(GetSystemColours(screen)[255], (TRGBTriple{0, 0, 0}));
    gdi::ReleaseDC(nullptr, screen);
}

TEST(Colours, Tables)
{
    const std::vector<TRGBTriple> statics = MakeStaticPalette();
    ASSERT_EQ(statics.size(), 256u);
    EXPECT_EQ(statics[9], kStaticColours[9]);
    EXPECT_EQ(statics[100], (TRGBTriple{0, 0, 0}));
    EXPECT_EQ(statics[246], kStaticColours[10]);

    std::vector<uint8_t> bytes(kApplicationColourCount * 3);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    COwnedMemoryMedia media(int64_t(bytes.size()), bytes.data());
    const std::vector<TRGBTriple> application = ReadApplicationColours(media);
    EXPECT_EQ(media.GetPosition(), 708);
    EXPECT_EQ(application[1], (TRGBTriple{3, 4, 5}));
    const std::vector<TRGBTriple> full = MakeFullPalette(application);
    EXPECT_EQ(full[11], application[1]);
    EXPECT_EQ(GetApplicationColours(full), application);
    // Ten bytes would hold three whole colours, but too little data throws instead of giving a
    // shorter list.
    COwnedMemoryMedia shortMedia(int64_t(10), bytes.data());
    EXPECT_THROW(ReadApplicationColours(shortMedia), std::exception);
}
