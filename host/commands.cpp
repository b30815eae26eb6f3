/*
 * Holds the one table that ties each subcommand's name to its help line and the function that runs
 * it. FindCommand searches the same table that Commands hands out, so a new subcommand needs only
 * its header and an entry here.
 */
#include "host/commands.h"

#include "host/player/farm_command.h"
#include "host/player/film_command.h"
#include "host/player/join_command.h"
#include "host/player/play_command.h"
#include "host/tools/check_command.h"
#include "host/tools/export_command.h"
#include "host/tools/lift_command.h"
#include "host/tools/retime_command.h"
#include "host/tools/template_command.h"

const std::vector<TCommand>& Commands()
{
    // Built on the first call, since the summaries are strings made at run time, and kept until
    // the program ends, so pointers from FindCommand stay valid.
    static const std::vector<TCommand> commands = {
        {"check", "a script's clearance over the terrain, its steps and path length", RunCheckCommand},
        {"export", ExportSummary(), RunExportCommand},
        {"retime", "a generated flight again at constant camera speed", RunRetimeCommand},
        {"lift", "a flight's camera raised smoothly where it is too close to the ground", RunLiftCommand},
        {"template", "a script to start a panorama or a flight from in the dialog", RunTemplateCommand},
        {"play", "a script's frames rendered: PNG frames, contact sheet, depth, video, or a player window",
         RunPlayCommand},
        {"film", "the film of a script in one run: retimed, lifted and played as its recipe says", RunFilmCommand},
        {"farm", "a film split into parts, and the Slurm job array or GNU parallel commands that render them",
         RunFarmCommand},
        {"join", "a farm's parts checked and joined into one film and one contact sheet", RunJoinCommand},
    };
    return commands;
}

const TCommand* FindCommand(const std::string& name)
{
    // Compares the text exactly, case included; if two entries shared a name, the earlier would
    // win.
    for (const TCommand& command : Commands())
        if (name == command.Name) return &command;
    return nullptr;
}
