/*
 * Splits a run of frames into parts and writes the shell text that renders them, either one batch
 * script or one line a part. Both are built on the same task line, so the two kinds of job run a
 * part alike. The plan also goes to text and back: the writer puts its fields in a fixed order and
 * the parser accepts that order alone, so the two must change together. Nothing here touches a
 * file.
 */
#include "host/player/farm_plan.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include "host/player/play_record.h"

namespace {

constexpr char FirstLine[] = "terrain-host farm plan 1";

// The words a task runs, its part's frames and files last; `partWord` stands for the part's number
// (a literal, or the shell's "$part").
std::string TaskLine(const TFarmPlan& plan, const TFarmCommand& command, const std::string& frames,
                     const std::string& partWord)
{
    // The shell joins the quoted folder and the bare part word into one word: '/f/part-'3 is
    // /f/part-3. The word stays outside the quotes so that "$part" still expands.
    const std::string part = ShellQuoted(plan.Folder + "/part-") + partWord;
    // With exec the program takes the shell's place, so its exit status is the task's. The
    // subcommand goes in unquoted and has to be a plain shell word.
    std::string line = "exec " + ShellQuoted(command.Program) + " " + command.Command;
    for (const std::string& argument : command.PlayArguments) line += " " + ShellQuoted(argument);
    line += " --frames " + frames + " --out " + part + " --video " + part + "/" + PartVideoName + " --resume";
    // The shell opens the log before it starts the program, so the logs folder must already exist.
    // A task run again starts its log afresh.
    return line + " >" + ShellQuoted(plan.Folder + "/logs/part-") + partWord + ".log 2>&1";
}

std::string Range(const TFarmPart& part)
{
    return std::to_string(part.First) + "-" + std::to_string(part.Last);
}

}  // namespace

std::vector<TFarmPart> SplitFrames(int first, int count, int parts)
{
    std::vector<TFarmPart> split;
    // Each bound is multiplied before it is divided, so parts meet without a gap: 10 frames from 0
    // in 3 parts give 0-2, 3-5 and 6-9. The product is 64-bit because count times parts can pass
    // an int. With more parts than frames some come out empty, Last one below First, which
    // ParsePlan refuses.
    for (int k = 0; k < parts; ++k)
        split.push_back({first + int(int64_t(count) * k / parts), first + int(int64_t(count) * (k + 1) / parts) - 1});
    return split;
}

std::string PartFolder(const TFarmPlan& plan, size_t part)
{
    return plan.Folder + "/part-" + std::to_string(part);
}

std::string ShellQuoted(const std::string& word)
{
    std::string quoted = "'";
    // The word it's becomes 'it'\''s'. An empty word becomes '', which still counts as an
    // argument.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string SlurmJobScript(const TFarmPlan& plan, const TFarmCommand& command)
{
    // Array indices start at 0, so three parts give 0-2. The plan must hold at least one part.
    const std::string last = std::to_string(plan.Parts.size() - 1);
    // sbatch reads its directives only up to the first command, so the #SBATCH lines have to stay
    // above set -u.
    std::string text = "#!/bin/bash\n"
                       "# The film's " +
                       std::to_string(plan.Parts.size()) +
                       " parts, a task each of a Slurm job array. Submit it with\n"
                       "#   sbatch [--cpus-per-task=N] [--partition=P] job.sh\n"
                       "# and, once every task has ended, join the parts with terrain-host join. A task run again\n"
                       "# keeps the frames its part already has. Each task's log: logs/part-K.log.\n"
                       "#SBATCH --job-name=terrain-film\n"
                       "#SBATCH --array=0-" +
                       last +
                       "\n"
                       "#SBATCH --output=/dev/null\n"
                       "set -u\n"
                       "part=${SLURM_ARRAY_TASK_ID:?submit this script with sbatch, which sets SLURM_ARRAY_TASK_ID}\n"
                       "case $part in\n";
    for (size_t k = 0; k < plan.Parts.size(); ++k)
        text += std::to_string(k) + ") frames=" + Range(plan.Parts[k]) + " ;;\n";
    text += "*) echo \"terrain-film: no part $part (0 to " + last + ")\" >&2; exit 1 ;;\nesac\n";
    text += "cd " + ShellQuoted(command.WorkingFolder) + " || exit 1\n";
    return text + TaskLine(plan, command, "\"$frames\"", "\"$part\"") + "\n";
}

std::string ParallelCommands(const TFarmPlan& plan, const TFarmCommand& command)
{
    std::string text;
    for (size_t k = 0; k < plan.Parts.size(); ++k)
        text += "cd " + ShellQuoted(command.WorkingFolder) + " && " +
                TaskLine(plan, command, Range(plan.Parts[k]), std::to_string(k)) + "\n";
    return text;
}

std::string PlanText(const TFarmPlan& plan)
{
    // Folder and video run raw to the end of their lines, so spaces in them survive but a newline
    // would not.
    std::string text = std::string(FirstLine) + "\nscript " + HashHex(plan.Script) + "\nlook " + HashHex(plan.Look) +
                       "\nfolder " + plan.Folder + "\nvideo " + plan.Video + "\n";
    for (const TFarmPart& part : plan.Parts)
        text += "part " + std::to_string(part.First) + " " + std::to_string(part.Last) + "\n";
    return text;
}

std::optional<TFarmPlan> ParsePlan(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != FirstLine) return std::nullopt;
    TFarmPlan plan;
    const auto field = [&](const std::string& name, std::string& value) {
        if (!std::getline(lines, line) || line.rfind(name + " ", 0) != 0) return false;
        value = line.substr(name.size() + 1);
        return !value.empty();
    };
    // The whole value must be hex digits: from_chars takes no 0x, and a leftover character or a
    // number over 64 bits is refused.
    const auto hex = [](const std::string& value, uint64_t& into) {
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), into, 16);
        return error == std::errc() && end == value.data() + value.size();
    };
    std::string script, look;
    if (!field("script", script) || !hex(script, plan.Script) || !field("look", look) || !hex(look, plan.Look) ||
        !field("folder", plan.Folder) || !field("video", plan.Video))
        return std::nullopt;
    while (std::getline(lines, line)) {
        TFarmPart part;
        char more = 0;
        // The trailing %c catches anything after the second number: "part 0 2" converts two fields
        // and passes, "part 0 2x" converts three and is refused, as is a blank line.
        if (std::sscanf(line.c_str(), "part %d %d%c", &part.First, &part.Last, &more) != 2 || part.First < 0 ||
            part.Last < part.First)
            return std::nullopt;
        plan.Parts.push_back(part);
    }
    if (plan.Parts.empty()) return std::nullopt;
    return plan;
}
