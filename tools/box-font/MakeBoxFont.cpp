// Writes the glyphs of the message box's own window (platform/messagebox/BoxFont.inc): the
// printable characters of Latin-1 rendered from a font file at one pixel size, as coverage bytes.
//
//   make_box_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf > platform/messagebox/BoxFont.inc
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPixelSize = 13;

struct TGlyph
{
    unsigned code;
    int left, top, width, rows, advance;
    size_t offset;
};

bool Printable(unsigned code) { return (code >= 32 && code < 127) || (code >= 160 && code < 256); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_box_font FONT-FILE\n");
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0) {
        std::fprintf(stderr, "make_box_font: cannot load %s\n", argv[1]);
        return 1;
    }
    std::vector<TGlyph> glyphs;
    std::vector<unsigned char> coverage;
    for (unsigned code = 0; code < 256; ++code) {
        if (!Printable(code))
            continue;
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
            std::fprintf(stderr, "make_box_font: no glyph for %u\n", code);
            return 1;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        TGlyph glyph{code,
                     slot->bitmap_left,
                     slot->bitmap_top,
                     static_cast<int>(bitmap.width),
                     static_cast<int>(bitmap.rows),
                     static_cast<int>((slot->advance.x + 32) >> 6),
                     coverage.size()};
        for (unsigned y = 0; y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x)
                coverage.push_back(bitmap.buffer[y * bitmap.pitch + x]);
        glyphs.push_back(glyph);
    }
    const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int height = static_cast<int>((face->size->metrics.height + 63) >> 6);
    std::string name = argv[1];
    name = name.substr(name.find_last_of('/') + 1);
    std::printf("// Made by tools/box-font/MakeBoxFont.cpp from %s at %d pixels; do not edit.\n", name.c_str(),
                kPixelSize);
    std::printf("constexpr int kBoxFontAscent = %d;\nconstexpr int kBoxFontLineHeight = %d;\n", ascent, height);
    std::printf("constexpr TBoxGlyph kBoxGlyphs[] = {\n");
    for (const TGlyph& g : glyphs)
        std::printf("    {%u, %d, %d, %d, %d, %d, %zu},\n", g.code, g.left, g.top, g.width, g.rows, g.advance,
                    g.offset);
    std::printf("};\nconstexpr unsigned char kBoxCoverage[] = {");
    for (size_t i = 0; i < coverage.size(); ++i)
        std::printf("%s%u,", i % 24 == 0 ? "\n    " : "", coverage[i]);
    std::printf("\n};\n");
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
