// The bytes the loading steps read: the embedded pack unless a caller swapped in others.
#include "media/Assets.hpp"

namespace media
{
Pack& assets()
{
    static Pack pack = embedded();
    return pack;
}
} // namespace media
