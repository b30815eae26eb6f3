/*
 * Splits the rendering of a script's film into tasks and writes the plan and the job that runs
 * them. It parses its own options and collects those of play and film as plain words, then reads
 * the first part's command as that part will, to learn the frames and the look. From these it
 * makes the parts, checks any part folders already there, and writes the files. The checks of
 * options, frames and old parts all come before the first folder is made, so a command they refuse
 * leaves no folder or job behind.
 */
#include "host/player/farm_command.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "flight/script_frames.h"
#include "host/kit/flight_tools.h"
#include "host/kit/host_error.h"
#include "host/player/farm_plan.h"
#include "host/player/film_command.h"
#include "host/player/play_options.h"
#include "host/player/play_output.h"
#include "host/player/play_record.h"
#include "host/player/video_encoder.h"
#include "util/file_bytes.h"

namespace {

struct TFarmOptions {
    std::string Script;
    // 0 means not given, which the command refuses.
    int Parts = 0;
    std::string OutDir;
    std::string Video;  // empty: DIR/film.mp4
    std::optional<TFrameRange> Frames;
    // The range as typed, kept for the messages.
    std::string FramesText;
    bool Slurm = false;
    bool Parallel = false;
    bool Film = false;  // the parts run film, not play
    bool Help = false;
    std::vector<std::string> PlayArguments;  // as given, for every part's play (or film)
};

using TRow = TOptionRow<TFarmOptions>;

// farm's own rows, then play's, which each part's play is given as the user gave them.
TCommandLine<TFarmOptions> FarmCommandLine()
{
    // Farm's own rows go in first, because the loop further down leaves out a passed option whose
    // name is already in the table.
    TOptionTable<TFarmOptions> rows = {
        TRow{"--parts", "N", "the parts to split the frames into, a task each (no more than the frames)",
             WholeNumberInto(&TFarmOptions::Parts)},
        TRow{"--out", "DIR",
             "the farm's folder: the job files, the plan, part-K/ of each part with its\n"
             "frames, record and part.mp4, and logs/",
             ValueInto(&TFarmOptions::OutDir)},
        TRow{"--frames", "A-B", "only the script's frames A to B, shared among the parts",
             [](TArgumentReader& reader, TFarmOptions& options) {
                 options.FramesText = reader.Value();
                 options.Frames = ReadFrameRange(options.FramesText);
             }},
        TRow{"--video", "FILE.mp4", "the joined film that join makes (default DIR/film.mp4)",
             ValueInto(&TFarmOptions::Video)},
        TRow{"--slurm", "", "write DIR/job.sh, a Slurm job array (the default)", FlagInto(&TFarmOptions::Slurm)},
        TRow{"--parallel", "", "write DIR/parts.txt, GNU parallel's commands, a line a part",
             FlagInto(&TFarmOptions::Parallel)},
        TRow{"--film", "",
             "each part runs terrain-host film (the flight timed and raised as its\n"
             "recipe and film's options say), not play",
             FlagInto(&TFarmOptions::Film)},
    };
    // Then play's rows and film's own, whose values go to each part as they were given; the part's
    // command reads them, and farm reads them as the first part will.
    std::vector<TOptionRow<TPlayOptions>> passed = PlayCommandLine().Options;
    // Film's rows are recast as play's row type so that one loop can handle both. Their reading
    // function stays empty, since that loop uses only the name, value, help and short form.
    for (const TOptionRow<TFilmOptions>& row : FilmCommandLine().Options)
        passed.push_back(
            {row.Name,
             row.Value,
             row.Help.rfind("\n", 0) == 0 ? "\n(with --film) " + row.Help.substr(1) : "(with --film) " + row.Help,
             {},
             row.Short});
    // `rows` grows as the loop runs, so the name check drops both the options farm has itself and
    // those of film that play has already supplied.
    for (const TOptionRow<TPlayOptions>& row : passed) {
        // A part writes files, always resumes and makes no recipe.
        bool own = row.Name == "--window" || row.Name == "--resume" || row.Name == "--save" || row.Name == "--show";
        for (const TRow& farm : rows) own = own || farm.Name == row.Name;
        if (own) continue;
        // The name and whether a value follows are captured by copy, since `passed` is gone by the
        // time an option is read.
        rows.push_back(
            {row.Name, row.Value, row.Help,
             [name = row.Name, takesValue = !row.Value.empty()](TArgumentReader& reader, TFarmOptions& options) {
                 // The row's name is stored, then the value as a word of its own and unchecked:
                 // --size 640x360 becomes two words. A bad value is found when the first part's
                 // command is read.
                 options.PlayArguments.push_back(name);
                 if (takesValue) options.PlayArguments.push_back(reader.Value());
             },
             row.Short});
    }
    return {rows, ScriptArgument(&TFarmOptions::Script)};
}

std::string FarmUsage()
{
    return "Usage: terrain-host farm SCRIPT --parts N --out DIR [--slurm | --parallel] [--frames A-B]\n"
           "                        [--video FILE.mp4] [--film] [play's or, with --film, film's options]\n"
           "\n"
           "Splits the film of a script into N parts of consecutive frames and writes the job that renders\n"
           "them, a part a task: DIR/job.sh, a Slurm job array (sbatch DIR/job.sh), or DIR/parts.txt, a\n"
           "GNU parallel command file (parallel --jobs J < DIR/parts.txt). Each task runs terrain-host play\n"
           "with the options given here, its frames, --out DIR/part-K, --video DIR/part-K/part.mp4 and\n"
           "--resume, from this folder, its output in DIR/logs/part-K.log; a task run again keeps the\n"
           "frames its part already has. Once every task has ended, terrain-host join DIR checks the parts\n"
           "and joins them into one film and one contact sheet. DIR/farm.txt is the plan join reads. With\n"
           "--film, each part runs terrain-host film instead, its flight timed and raised as film's options\n"
           "and the script's recipe say.\n"
           "\n"
           "Options:\n" +
           OptionsUsage(FarmCommandLine()) +
           "\n"
           "Exit code: 0, 1 for an error (nothing is written then).\n";
}

std::string Absolute(const std::string& path)
{
    // Makes the path independent of the working folder and removes "." and ".." by text alone,
    // without following links.
    return std::filesystem::absolute(path).lexically_normal().string();
}

// The frames the parts share: all, or --frames checked against the script.
TFarmPart FilmFrames(const TFarmOptions& options, int frameCount)
{
    // A script without frames gives {0, -1}, a count of 0, for which any positive --parts is too
    // many.
    if (!options.Frames) return {0, frameCount - 1};
    // Both ends of the range are included, so with 240 frames the highest Last is 239.
    if (options.Frames->Last >= frameCount)
        throw THostError("--frames " + options.FramesText + ": " + options.Script + " has frames 0 to " +
                         std::to_string(frameCount - 1));
    return {options.Frames->First, options.Frames->Last};
}

// A part folder that holds frames of another script or look would be resumed from the wrong film.
void RefuseForeignParts(const TFarmPlan& plan)
{
    for (size_t k = 0; k < plan.Parts.size(); ++k) {
        const std::string folder = PartFolder(plan, k);
        // A folder that yields no record is accepted, as on a first run. One whose script and look
        // both match is kept, so that its part can resume.
        const std::optional<TPlayRecord> record = ReadRecordIn(folder);
        if (record && (record->Script != plan.Script || record->Look != plan.Look))
            throw THostError(folder + " holds frames of another script or other options (its " +
                             std::string(PlayRecordName) + "); remove it or give another --out");
    }
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode)
{
    // ReplaceFile returns a reason only when it fails. The mode is set afterwards, on the file
    // that is then in place.
    if (const auto failure = ReplaceFile(path, text, ScriptSizeLimit))
        throw THostError("cannot write " + path + ": " + *failure);
    ::chmod(path.c_str(), mode);
}

}  // namespace

int RunFarmCommand(const std::vector<std::string>& arguments)
{
    static const TCommandLine<TFarmOptions> line = FarmCommandLine();
    TFarmOptions options = ParseCommandLine(line, arguments);
    // Answered before the checks for required options, so that --help works without a script,
    // --parts or --out.
    if (options.Help) {
        std::fputs(FarmUsage().c_str(), stdout);
        return 0;
    }
    RequireScript("farm", options.Script);
    if (options.Parts == 0) throw THostError("farm needs --parts N, the parts to split the frames into");
    if (options.OutDir.empty()) throw THostError("farm needs --out DIR for the parts and the job");
    // Refused for both kinds of job, unlike a line break in the other words, which is refused only
    // with --parallel.
    if (options.OutDir.find('\n') != std::string::npos || options.Video.find('\n') != std::string::npos)
        throw THostError("--out and --video cannot hold a line break");
    if (options.Slurm && options.Parallel) throw THostError("--slurm and --parallel each write a job: give one");
    // GNU parallel reads a command a line; a Slurm script keeps a line break inside its quotes.
    std::vector<std::string> words = options.PlayArguments;
    // The script's name is a word of the command as well, so it is checked together with the
    // options.
    words.push_back(options.Script);
    if (options.Parallel)
        for (const std::string& argument : words)
            if (argument.find('\n') != std::string::npos)
                throw THostError("--parallel writes a command a line: '" + argument.substr(0, argument.find('\n')) +
                                 "...' holds a line break; give --slurm or rename it");

    TFarmPlan plan;
    plan.Folder = Absolute(options.OutDir);
    plan.Video = Absolute(options.Video.empty() ? InFolder(options.OutDir, "film.mp4") : options.Video);
    if (VideoContainerOf(plan.Video).empty())
        throw THostError("--video needs a file name ending in " + VideoExtensions() + ", not '" + options.Video + "'");
    // The parts' command is read now as the first part will read it (over the script's recipe): the
    // frames it renders and the look it renders them with.
    const std::string part0 = PartFolder(plan, 0);
    // Part 0's command: the script, the passed options, then what farm sets itself. These last
    // cannot clash with the user's, as --out, --video and --resume never get into PlayArguments.
    // Neither does --frames, so the frames read below are the whole film's and FilmFrames can
    // check the range against them.
    std::vector<std::string> first = {options.Script};
    first.insert(first.end(), options.PlayArguments.begin(), options.PlayArguments.end());
    first.insert(first.end(), {"--out", part0, "--video", InFolder(part0, PartVideoName), "--resume"});
    std::vector<TScriptFrame> frames;
    TPlayOptions play;
    // Film times the flight itself, so its frames must be counted after that step; play's are
    // taken from the script as it stands.
    if (options.Film) {
        TFilmMade made = MakeFilmFrames(first);
        frames = std::move(made.Frames);
        play = std::move(made.Play);
    } else {
        std::string bytes;
        // Fills `bytes` with the script's content, from which the frames are then read, so this
        // call has to come first.
        play = ParsePlayOptions(first, bytes);
        frames = WithHostErrors([&] { return ReadPathData(bytes, options.Script); });
    }
    const TFarmPart film = FilmFrames(options, int(frames.size()));
    // Frames 10 to 19 are 10 frames, since both ends are included.
    const int count = film.Last - film.First + 1;
    // Must come before the split, so that no part is left without a frame: 3 parts of 2 frames are
    // refused here.
    if (options.Parts > count)
        throw THostError("--parts " + std::to_string(options.Parts) + ": " + options.Script +
                         (options.Film ? "'s film" : "") + " has " +
                         (options.Frames ? "only " + std::to_string(count) + " frames in " + options.FramesText
                                         : "only " + std::to_string(count) + (count == 1 ? " frame" : " frames")) +
                         ", and a part needs at least one");
    plan.Parts = SplitFrames(film.First, count, options.Parts);
    // Taken over all the frames read and not only the chosen range, so the hash stays the same
    // whatever --frames says.
    plan.Script = ScriptHash(frames);
    plan.Look = LookHash(play);
    // Needs the folder, parts and both hashes of the plan, and must come before the part folders
    // are prepared.
    RefuseForeignParts(plan);

    TFarmCommand command;
    // On Linux this link leads to the running executable, so the tasks start the same program
    // however this one was called.
    command.Program = std::filesystem::read_symlink("/proc/self/exe").string();
    // The script and the passed options may hold relative paths, which are kept as given and so
    // hold only from this folder.
    command.WorkingFolder = std::filesystem::current_path().string();
    command.Command = options.Film ? "film" : "play";
    command.PlayArguments = {options.Script};
    command.PlayArguments.insert(command.PlayArguments.end(), options.PlayArguments.begin(),
                                 options.PlayArguments.end());

    // Slurm does not create the folder of a job's log files, so it has to be there before the job
    // is submitted.
    PrepareOutputFolder(InFolder(plan.Folder, "logs"));
    // Made now, since each part's video is in its folder and play checks the video's folder first.
    for (size_t k = 0; k < plan.Parts.size(); ++k) PrepareOutputFolder(PartFolder(plan, k));
    const bool parallel = options.Parallel;
    const std::string job = InFolder(plan.Folder, parallel ? ParallelJobName : SlurmJobName);
    // The plan is written before the job, so that a failure here does not leave a job that join
    // has no plan for.
    WriteFile(InFolder(plan.Folder, FarmPlanName), PlanText(plan), 0644);
    // The Slurm script is made executable; parts.txt is only read by GNU parallel and stays a
    // plain file.
    WriteFile(job, parallel ? ParallelCommands(plan, command) : SlurmJobScript(plan, command), parallel ? 0644 : 0755);
    std::printf("Split frames %d to %d into %d parts in %s; %s, then terrain-host join %s\n", film.First, film.Last,
                options.Parts, plan.Folder.c_str(),
                (parallel ? "run parallel --jobs J < " + job : "submit sbatch " + job).c_str(), options.OutDir.c_str());
    return 0;
}
