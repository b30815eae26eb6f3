// Chooses, before any QApplication exists, the platform Qt is to start on: Qt aborts the whole
// process when the platform it picks cannot start, and the process is the host's. And keeps the start
// of Qt quiet in a session without a runtime folder.
#pragma once

#include <string>

struct TPlatformChoice {
    std::string Platform;  // Qt's platform name with its options ("xcb", "wayland", "offscreen", ...)
    std::string Why;       // when none can start: the reason for each candidate
    // What Qt falls back on when its own connection fails although the display answered the check
    // (a server that takes one client and no more, a moment's overload): "offscreen" behind a platform
    // that connects to a display server, where it is installed; empty otherwise.
    std::string Fallback;
    // Whether the list in QT_QPA_PLATFORM names the fallback after the chosen platform itself, so
    // that a run on it is what the user asked for.
    bool FallbackWanted = false;

    bool Usable() const { return !Platform.empty(); }
    // The platforms to name to Qt, in order: the chosen one, then the fallback.
    std::string QtPlatforms() const { return Fallback.empty() ? Platform : Platform + ";" + Fallback; }
    // Whether Qt, started on QtPlatforms(), took the fallback that the user did not ask for.
    bool TookUnwantedFallback(const std::string& startedPlatform) const
    {
        return !Fallback.empty() && !FallbackWanted && startedPlatform == Fallback;
    }
};

// The platforms QT_QPA_PLATFORM lists (";" between fallbacks), in order; without it, the session's
// (XDG_SESSION_TYPE) and then the other of X (DISPLAY) and Wayland (WAYLAND_DISPLAY). The first whose
// Qt plug-in is installed and whose display or device answers is chosen.
TPlatformChoice ChoosePlatform();

// From HoldQtMessages to EndHoldingQtMessages every message of Qt's is held; at the end they go on
// to the handler that was in place before, or are dropped: a start of Qt that is then refused says so
// in one line of its own, without Qt's. Not nested, on the thread that creates the application.
void HoldQtMessages();
void EndHoldingQtMessages(bool drop);

// Qt's command line for the application of a process that is to start on `platform`: the program's
// name, then "-platform NAME", which goes before every other choice of Qt's. Qt keeps argc and argv for
// the life of the application, so they are kept here for the life of the process; made before each
// application, of which a process has one at a time.
struct TQtCommandLine {
    int& Argc;
    char** Argv;
};
TQtCommandLine QtCommandLineFor(const char* program, const std::string& platform);

// While Qt's application is being created: in a session without XDG_RUNTIME_DIR (a login without a
// desktop, a container, a service) Qt prints a note on stderr that it uses a folder of its own
// instead, which it then makes and uses without fault. That note is dropped for the life of this
// object; every other message goes where it went before. Not nested, on the thread that creates the
// application.
class TRuntimeFolderNoteDropped {
public:
    TRuntimeFolderNoteDropped();
    ~TRuntimeFolderNoteDropped();
    TRuntimeFolderNoteDropped(const TRuntimeFolderNoteDropped&) = delete;
    TRuntimeFolderNoteDropped& operator=(const TRuntimeFolderNoteDropped&) = delete;
};
