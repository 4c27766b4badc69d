/* Reads a font with FreeType and decodes a whole FLAC file with libFLAC, the decoder checking the stream's MD5. */
#include <FLAC/stream_decoder.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>

/* Opens the font first and the FLAC file second, and either failure ends the run with exit code 1.
   libFLAC calls the three callbacks while main drives the decoder; onWrite adds to this counter,
   which main prints once finish() has succeeded. */
static FLAC__uint64 decodedFrames;

static FLAC__StreamDecoderWriteStatus onWrite(const FLAC__StreamDecoder *decoder, const FLAC__Frame *frame,
                                              const FLAC__int32 *const buffer[], void *data)
{
    (void)decoder;
    (void)buffer;
    (void)data;
    /* A block size counts samples per channel, so a stereo block of 4096 adds 4096, the same unit
       as the total_samples that onMetadata prints. */
    decodedFrames += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

static void onMetadata(const FLAC__StreamDecoder *decoder, const FLAC__StreamMetadata *metadata, void *data)
{
    (void)decoder;
    (void)data;
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        printf("flac %u %u %llu\n", metadata->data.stream_info.sample_rate, metadata->data.stream_info.channels,
               (unsigned long long)metadata->data.stream_info.total_samples);
}

static void onError(const FLAC__StreamDecoder *decoder, FLAC__StreamDecoderErrorStatus status, void *data)
{
    (void)decoder;
    (void)data;
    fprintf(stderr, "flac error %s\n", FLAC__StreamDecoderErrorStatusString[status]);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: consumer FONT FLAC\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    /* Both calls return 0 on success, and || keeps FT_New_Face from running on a library that
       failed to initialise. */
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        fprintf(stderr, "freetype cannot open %s\n", argv[1]);
        return 1;
    }
    /* The name belongs to the face, so it is printed before the face is released. */
    printf("font %s %ld\n", face->family_name, face->num_glyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    FLAC__StreamDecoder *decoder = FLAC__stream_decoder_new();
    /* Checking is off by default and can only be set before the decoder is initialised. */
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    if (FLAC__stream_decoder_init_file(decoder, argv[2], onWrite, onMetadata, onError, NULL) !=
            FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_stream(decoder)) {
        fprintf(stderr, "flac cannot decode %s\n", argv[2]);
        return 1;
    }
    /* finish() is where the decoder compares the decoded samples' MD5 with the stream's. */
    if (!FLAC__stream_decoder_finish(decoder)) {
        fprintf(stderr, "flac: the decoded samples' MD5 differs from the stream's\n");
        return 1;
    }
    FLAC__stream_decoder_delete(decoder);
    printf("decoded %llu\n", (unsigned long long)decodedFrames);
    return 0;
}
