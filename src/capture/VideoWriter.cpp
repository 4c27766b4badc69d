// FFmpeg does all the media work here: conversion, resampling, encoding and muxing.
#include "capture/VideoWriter.hpp"

// FFmpeg's headers are plain C and do not declare this themselves; without it the linker would
// look for C++ names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>

namespace
{
// Fast enough for the 2x goal, and dark, sharp-edged pictures keep their edges at this quality.
constexpr const char* videoPreset = "veryfast";
constexpr const char* videoQuality = "20"; // constant rate factor
constexpr const char* videoTune = "animation";
constexpr std::int64_t aacBitRate = 192000;

std::string averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Returns false so that callers can end with "return pointer || outOfMemory(error)".
bool outOfMemory(std::string& error)
{
    error = "out of memory";
    return false;
}

// Opens an encoder set up by the caller and gives it a stream of the output; null, with the error, if it will not.
AVStream* openStream(AVFormatContext* format, AVCodecContext* codec, const AVCodec* encoder, const char* failure,
                     std::string& error)
{
    // The encoder opens before its parameters are copied to the stream, because opening it fills
    // in some of them, such as the codec's header data.
    const int result = avcodec_open2(codec, encoder, nullptr);
    if (result < 0)
    {
        error = failure + averror(result);
        return nullptr;
    }
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
    {
        error = "out of memory";
        return nullptr;
    }
    // Only a wish: the muxer may choose another time base when the header is written, so encode()
    // rescales every timestamp.
    stream->time_base = codec->time_base;
    return stream;
}

// Adds its own lifetime to the total when it is destroyed, so early returns are counted too. The
// total must outlive it.
class Stopwatch
{
  public:
    explicit Stopwatch(double& total) : m_total(total), m_start(std::chrono::steady_clock::now()) {}
    ~Stopwatch() { m_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }

  private:
    double& m_total;
    std::chrono::steady_clock::time_point m_start;
};
} // namespace

void capture::AvFree::operator()(AVFormatContext* format) const
{
    avformat_free_context(format);
}
void capture::AvFree::operator()(AVIOContext* io) const
{
    // The library wants the address of a pointer to clear; here that is only the parameter, as the
    // handle is already giving its pointer up.
    avio_closep(&io);
}
void capture::AvFree::operator()(AVCodecContext* codec) const
{
    avcodec_free_context(&codec);
}
void capture::AvFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}
void capture::AvFree::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}
void capture::AvFree::operator()(SwrContext* resample) const
{
    swr_free(&resample);
}
void capture::AvFree::operator()(AVAudioFifo* fifo) const
{
    av_audio_fifo_free(fifo);
}

capture::AvHandle<AVFrame> capture::newPicture(int width, int height)
{
    AvHandle<AVFrame> picture(av_frame_alloc());
    if (!picture)
        return picture;
    // The pixel format and the colour tags repeat what openVideo() gives the encoder, so change
    // both together.
    picture->format = AV_PIX_FMT_NV12;
    picture->width = width;
    picture->height = height;
    picture->color_primaries = AVCOL_PRI_BT709;
    picture->color_trc = AVCOL_TRC_BT709;
    picture->colorspace = AVCOL_SPC_BT709;
    picture->color_range = AVCOL_RANGE_MPEG;
    picture->chroma_location = AVCHROMA_LOC_LEFT;
    // The buffer is sized from the format, width and height above, so they must be set first. 0
    // lets FFmpeg choose the alignment.
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        picture.reset();
    return picture;
}

capture::VideoWriter::~VideoWriter()
{
    // The muxer keeps a pointer to the file; it goes first.
    if (m_format)
        m_format->pb = nullptr;
}

bool capture::VideoWriter::open(const std::string& path, const std::string& name, Container container, int width,
                                int height, int fps, int sampleRate, int channels, std::string& error)
{
    // This level holds for the whole process, not just for this writer.
    av_log_set_level(AV_LOG_ERROR);
    m_name = name;
    m_container = container;
    m_width = width;
    m_height = height;
    m_channels = channels;
    const char* muxer = container == Container::Mp4 ? "mp4" : "matroska";
    // Always the file protocol's name: FFmpeg would read "show-15:00.mkv" or "file:clip.mkv" as a protocol and
    // its argument. The muxer reads the file back by this name to move the mp4 index to the front.
    const std::string url = "file:" + path;
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, muxer, url.c_str()) < 0 || !format)
    {
        error = "FFmpeg has no " + std::string(muxer) + " muxer";
        return false;
    }
    // Owned at once, so each failing return below frees it.
    m_format.reset(format);
    AVIOContext* file = nullptr;
    const int opened = avio_open(&file, url.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0)
    {
        error = "cannot write " + name + ": " + averror(opened);
        return false;
    }
    m_file.reset(file);
    // The muxer only borrows the file: m_file stays its owner, and whoever closes it must clear
    // this pointer first.
    m_format->pb = file;
    // The order makes the video stream 0 and the sound stream 1. Both must exist before begin()
    // writes the header.
    return openVideo(fps, error) && openSound(sampleRate, error);
}

bool capture::VideoWriter::openVideo(int fps, std::string& error)
{
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
    {
        error = "FFmpeg was built without libx264";
        return false;
    }
    m_video.reset(avcodec_alloc_context3(h264));
    if (!m_video)
        return outOfMemory(error);
    AVCodecContext& video = *m_video;
    video.width = m_width;
    video.height = m_height;
    // One tick is one picture, so a picture's number is its timestamp: at 60 fps, picture 90 is
    // shown at 1.5 s.
    video.time_base = AVRational{1, fps};
    video.framerate = AVRational{fps, 1};
    video.pix_fmt = AV_PIX_FMT_NV12; // what libx264 keeps internally: no copy of the chroma to interleave it
    video.chroma_sample_location = AVCHROMA_LOC_LEFT;
    video.gop_size = 2 * fps; // a key frame every two seconds keeps seeking quick
    video.color_primaries = AVCOL_PRI_BT709;
    video.color_trc = AVCOL_TRC_BT709;
    video.colorspace = AVCOL_SPC_BT709;
    video.color_range = AVCOL_RANGE_MPEG;
    // Such containers store the codec's headers once, in the file's own header, instead of in the
    // key frames. The encoder must know before it is opened.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        video.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // These are libx264's own options, kept in its private data; they have to be set before
    // openStream() opens the encoder.
    av_opt_set(video.priv_data, "preset", videoPreset, 0);
    av_opt_set(video.priv_data, "crf", videoQuality, 0);
    av_opt_set(video.priv_data, "tune", videoTune, 0);
    m_videoStream = openStream(m_format.get(), m_video.get(), h264, "cannot start the H.264 encoder: ", error);
    if (!m_videoStream)
        return false;
    m_videoStream->avg_frame_rate = video.framerate;
    // The one packet that encode() uses for both streams in turn.
    m_packet.reset(av_packet_alloc());
    return m_packet || outOfMemory(error);
}

bool capture::VideoWriter::openSound(int sampleRate, std::string& error)
{
    const bool aac = m_container == Container::Mp4;
    const AVCodec* soundCodec = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_FLAC);
    if (!soundCodec)
    {
        error = aac ? "FFmpeg has no AAC encoder" : "FFmpeg has no FLAC encoder";
        return false;
    }
    m_audio.reset(avcodec_alloc_context3(soundCodec));
    if (!m_audio)
        return outOfMemory(error);
    AVCodecContext& audio = *m_audio;
    audio.sample_rate = sampleRate;
    av_channel_layout_default(&audio.ch_layout, m_channels);
    // FFmpeg's AAC encoder takes floats with a plane for each channel, and its FLAC encoder takes
    // interleaved 16-bit samples. The converter, the fifo and the frames all follow this choice.
    audio.sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    audio.time_base = AVRational{1, sampleRate};
    if (aac)
        audio.bit_rate = aacBitRate;
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        audio.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    m_audioStream = openStream(m_format.get(), m_audio.get(), soundCodec, "cannot start the sound encoder: ", error);
    if (!m_audioStream)
        return false;

    // The tracks' interleaved 16-bit samples into the encoder's format, in its frame size.
    AVChannelLayout layout;
    av_channel_layout_default(&layout, m_channels);
    SwrContext* resample = nullptr;
    // Both sides have the same rate and layout, so only the sample format changes and no samples
    // are held back for resampling.
    const int made = swr_alloc_set_opts2(&resample, &audio.ch_layout, audio.sample_fmt, sampleRate, &layout,
                                         AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr);
    m_resample.reset(resample);
    if (made < 0 || swr_init(m_resample.get()) < 0)
    {
        error = "cannot set up the sound conversion";
        return false;
    }
    // One second of room to start with; the fifo grows by itself when a write needs more.
    m_fifo.reset(av_audio_fifo_alloc(audio.sample_fmt, m_channels, sampleRate));
    m_sound.reset(av_frame_alloc());
    m_converted.reset(av_frame_alloc());
    return (m_fifo && m_sound && m_converted) || outOfMemory(error);
}

bool capture::VideoWriter::begin(std::string& error)
{
    AVDictionary* options = nullptr;
    // The index goes to the front, so web players start before the whole file has arrived.
    if (m_container == Container::Mp4 && av_dict_set(&options, "movflags", "+faststart", 0) < 0)
        return outOfMemory(error);
    // The call leaves the options it did not use in the dictionary, so it is freed whether or not
    // the header was written.
    const int result = avformat_write_header(m_format.get(), &options);
    av_dict_free(&options);
    if (result < 0)
    {
        error = "cannot write the header of " + m_name + ": " + averror(result);
        return false;
    }
    // writePicture(), writeSound() and finish() each check this, so whichever comes first writes
    // the header, and it is written once.
    m_begun = true;
    return true;
}

// Sends one frame and writes every packet that is ready, which may be none, as an encoder can hold
// frames back. A null frame tells the encoder that no more will come and drains what it holds.
bool capture::VideoWriter::encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error)
{
    int result = avcodec_send_frame(codec, frame);
    if (result < 0)
    {
        error = "the encoder refused a frame: " + averror(result);
        return false;
    }
    while ((result = avcodec_receive_packet(codec, m_packet.get())) >= 0)
    {
        // From the encoder's ticks to the stream's: with a stream in milliseconds, picture 30 at
        // 60 fps goes from 30 to 500.
        av_packet_rescale_ts(m_packet.get(), codec->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        // The muxer holds packets back until the two streams can be written in time order. It
        // takes over the packet's data and leaves the packet blank, ready for the next round.
        result = av_interleaved_write_frame(m_format.get(), m_packet.get());
        if (result < 0)
        {
            error = "cannot write " + m_name + ": " + averror(result);
            return false;
        }
    }
    // Two results end the loop normally: EAGAIN when the encoder wants more input, and EOF when it
    // has been drained.
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
    {
        error = "the encoder failed: " + averror(result);
        return false;
    }
    return true;
}

bool capture::VideoWriter::writePicture(AVFrame* picture, std::string& error)
{
    if (!m_begun && !begin(error))
        return false;
    // Pictures get their time from the order of the calls alone, so each must arrive once and in
    // sequence.
    picture->pts = m_pictures++;
    Stopwatch watch(m_times.encoding);
    return encode(m_video.get(), m_videoStream, picture, error);
}

bool capture::VideoWriter::writeSound(const std::int16_t* samples, int frames, std::string& error)
{
    if (!m_begun && !begin(error))
        return false;
    {
        Stopwatch watch(m_times.conversion);
        AVFrame& converted = *m_converted;
        // nb_samples serves as the buffer's capacity here, so it is made anew only for a call
        // larger than any before: calls of 735, 735 and 736 frames allocate on the first and the
        // third.
        if (converted.nb_samples < frames)
        {
            // This resets the frame's fields along with its buffer, which is why the format and
            // layout are set again.
            av_frame_unref(&converted);
            converted.nb_samples = frames;
            converted.format = m_audio->sample_fmt;
            if (av_channel_layout_copy(&converted.ch_layout, &m_audio->ch_layout) < 0 ||
                av_frame_get_buffer(&converted, 0) < 0)
                return outOfMemory(error);
        }
        const std::uint8_t* in[] = {reinterpret_cast<const std::uint8_t*>(samples)};
        const int out = swr_convert(m_resample.get(), converted.data, frames, in, frames);
        if (out < 0 || av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(converted.data), out) != out)
        {
            error = "cannot convert the sound";
            return false;
        }
    }
    // Outside the block above, so the conversion's stopwatch has stopped before the encoding's
    // starts and no time is counted twice.
    return encodeSound(false, error);
}

bool capture::VideoWriter::encodeSound(bool flush, std::string& error)
{
    Stopwatch watch(m_times.encoding);
    // Encoders that accept any number of samples report 0, and then get 4096 at a time.
    const int frameSize = m_audio->frame_size > 0 ? m_audio->frame_size : 4096;
    AVFrame& sound = *m_sound;
    // Only full frames go out until the flush. With a frame size of 1024, two calls of 735 leave
    // 1470 waiting: one frame is encoded and 446 stay for the next call, or go out as a short last
    // frame when flushing.
    while (av_audio_fifo_size(m_fifo.get()) >= frameSize || (flush && av_audio_fifo_size(m_fifo.get()) > 0))
    {
        const int count = std::min(frameSize, av_audio_fifo_size(m_fifo.get()));
        // A fresh buffer each time, because the encoder may still hold a reference to the last
        // one.
        av_frame_unref(&sound);
        sound.nb_samples = count;
        sound.format = m_audio->sample_fmt;
        sound.sample_rate = m_audio->sample_rate;
        if (av_channel_layout_copy(&sound.ch_layout, &m_audio->ch_layout) < 0 || av_frame_get_buffer(&sound, 0) < 0)
            return outOfMemory(error);
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(sound.data), count) != count)
        {
            error = "cannot buffer the sound";
            return false;
        }
        // The time base is one sample, so the timestamp is the number of sample frames already
        // sent.
        sound.pts = m_soundFrames;
        m_soundFrames += count;
        if (!encode(m_audio.get(), m_audioStream, &sound, error))
            return false;
    }
    return true;
}

bool capture::VideoWriter::finish(std::string& error)
{
    if (!m_begun && !begin(error))
        return false;
    // The fifo's remainder goes first, since an encoder takes no more frames once a null one has
    // begun its draining. Nothing can be written after this.
    if (!encodeSound(true, error) || !encode(m_video.get(), m_videoStream, nullptr, error) ||
        !encode(m_audio.get(), m_audioStream, nullptr, error))
        return false;
    // Needs every packet written and the file still open; for mp4 this is also when the index
    // moves to the front.
    const int result = av_write_trailer(m_format.get());
    if (result < 0)
    {
        error = "cannot complete " + m_name + ": " + averror(result);
        return false;
    }
    // Closing flushes the last bytes, and may fail; the caller then removes the file, whatever this left.
    m_format->pb = nullptr;
    // Taken out of its handle to see the result of closing, which AvFree would drop, and so that
    // the file is not closed twice.
    AVIOContext* file = m_file.release();
    const int closed = avio_closep(&file);
    if (closed < 0)
    {
        error = "cannot complete " + m_name + ": " + averror(closed);
        return false;
    }
    return true;
}
