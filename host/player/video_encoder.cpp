#include "host/player/video_encoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/kit/host_error.h"
#include "host/kit/interruption.h"
#include "host/kit/option_table.h"

namespace {

// An ffmpeg that neither takes data nor uses the processor for this long has stopped.
constexpr auto IdleLimit = std::chrono::seconds(10);
// One that takes no frame data for this long has stopped, whatever it does meanwhile.
constexpr auto SilentLimit = std::chrono::minutes(10);
// Waits are cut into slices this long so that the stall limits are checked even when no descriptor
// stirs.
constexpr int PollMilliseconds = 250;
// Only the end of the messages is kept, since LastLine reports no more than the last line.
constexpr size_t KeptMessageBytes = 16 << 10;
// ffmpeg's descriptor of the temporary file.
constexpr int OutputFd = 3;

// The test for a regular file is needed because a folder with search permission also passes X_OK.
bool IsExecutable(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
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

// The processor time a process has used (user and system, in clock ticks), or -1.
long long CpuTicks(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[1024];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return -1;
    text[got] = '\0';
    // After the name in parentheses: the state (field 3) ... utime (14) and stime (15).
    const char* field = std::strrchr(text, ')');
    if (field == nullptr) return -1;
    long long ticks = 0;
    for (int number = 3; number <= 15; ++number) {
        while (*field == ' ' || *field == ')') ++field;
        if (*field == '\0') return -1;
        // Fields 14 and 15 are summed: a utime of 120 and a stime of 30 give 150.
        if (number >= 14) ticks += std::atoll(field);
        while (*field != ' ' && *field != '\0') ++field;
    }
    return ticks;
}

// "ffmpeg was killed by SIGKILL": how an ffmpeg that a signal ended ended, or empty.
std::string EndedBySignal(int status)
{
    if (!WIFSIGNALED(status)) return {};
    const int signal = WTERMSIG(status);
    const char* name = ::sigabbrev_np(signal);
    return "ffmpeg was killed by " + (name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(signal));
}

// Setting the descriptor to -1 makes a second call harmless, which Abandon relies on.
void CloseIfOpen(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The child's side of the fork: ffmpeg with the frames' pipe as its input, the messages' pipe as its
// standard error and the temporary as its descriptor 3. Only what is safe between fork and exec in a
// process with threads.
[[noreturn]] void ExecFfmpeg(pid_t host, int input, int errors, int output, char* const* argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != host) ::_exit(127);
    // A group of its own, so that it and anything it starts are killed together; the terminal's
    // Ctrl-C reaches the host, which stops it.
    ::setpgid(0, 0);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGXFSZ}) ::sigaction(signal, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Out of the way of the standard descriptors first, then into place.
    const int in = ::fcntl(input, F_DUPFD_CLOEXEC, 10);
    const int err = ::fcntl(errors, F_DUPFD_CLOEXEC, 10);
    const int out = ::fcntl(output, F_DUPFD_CLOEXEC, 10);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (in < 0 || err < 0 || out < 0 || null < 0) ::_exit(127);
    if (::dup2(in, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(err, 2) < 0 || ::dup2(out, OutputFd) < 0) ::_exit(127);
    ::execv(argv[0], argv);
    ::_exit(127);
}

// The extensions a video may have, with ffmpeg's name of the container each names.
const struct {
    const char* Extension;
    const char* Container;
} VideoContainers[] = {{"mp4", "mp4"}, {"m4v", "mp4"}, {"mov", "mov"}, {"mkv", "matroska"}};

}  // namespace

std::string VideoContainerOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& known : VideoContainers)
        if (extension == known.Extension) return known.Container;
    return {};
}

std::string VideoExtensions()
{
    std::vector<std::string> extensions;
    for (const auto& known : VideoContainers) extensions.push_back(std::string(".") + known.Extension);
    return ListedWithOr(extensions);
}

TVideoTools VideoToolsFor(const std::string& path)
{
    TVideoTools tools{VideoContainerOf(path), FindFfmpeg()};
    if (tools.Container.empty())
        throw THostError("--video needs a file name ending in " + VideoExtensions() + ", not '" + path + "'");
    if (tools.Ffmpeg.empty()) throw THostError("--video needs ffmpeg, which is not installed (Debian package ffmpeg)");
    return tools;
}

std::string FindFfmpeg()
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t begin = 0;
    // Equality is allowed so that an empty entry after a trailing colon is still looked at; with
    // "/usr/bin:" the second round starts at 9, the string's length.
    while (begin <= folders.size()) {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos) end = folders.size();
        // An empty entry in PATH stands for the current folder.
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
        if (IsExecutable(folder + "/ffmpeg")) return folder + "/ffmpeg";
        begin = end + 1;
    }
    return {};
}

std::vector<std::string> FfmpegArguments(const std::string& ffmpeg, const std::string& container, int width, int height,
                                         int fps, int crf)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string output = "/proc/self/fd/" + std::to_string(OutputFd);
    // Even sides for the 4:2:0 colour that every player takes (padded black while still RGB), then
    // RGB to YUV by the BT.709 matrix in the video range, which is what the stream's tags then say.
    const std::string filters = "pad=ceil(iw/2)*2:ceil(ih/2)*2,"
                                "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";
    std::vector<std::string> arguments = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    const auto add = [&arguments](std::initializer_list<std::string> more) { arguments.insert(arguments.end(), more); };
    add({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", std::to_string(fps), "-i", "pipe:0"});
    add({"-vf", filters, "-c:v", "libx264", "-crf", std::to_string(crf), "-pix_fmt", "yuv420p"});
    add({"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"});
    // The output's name, its descriptor, hides the extension from ffmpeg: the container is named.
    if (container == "mp4" || container == "mov") add({"-movflags", "+faststart"});
    add({"-f", container, output});
    return arguments;
}

TVideoEncoder::TVideoEncoder(const std::string& path, int width, int height, int fps, int crf)
    : FPath(path), FWidth(width), FHeight(height), FRow(size_t(width) * 3)
{
    const auto [container, ffmpeg] = VideoToolsFor(path);
    MakeTemporary();
    // Writing to a pipe whose reader has gone must fail with EPIPE, not end the host.
    std::signal(SIGPIPE, SIG_IGN);
    Start(FfmpegArguments(ffmpeg, container, width, height, fps, crf));
}

void TVideoEncoder::MakeTemporary()
{
    std::filesystem::path folder = std::filesystem::path(FPath).parent_path();
    if (folder.empty()) folder = ".";
    FName = std::filesystem::path(FPath).filename().string();
    FFolder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FFolder < 0) throw THostError("cannot write the video " + FPath + ": " + std::strerror(errno));
    RemoveAbandonedFreshFiles(FFolder, FName);
    FOutput = CreateFreshFile(FFolder, FName, 0666);
    if (FOutput.Fd >= 0 && !HoldFreshFile(FFolder, FOutput)) {
        const int error = errno;
        CloseIfOpen(FOutput.Fd);
        RemoveFreshFile(FFolder, FOutput);
        errno = error;
    }
    if (FOutput.Fd < 0) {
        const int error = errno;
        CloseIfOpen(FFolder);
        throw THostError("cannot write the video " + FPath + ": " + std::strerror(error));
    }
}

void TVideoEncoder::Start(std::vector<std::string> arguments)
{
    int input[2], errors[2];
    if (::pipe2(input, O_CLOEXEC) != 0) Fail(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(input[0]);
        ::close(input[1]);
        Fail(std::string("cannot start ffmpeg: ") + std::strerror(error));
    }
    // -nostdin only stops ffmpeg reading keys; the frames still come through pipe:0.
    std::vector<char*> words;
    for (std::string& argument : arguments) words.push_back(argument.data());
    words.push_back(nullptr);

    const pid_t host = ::getpid();
    FPid = ::fork();
    if (FPid == 0) ExecFfmpeg(host, input[0], errors[1], FOutput.Fd, words.data());
    const int forkError = errno;
    ::close(input[0]);
    ::close(errors[1]);
    FInput = input[1];
    FErrors = errors[0];
    if (FPid < 0) Fail(std::string("cannot start ffmpeg: ") + std::strerror(forkError));
    (void)::setpgid(FPid, FPid);
    ::fcntl(FInput, F_SETFL, ::fcntl(FInput, F_GETFL) | O_NONBLOCK);
    ::fcntl(FErrors, F_SETFL, ::fcntl(FErrors, F_GETFL) | O_NONBLOCK);
    FLastTaken = FLastBusy = TClock::now();
}

TVideoEncoder::~TVideoEncoder()
{
    Abandon();
}

// Stops ffmpeg if it still runs and releases everything; it may be called again, as each step
// leaves its member marked as done. The temporary file is removed unless PutInPlace has renamed
// it, and while the folder is still open, since the removal needs it.
void TVideoEncoder::Abandon()
{
    CloseIfOpen(FInput);
    // The test matters beyond saving work: kill with a pid of -1 would signal every process the
    // host is allowed to signal.
    if (FPid > 0) {
        ::kill(-FPid, SIGKILL);
        ::kill(FPid, SIGKILL);
        int status = 0;
        // Waiting collects the exit status, so no zombie is left behind.
        while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {}
        FPid = -1;
    }
    CloseIfOpen(FErrors);
    if (FFolder >= 0 && !FPlaced) RemoveFreshFile(FFolder, FOutput);
    CloseIfOpen(FOutput.Fd);
    CloseIfOpen(FFolder);
}

void TVideoEncoder::Fail(const std::string& reason)
{
    Abandon();
    throw THostError("cannot write the video " + FPath + ": " + reason);
}

// Takes whatever ffmpeg has said so far without blocking. It must be called regularly while ffmpeg
// runs, or a full message pipe would block ffmpeg.
void TVideoEncoder::ReadMessages()
{
    char buffer[4096];
    while (FErrors >= 0) {
        const ssize_t got = ::read(FErrors, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return;  // nothing more for now
        if (got == 0) {
            CloseIfOpen(FErrors);
            return;
        }
        FMessages.append(buffer, size_t(got));
        if (FMessages.size() > KeptMessageBytes) FMessages.erase(0, FMessages.size() - KeptMessageBytes);
    }
}

// Asks without waiting whether ffmpeg has ended, leaving its exit status in FStatus. FPid is then
// cleared, because the system may give the number to another process that Abandon must not kill.
bool TVideoEncoder::Reaped()
{
    if (FPid <= 0) return true;
    const pid_t ended = ::waitpid(FPid, &FStatus, WNOHANG);
    if (ended != FPid) return false;
    FPid = -1;
    return true;
}

// Waits for one slice at most, then checks for interruption, messages and a stall; callers repeat
// it until their own condition holds. With forInput it also wakes when the pipe has room.
void TVideoEncoder::Await(bool forInput)
{
    pollfd watched[3];
    nfds_t count = 0;
    if (forInput) watched[count++] = {FInput, POLLOUT, 0};
    if (FErrors >= 0) watched[count++] = {FErrors, POLLIN, 0};
    if (InterruptionFd() >= 0) watched[count++] = {InterruptionFd(), POLLIN, 0};
    // Once ffmpeg has closed its messages it is ending: look again soon for its exit.
    (void)::poll(watched, count, forInput || FErrors >= 0 ? PollMilliseconds : 10);
    ThrowIfInterrupted();
    ReadMessages();

    const TClock::time_point now = TClock::now();
    // Any change in processor time counts as work, so a slow encoder is not taken for a stopped
    // one.
    if (const long long ticks = CpuTicks(FPid); ticks != FLastTicks) {
        FLastTicks = ticks;
        FLastBusy = now;
    }
    if (forInput) {
        // The later of the two moments counts: with data last taken 12 s ago but work seen 3 s
        // ago, the idle time is 3 s.
        if (now - std::max(FLastBusy, FLastTaken) > IdleLimit)
            Fail("ffmpeg stopped reading frames (it took none and did no work for 10 s)");
        if (now - FLastTaken > SilentLimit) Fail("ffmpeg stopped reading frames (it took none for 10 minutes)");
    } else if (now - FLastBusy > IdleLimit) {
        Fail("ffmpeg stopped before the video was finished (it did no work for 10 s after the last frame)");
    }
}

void TVideoEncoder::Send(const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(FInput, data, size);
        if (written > 0) {
            data += written;
            size -= size_t(written);
            FLastTaken = FLastBusy = TClock::now();
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            Await(true);
            continue;
        }
        // ffmpeg has gone: what it said, once it has ended.
        CloseIfOpen(FInput);
        FLastBusy = TClock::now();
        while (!Reaped()) Await(false);
        ReadMessages();
        const std::string message = LastLine(FMessages);
        if (const std::string killed = EndedBySignal(FStatus); !killed.empty()) Fail(killed);
        Fail(message.empty() ? "ffmpeg stopped reading frames" : "ffmpeg: " + message);
    }
}

// `argb` must hold FWidth x FHeight pixels, row by row without padding. The top byte of each is
// dropped: 0xff102030 is sent as 0x10, 0x20, 0x30.
void TVideoEncoder::Write(const std::vector<uint32_t>& argb)
{
    // Once the input is closed, as after Finish, further frames are ignored.
    if (FInput < 0) return;
    // Send looks for an interruption only when the pipe is full, so each frame also checks here.
    ThrowIfInterrupted();
    for (int row = 0; row < FHeight; ++row) {
        const uint32_t* pixels = argb.data() + size_t(row) * size_t(FWidth);
        for (int column = 0; column < FWidth; ++column) {
            FRow[size_t(column) * 3] = uint8_t(pixels[column] >> 16);
            FRow[size_t(column) * 3 + 1] = uint8_t(pixels[column] >> 8);
            FRow[size_t(column) * 3 + 2] = uint8_t(pixels[column]);
        }
        Send(FRow.data(), FRow.size());
    }
}

void TVideoEncoder::Finish()
{
    CloseIfOpen(FInput);
    FLastBusy = TClock::now();
    while (!Reaped()) Await(false);
    ReadMessages();
    if (!WIFEXITED(FStatus) || WEXITSTATUS(FStatus) != 0) {
        const std::string message = LastLine(FMessages);
        if (WIFEXITED(FStatus) && WEXITSTATUS(FStatus) == 127) Fail("ffmpeg could not be run");
        if (const std::string killed = EndedBySignal(FStatus); !killed.empty()) Fail(killed);
        Fail(message.empty() ? "ffmpeg failed" : "ffmpeg: " + message);
    }
}

TBesideFile TVideoEncoder::Finished() const
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(FPath).parent_path();
    if (folder.empty()) folder = ".";
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    std::string shown = error ? folder.string() : absolute.lexically_normal().string();
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    return {shown, FName, FOutput};
}

void TVideoEncoder::Placed()
{
    FPlaced = true;
    Abandon();
}

// Call it after Finish has returned: Abandon kills an ffmpeg that still runs, which would leave an
// incomplete video under the final name.
void TVideoEncoder::PutInPlace()
{
    if (const auto refused = RenameFreshFile(FFolder, FOutput, FName)) Fail(*refused);
    // Set before Abandon, which would otherwise try to remove the file.
    FPlaced = true;
    Abandon();
}
