// Writes the captured frames and sound through FFmpeg: H.264 video with AAC (mp4) or FLAC (mkv) sound.
#pragma once

#include "capture/Options.hpp"

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
struct AVAudioFifo;

namespace capture
{

// Seconds spent in each stage, for the progress line and the benchmark.
struct WriterTimes
{
    double conversion = 0.0; // RGBA to YUV, and the sound's sample format
    double encoding = 0.0;   // the encoders and the muxer
};

class VideoWriter
{
  public:
    VideoWriter() = default;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    ~VideoWriter();

    // Creates the file and sets the encoders up; nothing is written yet. False with the reason on failure.
    bool open(const std::string& path, Container container, int width, int height, int fps, int sampleRate,
              int channels, std::string& error);
    // One picture, RGBA rows of `stride` bytes from `rows` (a negative stride walks a bottom-up picture upwards).
    bool writePicture(const std::uint8_t* rows, int stride, std::string& error);
    // Interleaved 16-bit sound, any number of sample frames.
    bool writeSound(const std::int16_t* samples, int frames, std::string& error);
    // Drains the encoders and completes the file.
    bool finish(std::string& error);
    // Closes and deletes an unfinished file.
    void abandon();

    const WriterTimes& times() const { return m_times; }

  private:
    bool begin(std::string& error);
    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error);
    bool encodeSound(bool flush, std::string& error);
    void release();

    std::string m_path;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    AVFrame* m_picture = nullptr;
    AVFrame* m_sound = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_pack = nullptr;
    SwsContext* m_scale = nullptr;
    std::vector<std::uint8_t> m_packed;
    SwrContext* m_resample = nullptr;
    AVAudioFifo* m_fifo = nullptr;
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
