// Writes the captured frames and sound through FFmpeg: H.264 video with AAC (mp4) or FLAC (mkv) sound.
#pragma once

#include "capture/Options.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct AVAudioFifo;

namespace capture
{

// Seconds spent in each stage, for the progress line and the benchmark.
struct WriterTimes
{
    double conversion = 0.0; // the sound into the encoder's sample format
    double encoding = 0.0;   // the encoders and the muxer
};

// What the encode queue feeds: the video writer, or a stand-in in tests.
class FrameSink
{
  public:
    virtual ~FrameSink() = default;
    // One picture, as newPicture() makes them; the writer keeps no reference to it once this returns.
    virtual bool writePicture(AVFrame* picture, std::string& error) = 0;
    // Interleaved 16-bit sound, any number of sample frames.
    virtual bool writeSound(const std::int16_t* samples, int frames, std::string& error) = 0;
    // Drains the encoders and completes the file.
    virtual bool finish(std::string& error) = 0;
    virtual const WriterTimes& times() const = 0;
};

// Each FFmpeg handle is owned once, and freed by the library's own function for it.
struct AvFree
{
    void operator()(AVFormatContext* format) const;
    void operator()(AVIOContext* io) const;
    void operator()(AVCodecContext* codec) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVPacket* packet) const;
    void operator()(SwrContext* resample) const;
    void operator()(AVAudioFifo* fifo) const;
};
template <typename T> using AvHandle = std::unique_ptr<T, AvFree>;

// A picture for the encoder: NV12 (the luma plane, then U and V interleaved at half size), BT.709 in the TV range,
// rows a multiple of 4 bytes long. Null if out of memory.
AvHandle<AVFrame> newPicture(int width, int height);

class VideoWriter : public FrameSink
{
  public:
    VideoWriter() = default;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    ~VideoWriter() override;

    // Sets the encoders up and opens `path`, which the caller has created; nothing is written yet. False with
    // the reason on failure; `name` is the file the user asked for, for the messages.
    bool open(const std::string& path, const std::string& name, Container container, int width, int height, int fps,
              int sampleRate, int channels, std::string& error);
    bool writePicture(AVFrame* picture, std::string& error) override;
    bool writeSound(const std::int16_t* samples, int frames, std::string& error) override;
    bool finish(std::string& error) override;
    const WriterTimes& times() const override { return m_times; }

  private:
    bool openVideo(int fps, std::string& error);
    bool openSound(int sampleRate, std::string& error);
    bool begin(std::string& error);
    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error);
    bool encodeSound(bool flush, std::string& error);

    std::string m_name;
    // Declared before the format context, so the muxer is gone before its file is closed.
    AvHandle<AVIOContext> m_file;
    AvHandle<AVFormatContext> m_format;
    AvHandle<AVCodecContext> m_video;
    AvHandle<AVCodecContext> m_audio;
    AVStream* m_videoStream = nullptr; // owned by the format context
    AVStream* m_audioStream = nullptr;
    AvHandle<AVFrame> m_sound;
    AvHandle<AVPacket> m_packet;
    AvHandle<SwrContext> m_resample;
    AvHandle<AVAudioFifo> m_fifo;
    AvHandle<AVFrame> m_converted; // one call's sound in the encoder's sample format
    Container m_container = Container::Mp4;
    int m_width = 0;
    int m_height = 0;
    int m_channels = 2;
    bool m_begun = false;
    std::int64_t m_pictures = 0;
    std::int64_t m_soundFrames = 0;
    WriterTimes m_times;
};

} // namespace capture
