// A video of the played frames through Debian's ffmpeg: raw RGB frames piped to its standard input,
// the video written to a temporary file beside the target and renamed over it when ffmpeg succeeds,
// so that a failed or interrupted run leaves no half-written video. H.264 at a constant quality, its
// colours converted to YUV with the BT.709 matrix and tagged BT.709, so that players show the colours
// the frames have.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The ffmpeg program on PATH, or empty.
std::string FindFfmpeg();

// ffmpeg's name of the container for a video file, by its extension (letter case aside): "mp4" for
// .mp4 and .m4v, "mov" for .mov, "matroska" for .mkv; empty for any other name.
std::string VideoContainerOf(const std::string& path);

// The extensions VideoContainerOf knows, for messages: ".mp4, .m4v, .mov or .mkv".
std::string VideoExtensions();

// The constant-quality factor of H.264 (0 lossless to 51 worst); 18 looks like the frames themselves.
constexpr int DefaultCrf = 18;
constexpr int MaxCrf = 51;

class TVideoEncoder {
public:
    // Starts ffmpeg, the container chosen by the extension of `path`. Throws THostError when it is not
    // installed or does not start, or when the extension names no container it is known to write.
    TVideoEncoder(const std::string& path, int width, int height, int fps, int crf = DefaultCrf);
    // Without Finish: stops ffmpeg and removes the temporary file.
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // One frame of width x height 0xffRRGGBB pixels. Throws THostError when ffmpeg has failed.
    void Write(const std::vector<uint32_t>& argb);
    // Waits for ffmpeg and puts the video in place. Throws THostError with ffmpeg's message.
    void Finish();

private:
    void Abandon();
    [[noreturn]] void Fail(const std::string& reason);

    std::string FPath;
    std::string FTemporary;
    int FWidth;
    int FHeight;
    pid_t FPid = -1;
    int FInput = -1;   // ffmpeg's standard input
    int FErrors = -1;  // its standard error
    std::vector<uint8_t> FRow;
};
