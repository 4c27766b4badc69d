// The web release makes its tracks in the page (a Worker synthesises them from their SID tunes and streams them to
// the page's player): the page names their streams here once it knows their lengths, and the loading steps find
// them where the desktop finds its FLAC bytes.
#include "contract/Contract.hpp"
#include "media/Assets.hpp"

void vimbra_tracks(double jingleFrames, double soundtrackFrames)
{
    media::Pack& pack = media::assets();
    pack.jingle = {0, jingleFrames >= 1 ? static_cast<std::uint64_t>(jingleFrames) : 0};
    pack.soundtrack = {1, soundtrackFrames >= 1 ? static_cast<std::uint64_t>(soundtrackFrames) : 0};
}
