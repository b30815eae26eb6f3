// A video of the played frames through Debian's ffmpeg: raw RGB frames piped to its standard input,
// the video written to a temporary file beside the target and renamed over it when ffmpeg succeeds,
// so that a failed or interrupted run leaves no half-written video.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The ffmpeg program on PATH, or empty.
std::string FindFfmpeg();

class TVideoEncoder {
public:
    // Starts ffmpeg. Throws THostError when it is not installed or does not start.
    TVideoEncoder(const std::string& path, int width, int height, int fps);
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
