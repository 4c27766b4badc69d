// FFmpeg does all the media work here: conversion, resampling, encoding and muxing.
#include "capture/VideoWriter.hpp"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <vector>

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

// Opens an encoder set up by the caller and gives it a stream of the output; null, with the error, if it will not.
AVStream* openStream(AVFormatContext* format, AVCodecContext* codec, const AVCodec* encoder, const char* failure,
                     std::string& error)
{
    const int result = avcodec_open2(codec, encoder, nullptr);
    if (result < 0)
    {
        error = failure + averror(result);
        return nullptr;
    }
    AVStream* stream = avformat_new_stream(format, nullptr);
    avcodec_parameters_from_context(stream->codecpar, codec);
    stream->time_base = codec->time_base;
    return stream;
}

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

capture::VideoWriter::~VideoWriter()
{
    release();
}

void capture::VideoWriter::release()
{
    if (m_format && m_format->pb)
        avio_closep(&m_format->pb);
    avformat_free_context(m_format);
    m_format = nullptr;
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    av_frame_free(&m_picture);
    av_frame_free(&m_sound);
    av_packet_free(&m_packet);
    sws_freeContext(m_pack);
    m_pack = nullptr;
    sws_freeContext(m_scale);
    m_scale = nullptr;
    swr_free(&m_resample);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
}

bool capture::VideoWriter::open(const std::string& path, Container container, int width, int height, int fps,
                                int sampleRate, int channels, std::string& error)
{
    av_log_set_level(AV_LOG_ERROR);
    m_path = path;
    m_container = container;
    m_width = width;
    m_height = height;
    m_channels = channels;
    const char* muxer = container == Container::Mp4 ? "mp4" : "matroska";
    if (avformat_alloc_output_context2(&m_format, nullptr, muxer, path.c_str()) < 0 || !m_format)
    {
        error = "FFmpeg has no " + std::string(muxer) + " muxer";
        return false;
    }
    // Opened first, so an unwritable path is refused before any work.
    const int opened = avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0)
    {
        error = "cannot write " + path + ": " + averror(opened);
        return false;
    }
    const bool globalHeader = (m_format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
    {
        error = "FFmpeg was built without libx264";
        return false;
    }
    m_video = avcodec_alloc_context3(h264);
    m_video->width = width;
    m_video->height = height;
    m_video->time_base = AVRational{1, fps};
    m_video->framerate = AVRational{fps, 1};
    m_video->pix_fmt = AV_PIX_FMT_YUV420P;
    m_video->gop_size = 2 * fps; // a key frame every two seconds keeps seeking quick
    m_video->color_primaries = AVCOL_PRI_BT709;
    m_video->color_trc = AVCOL_TRC_BT709;
    m_video->colorspace = AVCOL_SPC_BT709;
    m_video->color_range = AVCOL_RANGE_MPEG;
    if (globalHeader)
        m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(m_video->priv_data, "preset", videoPreset, 0);
    av_opt_set(m_video->priv_data, "crf", videoQuality, 0);
    av_opt_set(m_video->priv_data, "tune", videoTune, 0);
    m_videoStream = openStream(m_format, m_video, h264, "cannot start the H.264 encoder: ", error);
    if (!m_videoStream)
        return false;
    m_videoStream->avg_frame_rate = m_video->framerate;

    const bool aac = container == Container::Mp4;
    const AVCodec* soundCodec = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_FLAC);
    if (!soundCodec)
    {
        error = aac ? "FFmpeg has no AAC encoder" : "FFmpeg has no FLAC encoder";
        return false;
    }
    m_audio = avcodec_alloc_context3(soundCodec);
    m_audio->sample_rate = sampleRate;
    av_channel_layout_default(&m_audio->ch_layout, channels);
    m_audio->sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    m_audio->time_base = AVRational{1, sampleRate};
    if (aac)
        m_audio->bit_rate = aacBitRate;
    if (globalHeader)
        m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    m_audioStream = openStream(m_format, m_audio, soundCodec, "cannot start the sound encoder: ", error);
    if (!m_audioStream)
        return false;

    // Picture: RGB is full range; the video is BT.709 in the TV range, as its tags say. RGBA goes to packed BGR
    // first: both steps take swscale's direct paths, together twice as quick as RGBA through its general scaler.
    m_pack = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr,
                            nullptr, nullptr);
    m_scale = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                             nullptr, nullptr);
    m_packed.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    if (!m_pack || !m_scale)
    {
        error = "cannot set up the colour conversion";
        return false;
    }
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(m_scale, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    m_picture = av_frame_alloc();
    m_picture->format = AV_PIX_FMT_YUV420P;
    m_picture->width = width;
    m_picture->height = height;
    m_picture->color_primaries = AVCOL_PRI_BT709;
    m_picture->color_trc = AVCOL_TRC_BT709;
    m_picture->colorspace = AVCOL_SPC_BT709;
    m_picture->color_range = AVCOL_RANGE_MPEG;

    // Sound: the tracks' interleaved 16-bit samples into the encoder's format, in its frame size.
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    if (swr_alloc_set_opts2(&m_resample, &m_audio->ch_layout, m_audio->sample_fmt, sampleRate, &layout,
                            AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr) < 0 ||
        swr_init(m_resample) < 0)
    {
        error = "cannot set up the sound conversion";
        return false;
    }
    m_fifo = av_audio_fifo_alloc(m_audio->sample_fmt, channels, sampleRate);
    m_sound = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (av_frame_get_buffer(m_picture, 0) < 0 || !m_fifo || !m_sound || !m_packet)
    {
        error = "out of memory";
        return false;
    }
    return true;
}

bool capture::VideoWriter::begin(std::string& error)
{
    AVDictionary* options = nullptr;
    // The index goes to the front, so web players start before the whole file has arrived.
    if (m_container == Container::Mp4)
        av_dict_set(&options, "movflags", "+faststart", 0);
    const int result = avformat_write_header(m_format, &options);
    av_dict_free(&options);
    if (result < 0)
    {
        error = "cannot write the header of " + m_path + ": " + averror(result);
        return false;
    }
    m_begun = true;
    return true;
}

bool capture::VideoWriter::encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error)
{
    int result = avcodec_send_frame(codec, frame);
    if (result < 0)
    {
        error = "the encoder refused a frame: " + averror(result);
        return false;
    }
    while ((result = avcodec_receive_packet(codec, m_packet)) >= 0)
    {
        av_packet_rescale_ts(m_packet, codec->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        result = av_interleaved_write_frame(m_format, m_packet);
        if (result < 0)
        {
            error = "cannot write " + m_path + ": " + averror(result);
            return false;
        }
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
    {
        error = "the encoder failed: " + averror(result);
        return false;
    }
    return true;
}

bool capture::VideoWriter::writePicture(const std::uint8_t* rows, int stride, std::string& error)
{
    if (!m_begun && !begin(error))
        return false;
    {
        Stopwatch watch(m_times.conversion);
        if (av_frame_make_writable(m_picture) < 0)
        {
            error = "out of memory";
            return false;
        }
        const std::uint8_t* rgba[] = {rows};
        const int rgbaStrides[] = {stride};
        std::uint8_t* packed[] = {m_packed.data()};
        const int packedStrides[] = {m_width * 3};
        sws_scale(m_pack, rgba, rgbaStrides, 0, m_height, packed, packedStrides);
        sws_scale(m_scale, packed, packedStrides, 0, m_height, m_picture->data, m_picture->linesize);
    }
    m_picture->pts = m_pictures++;
    Stopwatch watch(m_times.encoding);
    return encode(m_video, m_videoStream, m_picture, error);
}

bool capture::VideoWriter::writeSound(const std::int16_t* samples, int frames, std::string& error)
{
    if (!m_begun && !begin(error))
        return false;
    {
        Stopwatch watch(m_times.conversion);
        std::uint8_t** converted = nullptr;
        if (av_samples_alloc_array_and_samples(&converted, nullptr, m_channels, frames, m_audio->sample_fmt, 0) < 0)
        {
            error = "out of memory";
            return false;
        }
        const std::uint8_t* in[] = {reinterpret_cast<const std::uint8_t*>(samples)};
        const int out = swr_convert(m_resample, converted, frames, in, frames);
        const bool stored = out >= 0 && av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(converted), out) == out;
        av_freep(&converted[0]);
        av_freep(&converted);
        if (!stored)
        {
            error = "cannot convert the sound";
            return false;
        }
    }
    return encodeSound(false, error);
}

bool capture::VideoWriter::encodeSound(bool flush, std::string& error)
{
    Stopwatch watch(m_times.encoding);
    const int frameSize = m_audio->frame_size > 0 ? m_audio->frame_size : 4096;
    while (av_audio_fifo_size(m_fifo) >= frameSize || (flush && av_audio_fifo_size(m_fifo) > 0))
    {
        const int count = std::min(frameSize, av_audio_fifo_size(m_fifo));
        av_frame_unref(m_sound);
        m_sound->nb_samples = count;
        m_sound->format = m_audio->sample_fmt;
        m_sound->sample_rate = m_audio->sample_rate;
        av_channel_layout_copy(&m_sound->ch_layout, &m_audio->ch_layout);
        if (av_frame_get_buffer(m_sound, 0) < 0 ||
            av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_sound->data), count) != count)
        {
            error = "cannot buffer the sound";
            return false;
        }
        m_sound->pts = m_soundFrames;
        m_soundFrames += count;
        if (!encode(m_audio, m_audioStream, m_sound, error))
            return false;
    }
    return true;
}

bool capture::VideoWriter::finish(std::string& error)
{
    if (!m_begun && !begin(error))
        return false;
    if (!encodeSound(true, error) || !encode(m_video, m_videoStream, nullptr, error) ||
        !encode(m_audio, m_audioStream, nullptr, error))
        return false;
    const int result = av_write_trailer(m_format);
    if (result < 0)
    {
        error = "cannot complete " + m_path + ": " + averror(result);
        return false;
    }
    const int closed = avio_closep(&m_format->pb);
    if (closed < 0)
    {
        error = "cannot complete " + m_path + ": " + averror(closed);
        return false;
    }
    return true;
}

void capture::VideoWriter::abandon()
{
    const bool created = m_format && m_format->pb;
    release();
    if (created)
        std::remove(m_path.c_str());
}
