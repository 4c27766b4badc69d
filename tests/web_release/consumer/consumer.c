/* Reads a font with FreeType. */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>

/* Opens the font named by its one argument, prints its family name and glyph count, and exits with
   2 for wrong usage or 1 when FreeType fails. */
int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: consumer FONT\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        fprintf(stderr, "freetype cannot open %s\n", argv[1]);
        return 1;
    }
    printf("font %s %ld\n", face->family_name, face->num_glyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
