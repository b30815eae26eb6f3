// A video of the played frames through Debian's ffmpeg: raw RGB frames piped to its standard input.
// H.264 at a constant quality, its colours converted to YUV with the BT.709 matrix and tagged BT.709,
// so that players show the colours the frames have. The video goes into a temporary file made fresh
// beside the target, which ffmpeg gets as its descriptor 3 (so it never opens a name someone could
// have planted there), and is renamed over the target only when ffmpeg has succeeded and the
// temporary is still the file written; a failed or interrupted run leaves no video. ffmpeg never
// outlives the run: it dies with the host and is killed and waited for on every way out. One that
// takes no frame data and does no work for 10 s has stopped, and the run fails saying so. The
// temporary is locked while the run (or its ffmpeg) lives, and the next run into the same video
// removes those whose run was killed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "host/player/output_work_folder.h"
#include "util/fresh_file.h"

// The ffmpeg program on PATH, or empty.
std::string FindFfmpeg();

// ffmpeg's name of the container for a video file, by its extension (letter case aside): "mp4" for
// .mp4 and .m4v, "mov" for .mov, "matroska" for .mkv; empty for any other name.
std::string VideoContainerOf(const std::string& path);

// The extensions VideoContainerOf knows, for messages: ".mp4, .m4v, .mov or .mkv".
std::string VideoExtensions();

// What writing a video takes: ffmpeg's name of its container and the ffmpeg program.
struct TVideoTools {
    std::string Container;
    std::string Ffmpeg;
};

// The tools for a video at `path`. Throws THostError "--video needs ..." when its extension names no
// container VideoContainerOf knows or ffmpeg is not installed.
TVideoTools VideoToolsFor(const std::string& path);

// The constant-quality factor of H.264 (0 lossless to 51 worst); 18 looks like the frames themselves.
constexpr int DefaultCrf = 18;
constexpr int MaxCrf = 51;

// The command line of ffmpeg at `ffmpeg` for raw RGB frames of width x height at `fps` on its standard
// input, written as H.264 at the quality `crf` in `container` (as VideoContainerOf names it) to its
// descriptor 3.
std::vector<std::string> FfmpegArguments(const std::string& ffmpeg, const std::string& container, int width, int height,
                                         int fps, int crf);

class TVideoEncoder {
public:
    // Makes the temporary and starts ffmpeg, the container chosen by the extension of `path`. Throws
    // THostError as VideoToolsFor does, and when ffmpeg does not start. Must be made on the thread that lives longest (the main thread): ffmpeg
    // dies with it.
    TVideoEncoder(const std::string& path, int width, int height, int fps, int crf = DefaultCrf);
    // Without PutInPlace: stops ffmpeg and removes the temporary file.
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // One frame of width x height 0xffRRGGBB pixels. Throws THostError when ffmpeg has failed or
    // stopped, TInterrupted when a signal comes while it waits for ffmpeg.
    void Write(const std::vector<uint32_t>& argb);
    // Waits for ffmpeg to finish the video. Throws THostError with ffmpeg's message.
    void Finish();
    // Renames the finished video over the target. Throws THostError.
    void PutInPlace();
    // The finished video, for the output folder to put in place with its files; then Placed().
    TBesideFile Finished() const;
    void Placed();

private:
    using TClock = std::chrono::steady_clock;
    void MakeTemporary();
    void Start(std::vector<std::string> arguments);
    void Send(const uint8_t* data, size_t size);
    void Await(bool forInput);
    bool Reaped();
    void ReadMessages();
    void Abandon();
    [[noreturn]] void Fail(const std::string& reason);

    std::string FPath;
    std::string FName;  // in its folder
    int FFolder = -1;
    TFreshFile FOutput;
    bool FPlaced = false;
    int FWidth;
    int FHeight;
    pid_t FPid = -1;
    int FStatus = 0;
    int FInput = -1;        // ffmpeg's standard input
    int FErrors = -1;       // its standard error
    std::string FMessages;  // the last of what it said
    std::vector<uint8_t> FRow;
    TClock::time_point FLastTaken;  // when ffmpeg last took frame data
    TClock::time_point FLastBusy;   // when it last took data or used the processor
    long long FLastTicks = -1;
};
