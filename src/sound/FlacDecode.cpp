// A whole FLAC stream decoded from memory: libFLAC's stream decoder reading from the bytes.
#include "sound/FlacDecode.hpp"

#ifndef FLAC__NO_DLL
#define FLAC__NO_DLL // libFLAC is linked statically on Windows
#endif
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace sound
{
namespace
{
// More than a header can promise honestly: reserve no further than this up front (256 MB of samples).
constexpr std::uint64_t maxReserve = std::uint64_t{1} << 27;

// The state that libFLAC's callbacks share through their client pointer: the read position in the
// input, what the header promised and the samples gathered so far. It borrows the bytes, so they
// must outlive the decoding.
struct Decoding
{
    Decoding(const void* data, std::size_t length) : bytes(static_cast<const unsigned char*>(data)), size(length) {}

    const unsigned char* bytes;
    std::size_t size;
    std::size_t position = 0;

    bool haveInfo = false;
    bool failed = false;
    std::uint64_t totalFrames = 0;
    DecodedFlac track;
};

Decoding& of(void* client)
{
    return *static_cast<Decoding*>(client);
}

FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                        void* client)
{
    Decoding& in = of(client);
    // The position never passes size, since reads stop at the end and seekTo refuses anything
    // beyond it, so this unsigned subtraction cannot wrap.
    const std::size_t count = std::min(*bytes, in.size - in.position);
    *bytes = count;
    if (count == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    std::memcpy(buffer, in.bytes + in.position, count);
    in.position += count;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus seekTo(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
{
    Decoding& in = of(client);
    // An offset equal to size is accepted: it stands at the end, where the next read reports end
    // of stream.
    if (offset > in.size)
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    in.position = static_cast<std::size_t>(offset);
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
{
    *offset = of(client).position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus length(const FLAC__StreamDecoder*, FLAC__uint64* size, void* client)
{
    *size = of(client).size;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool atEnd(const FLAC__StreamDecoder*, void* client)
{
    return of(client).position >= of(client).size;
}

void readInfo(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    Decoding& in = of(client);
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    in.haveInfo = true;
    in.totalFrames = info.total_samples;
    in.track.sampleRate = info.sample_rate;
    in.track.channelCount = info.channels;
    // FLAC writes a total of zero when the length is unknown. Such a stream is refused, because
    // writeFrame and decodeAll both measure the result against this total. The reservation below
    // is only a head start: the vector can still grow past the cap.
    if (info.bits_per_sample != 16 || info.total_samples == 0)
        in.failed = true;
    else
        in.track.samples.reserve(static_cast<std::size_t>(std::min(info.total_samples * info.channels, maxReserve)));
}

FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const channels[], void* client)
{
    Decoding& in = of(client);
    const FLAC__FrameHeader& header = frame->header;
    // Samples of all channels lie in one vector, so 8192 stored stereo samples are 4096 frames.
    // The floor of one avoids a division by zero when a frame arrives before the header has set
    // the channel count.
    const std::uint64_t decoded = in.track.samples.size() / std::max(in.track.channelCount, 1u);
    // A frame before the header, of another shape than the header said, or past the promised length: broken.
    if (!in.haveInfo || in.failed || header.channels != in.track.channelCount || header.bits_per_sample != 16 ||
        decoded + header.blocksize > in.totalFrames)
    {
        in.failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // libFLAC delivers one array per channel; the loops interleave them frame by frame, so stereo
    // becomes left 0, right 0, left 1, right 1. The narrowing cast keeps every value because only
    // 16-bit frames get this far.
    for (unsigned int i = 0; i < header.blocksize; ++i)
        for (unsigned int c = 0; c < header.channels; ++c)
            in.track.samples.push_back(static_cast<std::int16_t>(channels[c][i]));
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Lost sync, a bad header or a frame whose checksum fails: libFLAC would go on with a gap, we refuse the track.
void noteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
{
    // The callback cannot stop the decoder itself. The next writeFrame sees the flag and aborts,
    // and if no further frame comes, the last check in decodeAll still rejects the track.
    of(client).failed = true;
}

bool decodeAll(FLAC__StreamDecoder* decoder, Decoding& in)
{
    // The address of in becomes the client pointer each callback receives, so in must stay in
    // place until the decoder is finished.
    if (FLAC__stream_decoder_init_stream(decoder, readBytes, seekTo, tell, length, atEnd, writeFrame, readInfo,
                                         noteError, &in) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    const bool finished = FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_finish(decoder);
    // A stream cut off between frames can end without an error, so the sample count must match the
    // header exactly: 1000 stereo frames need 2000 samples.
    return finished && in.haveInfo && !in.failed && in.track.samples.size() == in.totalFrames * in.track.channelCount;
}
} // namespace

// Returns true only for a complete 16-bit track; on any failure out keeps its earlier contents,
// because decoding fills a separate track that is moved over at the end.
bool decodeFlac(const void* data, std::size_t size, DecodedFlac& out)
{
    if (data == nullptr || size == 0)
        return false;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return false;
    Decoding in(data, size);
    // The result is held until the decoder has been deleted, so success and failure release it on
    // the same path.
    const bool decoded = decodeAll(decoder, in);
    FLAC__stream_decoder_delete(decoder);
    if (decoded)
        out = std::move(in.track);
    return decoded;
}

} // namespace sound
