#include "host/commands.h"

const std::vector<TCommand>& Commands()
{
    static const std::vector<TCommand> commands = {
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
