#include "host/player/video_encoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/dem/host_error.h"

namespace {

bool IsExecutable(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, size_t(got));
    }
    return text;
}

// The last non-empty line of ffmpeg's messages.
std::string LastLine(const std::string& text)
{
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    return last;
}

}  // namespace

std::string VideoContainerOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == "mp4" || extension == "m4v") return "mp4";
    if (extension == "mov") return "mov";
    if (extension == "mkv") return "matroska";
    return {};
}

std::string VideoExtensions()
{
    return ".mp4, .m4v, .mov or .mkv";
}

std::string FindFfmpeg()
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= folders.size()) {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
        if (IsExecutable(folder + "/ffmpeg")) return folder + "/ffmpeg";
        begin = end + 1;
    }
    return {};
}

TVideoEncoder::TVideoEncoder(const std::string& path, int width, int height, int fps, int crf)
    : FPath(path), FTemporary(path + ".partial"), FWidth(width), FHeight(height), FRow(size_t(width) * 3)
{
    const std::string container = VideoContainerOf(path);
    if (container.empty())
        throw THostError("--video needs a file name ending in " + VideoExtensions() + ", not '" + path + "'");
    const std::string ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) throw THostError("--video needs ffmpeg, which is not installed (Debian package ffmpeg)");
    // Writing to a pipe whose reader has gone must fail with EPIPE, not end the host.
    std::signal(SIGPIPE, SIG_IGN);

    int input[2], errors[2];
    if (::pipe2(input, O_CLOEXEC) != 0) throw THostError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        throw THostError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    // Even sides for the 4:2:0 colour that every player takes (padded black while still RGB), then
    // RGB to YUV by the BT.709 matrix in the video range, which is what the stream's tags then say.
    const std::string filters = "pad=ceil(iw/2)*2:ceil(ih/2)*2,"
                                "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";
    std::vector<std::string> arguments = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    const auto add = [&arguments](std::initializer_list<std::string> more) { arguments.insert(arguments.end(), more); };
    add({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", rate, "-i", "pipe:0"});
    add({"-vf", filters, "-c:v", "libx264", "-crf", std::to_string(crf), "-pix_fmt", "yuv420p"});
    add({"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"});
    // The temporary name hides the extension from ffmpeg: the container is named.
    if (container == "mp4" || container == "mov") add({"-movflags", "+faststart"});
    add({"-f", container, FTemporary});
    // -nostdin only stops ffmpeg reading keys; the frames still come through pipe:0.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    FPid = ::fork();
    if (FPid == 0) {
        ::dup2(input[0], 0);
        ::dup2(errors[1], 2);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(errors[1]);
    if (FPid < 0) {
        ::close(input[1]);
        ::close(errors[0]);
        throw THostError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    }
    FInput = input[1];
    FErrors = errors[0];
}

TVideoEncoder::~TVideoEncoder()
{
    Abandon();
}

void TVideoEncoder::Abandon()
{
    if (FInput >= 0) ::close(FInput);
    FInput = -1;
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        int status = 0;
        while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {}
        FPid = -1;
    }
    if (FErrors >= 0) ::close(FErrors);
    FErrors = -1;
    ::unlink(FTemporary.c_str());
}

void TVideoEncoder::Fail(const std::string& reason)
{
    Abandon();
    throw THostError("cannot write the video " + FPath + ": " + reason);
}

void TVideoEncoder::Write(const std::vector<uint32_t>& argb)
{
    if (FInput < 0) return;
    for (int row = 0; row < FHeight; ++row) {
        const uint32_t* pixels = argb.data() + size_t(row) * size_t(FWidth);
        for (int column = 0; column < FWidth; ++column) {
            FRow[size_t(column) * 3] = uint8_t(pixels[column] >> 16);
            FRow[size_t(column) * 3 + 1] = uint8_t(pixels[column] >> 8);
            FRow[size_t(column) * 3 + 2] = uint8_t(pixels[column]);
        }
        if (!WriteAll(FInput, FRow.data(), FRow.size())) {
            ::close(FInput);
            FInput = -1;
            std::string message = LastLine(ReadAll(FErrors));
            Fail(message.empty() ? "ffmpeg stopped reading frames" : "ffmpeg: " + message);
        }
    }
}

void TVideoEncoder::Finish()
{
    ::close(FInput);
    FInput = -1;
    const std::string messages = ReadAll(FErrors);
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {}
    FPid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string message = LastLine(messages);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127) Fail("ffmpeg could not be run");
        Fail(message.empty() ? "ffmpeg failed" : "ffmpeg: " + message);
    }
    if (::rename(FTemporary.c_str(), FPath.c_str()) != 0) Fail(std::strerror(errno));
    ::close(FErrors);
    FErrors = -1;
}
