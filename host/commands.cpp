#include "host/commands.h"

#include "host/check_command.h"
#include "host/export_command.h"
#include "host/play_command.h"

const std::vector<TCommand>& Commands()
{
    static const std::vector<TCommand> commands = {
        {"check", "a script's clearance over the terrain, its steps and path length", RunCheckCommand},
        {"export", "a script's frames as csv, json, camera channels (chan) or geojson", RunExportCommand},
        {"play", "a script's frames rendered: PNG frames, contact sheet, depth, video, or a player window", RunPlayCommand},
    };
    return commands;
}

const TCommand* FindCommand(const std::string& name)
{
    for (const TCommand& command : Commands())
        if (name == command.Name)
            return &command;
    return nullptr;
}
