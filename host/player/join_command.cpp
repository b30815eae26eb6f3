/*
 * Joins the videos of a farm's parts into one film and makes its contact sheet. The plan read from
 * the farm's folder drives everything: each part is checked against it first, then the sheet is
 * drawn in memory from the part frames, and ffmpeg joins the videos into a temporary file. Only
 * after ffmpeg succeeds is the sheet put in place, and the film is renamed last. Failures travel
 * as exceptions, and the external tools are run through one helper that reports an exit code.
 */
#include "host/player/join_command.h"

#include <QImage>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/kit/host_error.h"
#include "host/kit/option_table.h"
#include "host/player/contact_sheet.h"
#include "host/player/farm_plan.h"
#include "host/player/frame_files.h"
#include "host/player/play_command.h"
#include "host/player/play_output.h"
#include "host/player/play_record.h"
#include "host/player/video_encoder.h"
#include "util/file_bytes.h"

extern char** environ;

namespace {

struct TJoinOptions {
    std::string Folder;
    bool Help = false;
};

const TCommandLine<TJoinOptions>& JoinCommandLine()
{
    // The handler receives the argument that is no option; a second one is refused rather than
    // replacing the first.
    static const TCommandLine<TJoinOptions> line{{}, [](TJoinOptions& options, const std::string& argument) {
                                                     if (!options.Folder.empty())
                                                         throw THostError("join takes one folder, not '" + argument +
                                                                          "' too");
                                                     options.Folder = argument;
                                                 }};
    return line;
}

std::string JoinUsage()
{
    return "Usage: terrain-host join DIR\n"
           "\n"
           "Checks every part of the film that terrain-host farm split into DIR (DIR/farm.txt): each\n"
           "part's folder is there, its record is of the farm's script and options, every frame of its\n"
           "range is the file its play wrote whole, and its part.mp4 holds every frame. Then joins the\n"
           "part videos with ffmpeg's concat demuxer, without encoding them again, into the farm's film\n"
           "(DIR/film.mp4 unless farm was given --video) and makes DIR/sheet.png, the contact sheet of\n"
           "the whole film. A part that is missing or broken is named in one line and nothing is written:\n"
           "run its task again (it keeps the frames it has) and join again.\n"
           "\n"
           "Options:\n" +
           OptionsUsage(JoinCommandLine()) + "\nExit code: 0, 1 for an error.\n";
}

// Runs `words` (no shell) and waits; stdout into `output` when given. Its exit code, or -1.
int RunProgram(const std::vector<std::string>& words, std::string* output = nullptr)
{
    std::vector<char*> argv;
    // The argument array needs writable strings, so the words are copied. The pointers go into
    // `copies`, which must neither change nor go away before the spawn.
    std::vector<std::string> copies = words;
    for (std::string& word : copies) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2] = {-1, -1};
    // Close-on-exec keeps the child from inheriting the pipe's two original descriptors; the
    // duplicate made on descriptor 1 stays open across the exec.
    if (output && ::pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Reading from /dev/null, the program cannot take input meant for the terminal or wait for it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed first, or the read would never see the end of the output.
    // The pipe is drained before waitpid, since a child blocked on a full pipe would not exit.
    // After a failed spawn no writer is left, so the loop ends at once.
    if (output) {
        ::close(out[1]);
        char buffer[4096];
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;)
            if (got > 0)
                output->append(buffer, size_t(got));
            else if (errno != EINTR)
                break;
        ::close(out[0]);
    }
    // Tested only here so that the pipe is closed on this path too; there is no child to wait for.
    if (error != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A program ended by a signal has no exit code and gives -1, which cannot be mistaken for a
    // real code, as those run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The frames in a video, by counting its packets (no decoding); -1 when ffprobe cannot read it.
long VideoFrames(const std::string& path)
{
    std::string output;
    if (RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                    "stream=nb_read_packets", "-of", "csv=p=0", path},
                   &output) != 0)
        return -1;
    char* end = nullptr;
    const long frames = std::strtol(output.c_str(), &end, 10);
    // If strtol consumed nothing, there was no number: "120" followed by a newline gives 120,
    // empty output gives -1 rather than 0.
    return end != output.c_str() ? frames : -1;
}

// Callers have to test `read` before relying on the text, because the returned string alone does
// not tell a failed read from an empty file.
std::string ReadFileOrEmpty(const std::string& path, size_t limit, bool& read)
{
    TFileRead file = ReadRegularFile(path, limit);
    read = file.Status == TFileRead::Read;
    return std::move(file.Bytes);
}

// Checks part `k` whole; throws THostError naming it and what is wrong.
void CheckPart(const TFarmPlan& plan, const std::string& folder, size_t k)
{
    const TFarmPart& part = plan.Parts[k];
    const std::string name = "part " + std::to_string(k) + " (" + folder + ", frames " + std::to_string(part.First) +
                             " to " + std::to_string(part.Last) + ")";
    // This always throws, so code after a call can rely on the condition just tested; `record` is
    // dereferenced below on that ground.
    const auto broken = [&](const std::string& what) {
        throw THostError("join: " + name + " " + what + ": run its task again, it keeps the frames it has whole");
    };
    if (::access(folder.c_str(), F_OK) != 0) broken("is missing");
    const std::optional<TPlayRecord> record = ReadRecordIn(folder);
    if (!record) broken("has no " + std::string(PlayRecordName) + ", so no frame of it is finished");
    // Thrown directly, because the advice to run the task again is meant for unfinished or damaged
    // parts, not for a folder that belongs to other work.
    if (record->Script != plan.Script || record->Look != plan.Look)
        throw THostError("join: " + name + " holds frames of another script or other options than the farm's");
    for (int number = part.First; number <= part.Last; ++number) {
        const auto frame = record->Frames.find(number);
        const std::string file = FrameFileName("frame", number);
        if (frame == record->Frames.end()) broken("has no " + file + " yet");
        bool read = false;
        // The whole file is read and compared with the record, so a truncated or altered frame is
        // caught even though it still has the right name.
        const std::string bytes = ReadFileOrEmpty(InFolder(folder, file), size_t(2) << 30, read);
        if (!read || !(RecordedFileOf(bytes) == frame->second.Colour))
            broken("has a " + file + " that is missing or not the file its play wrote");
    }
    const std::string video = InFolder(folder, PartVideoName);
    const long frames = VideoFrames(video);
    // Both ends of the range count: frames 100 to 149 need 50 packets. The -1 of an unreadable
    // video fails the same test and selects the first message.
    if (frames != part.Last - part.First + 1)
        broken(frames < 0 ? "has no " + std::string(PartVideoName) + " that ffprobe reads"
                          : "has a " + std::string(PartVideoName) + " of " + std::to_string(frames) + " frames, not " +
                                std::to_string(part.Last - part.First + 1));
}

// ffmpeg's concat list: each path in single quotes, a quote in it closed, escaped and opened again.
std::string ConcatList(const std::vector<std::string>& videos)
{
    std::string list = "ffconcat version 1.0\n";
    for (const std::string& video : videos) list += "file " + ShellQuoted(video) + "\n";
    return list;
}

QImage FrameImage(const std::string& path)
{
    QImage image;
    if (!image.load(QString::fromStdString(path), "PNG"))
        throw THostError("join: cannot read " + path + " for the contact sheet");
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

int RunJoinCommand(const std::vector<std::string>& arguments)
{
    const TJoinOptions options = ParseCommandLine(JoinCommandLine(), arguments);
    if (options.Help) {
        std::fputs(JoinUsage().c_str(), stdout);
        return 0;
    }
    if (options.Folder.empty()) throw THostError("join needs DIR, the folder terrain-host farm wrote (see --help)");
    bool read = false;
    const std::string planPath = InFolder(options.Folder, FarmPlanName);
    // The plan is parsed even when reading failed; `read` is tested together with the result just
    // below.
    const std::optional<TFarmPlan> plan = ParsePlan(ReadFileOrEmpty(planPath, ScriptSizeLimit, read));
    if (!read || !plan)
        throw THostError("join: " + planPath + " is missing or is not the plan terrain-host farm writes");
    const std::string ffmpeg = VideoToolsFor(plan->Video).Ffmpeg;

    std::vector<std::string> videos;
    for (size_t k = 0; k < plan->Parts.size(); ++k) {
        const std::string folder = InFolder(options.Folder, "part-" + std::to_string(k));
        CheckPart(*plan, folder, k);
        // The concat demuxer resolves relative paths against the list's own folder, and the list
        // is written into DIR. With DIR given as "out", a relative "out/part-0/part.mp4" would be
        // looked for under "out/out".
        videos.push_back(std::filesystem::absolute(InFolder(folder, PartVideoName)).string());
    }

    // The whole film's sheet, from the frames it shows.
    const auto application = OffscreenApplication();
    const int first = plan->Parts.front().First;
    // This counts on the parts being in order and without gaps. For parts 100 to 149 and 150 to
    // 199, `first` is 100 and `total` is 100, and frame 160 has index 60 on the sheet.
    const int total = plan->Parts.back().Last - first + 1;
    const QImage firstFrame = FrameImage(InFolder(InFolder(options.Folder, "part-0"), FrameFileName("frame", first)));
    TContactSheet sheet(total, firstFrame.width(), firstFrame.height());
    LoadLabelFont(sheet.Layout());
    // The sheet is asked before a frame is loaded, so only the PNGs it shows are decoded.
    for (size_t k = 0; k < plan->Parts.size(); ++k)
        for (int number = plan->Parts[k].First; number <= plan->Parts[k].Last; ++number)
            if (sheet.Shows(number - first))
                sheet.Add(number - first, number,
                          FrameImage(InFolder(InFolder(options.Folder, "part-" + std::to_string(k)),
                                              FrameFileName("frame", number))));

    // ffmpeg writes beside the film under a hidden name, put in place once the sheet is.
    const std::filesystem::path film(plan->Video);
    const std::string list = InFolder(options.Folder, ".join-" + std::to_string(::getpid()) + ".ffconcat");
    // Kept in the film's own folder so that the final rename stays on one file system, and given
    // the film's extension because ffmpeg picks the container from it. For film.mp4 and process 42
    // the name is ".film.mp4.joining-42.mp4".
    const std::string joining = (film.parent_path() / ("." + film.filename().string() + ".joining-" +
                                                       std::to_string(::getpid()) + film.extension().string()))
                                    .string();
    if (const auto failure = ReplaceFile(list, ConcatList(videos), ScriptSizeLimit))
        throw THostError("join: cannot write " + list + ": " + *failure);
    // "-safe 0" is needed because the demuxer refuses absolute paths by default, and "-c copy"
    // moves the packets over without encoding them.
    const int status = RunProgram({ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "concat",
                                   "-safe", "0", "-i", list, "-c", "copy", "-movflags", "+faststart", joining});
    ::unlink(list.c_str());
    if (status != 0) {
        ::unlink(joining.c_str());
        throw THostError("join: ffmpeg could not join the parts' videos into " + plan->Video);
    }
    // Whatever fails while the sheet is written, the joined video is removed before the exception
    // goes on, and an existing film has not been touched yet.
    try {
        TOutputFolder folder(options.Folder);
        WritePng(sheet.Labelled(), folder, "sheet.png");
        folder.PutInPlace();
    } catch (...) {
        ::unlink(joining.c_str());
        throw;
    }
    if (::rename(joining.c_str(), plan->Video.c_str()) != 0) {
        // Saved first, since the unlink below may change errno before the message is built.
        const int error = errno;
        ::unlink(joining.c_str());
        throw THostError("join: cannot put " + plan->Video + " in place: " + std::strerror(error));
    }
    // The number in brackets is counted from the finished film, not summed from the plan; it reads
    // -1 if ffprobe fails on it.
    std::printf("Joined %zu parts, frames %d to %d, into %s (%ld frames), sheet %s\n", plan->Parts.size(), first,
                first + total - 1, plan->Video.c_str(), VideoFrames(plan->Video),
                InFolder(options.Folder, "sheet.png").c_str());
    return 0;
}
