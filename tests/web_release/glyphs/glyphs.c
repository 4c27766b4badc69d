/* Every glyph of a font at the given pixel sizes, regular and bold, loaded and rendered as the web build's
 * gfx::Font does (SFML's way): one line per size and weight with the size's metrics and a digest of every
 * glyph's metrics and pixels, then the kerning of every pair of the font's characters. */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* Prints digests of what FreeType makes of a font, so that two builds can be compared line by
   line. The digest is shared state: main resets it before each pass, mix folds bytes into it, and
   main prints it when the pass ends. renderGlyph works at the size main has just set on the face,
   and a glyph that fails ends the program. */
static uint64_t digest = 14695981039346656037ull; /* FNV-1a */

static void mix(const void *data, size_t size)
{
    const unsigned char *bytes = data;
    for (size_t i = 0; i < size; ++i)
        digest = (digest ^ bytes[i]) * 1099511628211ull;
}

/* Widening to 64 bits feeds eight bytes whether long has four or eight, so the digest does not
   depend on its width. */
static void mixLong(long value) { mix(&(int64_t){value}, sizeof(int64_t)); }

/* 0 on success: the glyph's advance, its bitmap's place, size and pixels go into the digest. */
static int renderGlyph(FT_Library library, FT_Face face, FT_UInt index, int bold)
{
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT))
        return 1;
    FT_Glyph glyph;
    if (FT_Get_Glyph(face->glyph, &glyph))
        return 1;
    const FT_Pos weight = 1 << 6;
    /* Noted before FT_Glyph_To_Bitmap replaces the glyph, because outlines are emboldened before
       rendering and bitmaps after it. */
    const int outline = glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    if (outline && bold)
        FT_Outline_Embolden(&((FT_OutlineGlyph)glyph)->outline, weight);
    /* The final 1 frees the source glyph on success, leaving one glyph to release at the end. */
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, NULL, 1))
        return 1;
    FT_BitmapGlyph bitmapGlyph = (FT_BitmapGlyph)glyph;
    FT_Bitmap *bitmap = &bitmapGlyph->bitmap;
    if (!outline && bold)
        FT_Bitmap_Embolden(library, bitmap, weight, weight);
    /* The advance comes from the face's slot, which emboldening the copy in glyph leaves alone. */
    mixLong(face->glyph->metrics.horiAdvance);
    mixLong(bitmapGlyph->left);
    mixLong(bitmapGlyph->top);
    mixLong(bitmap->width);
    mixLong(bitmap->rows);
    mixLong(bitmap->pixel_mode);
    for (unsigned int row = 0; row < bitmap->rows; ++row)
        mix(bitmap->buffer + (long)row * bitmap->pitch, bitmap->width);
    FT_Done_Glyph(glyph);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: glyphs FONT SIZE...\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE)) {
        fprintf(stderr, "freetype cannot open %s\n", argv[1]);
        return 1;
    }
    printf("font %s %ld glyphs, kerning %d\n", face->family_name, face->num_glyphs, FT_HAS_KERNING(face) ? 1 : 0);
    for (int i = 2; i < argc; ++i) {
        const int size = atoi(argv[i]);
        if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)size)) {
            fprintf(stderr, "freetype cannot set size %d\n", size);
            return 1;
        }
        for (int bold = 0; bold < 2; ++bold) {
            digest = 14695981039346656037ull;
            for (FT_UInt index = 0; index < (FT_UInt)face->num_glyphs; ++index) {
                if (renderGlyph(library, face, index, bold)) {
                    fprintf(stderr, "freetype cannot render glyph %u at %d\n", index, size);
                    return 1;
                }
            }
            /* The height is in 64ths of a pixel, so 18 pixels print as 1152; the underline values
               are in font units. */
            printf("size %d%s: height %ld, underline %d %d, glyphs %016llx\n", size, bold ? " bold" : "",
                   face->size->metrics.height, face->underline_position, face->underline_thickness,
                   (unsigned long long)digest);
        }
        digest = 14695981039346656037ull;
        FT_UInt first, second;
        /* FreeType sets the glyph index to 0 when the characters run out, which ends both loops.
           Pairs are ordered, so n characters give n * n values. */
        for (FT_ULong a = FT_Get_First_Char(face, &first); first; a = FT_Get_Next_Char(face, a, &first)) {
            for (FT_ULong b = FT_Get_First_Char(face, &second); second; b = FT_Get_Next_Char(face, b, &second)) {
                FT_Vector kerning = {0, 0};
                FT_Get_Kerning(face, first, second, FT_KERNING_DEFAULT, &kerning);
                mixLong(kerning.x);
            }
        }
        printf("size %d: kerning %016llx\n", size, (unsigned long long)digest);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
