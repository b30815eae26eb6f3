// A film split into parts for a render farm: which frames each part renders, where it writes them,
// and the job files that run every part as a task (a Slurm job array, a GNU parallel command file).
// farm writes the plan into its folder as farm.txt; join reads it back to check and join the parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr char FarmPlanName[] = "farm.txt";
inline constexpr char SlurmJobName[] = "job.sh";
inline constexpr char ParallelJobName[] = "parts.txt";
inline constexpr char PartVideoName[] = "part.mp4";

struct TFarmPart {
    int First = 0;  // script frame numbers, both included
    int Last = 0;
};

struct TFarmPlan {
    uint64_t Script = 0;  // the record's hashes every part must carry
    uint64_t Look = 0;
    std::string Folder;  // absolute
    std::string Video;   // the joined film, absolute
    std::vector<TFarmPart> Parts;
};

// `count` frames from `first` shared among `parts` parts, each as many as the next or one more.
std::vector<TFarmPart> SplitFrames(int first, int count, int parts);

// "DIR/part-K".
std::string PartFolder(const TFarmPlan& plan, size_t part);

// `word` as one word of a POSIX shell's command line, whatever it holds: in single quotes, each
// single quote in it closed, escaped and opened again.
std::string ShellQuoted(const std::string& word);

// What each task runs: `program` play (or film) with `playArguments` (SCRIPT and play's options as the user
// gave them), its part's --frames, --out, --video and --resume, from the folder `workingFolder`
// (where the user's relative paths mean what they meant), its output into DIR/logs/part-K.log.
struct TFarmCommand {
    std::string Program;
    std::string Command = "play";  // or "film"
    std::string WorkingFolder;
    std::vector<std::string> PlayArguments;
};

// The Slurm batch script of a job array, a task a part: submit it with sbatch.
std::string SlurmJobScript(const TFarmPlan& plan, const TFarmCommand& command);
// GNU parallel's input: one shell command line a part.
std::string ParallelCommands(const TFarmPlan& plan, const TFarmCommand& command);

std::string PlanText(const TFarmPlan& plan);
std::optional<TFarmPlan> ParsePlan(const std::string& text);
