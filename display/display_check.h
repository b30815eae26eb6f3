// Chooses, before any QApplication exists, the platform Qt is to start on: Qt aborts the whole
// process when the platform it picks cannot start, and the process is the host's. And keeps the start
// of Qt quiet in a session without a runtime folder.
#pragma once

#include <string>

struct TPlatformChoice {
    std::string Platform;  // Qt's platform name with its options ("xcb", "wayland", "offscreen", ...)
    std::string Why;       // when none can start: the reason for each candidate

    bool Usable() const { return !Platform.empty(); }
};

// The platforms QT_QPA_PLATFORM lists (";" between fallbacks), in order; without it, the session's
// (XDG_SESSION_TYPE) and then the other of X (DISPLAY) and Wayland (WAYLAND_DISPLAY). The first whose
// Qt plug-in is installed and whose display or device answers is chosen.
TPlatformChoice ChoosePlatform();

// Qt's command line for the application of a process that is to start on `platform`: the program's
// name, then "-platform NAME", which goes before every other choice of Qt's. Qt keeps argc and argv for
// the life of the application, so they are kept here for the life of the process; made once, before
// the process's one application.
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
