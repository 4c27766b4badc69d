/* The synthesiser's C face, for the page's Worker: one engine per track, making its mastered 16-bit stereo at
   44100 Hz a piece at a time, exactly the committed FLAC's samples. Failures are returned, never aborted. */
#ifndef VIMBRA_SYNTH_H
#define VIMBRA_SYNTH_H

#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

typedef struct vimbra_synth vimbra_synth;

/* An engine for the tune (a .sid file's bytes) with its mastering data (its .mastering file's text). NULL only
   when out of memory; otherwise ask vimbra_synth_error whether it is usable. */
vimbra_synth* vimbra_synth_create(const unsigned char* sid, size_t sid_size, const char* mastering,
                                  size_t mastering_size);
/* Why the engine cannot go on, or NULL while it can. */
const char* vimbra_synth_error(const vimbra_synth* synth);
/* The track's length in frames, 0 for a failed engine. */
long vimbra_synth_frames(const vimbra_synth* synth);
/* Writes the next frames (2 * frames shorts, left then right) into out: how many, fewer only at the track's
   end, 0 after it, -1 on failure. Any count works: the emulation itself always runs 1024 frames at a time
   (libsidplayfp overruns its buffer when asked for 200 or fewer), so 1024 or more a call costs least. */
long vimbra_synth_render(vimbra_synth* synth, short* out, long frames);
void vimbra_synth_destroy(vimbra_synth* synth);

#ifdef __cplusplus
}
#endif

#endif
