// The host's subcommands: `terrain-host COMMAND [options]`. Without a command, the host runs the
// plug-in (host/main.cpp).
#pragma once

#include <string>
#include <vector>

struct TCommand {
    const char* Name;
    std::string Summary;  // one line for the host's --help
    // Runs the command on the arguments after its name; returns the exit code. Throws THostError.
    int (*Run)(const std::vector<std::string>& arguments);
};

// Every subcommand, in the order --help lists them.
const std::vector<TCommand>& Commands();

// The command called `name`, or nullptr.
const TCommand* FindCommand(const std::string& name);
