// Chooses, before any QApplication exists, the platform Qt is to start on: Qt aborts the whole
// process when the platform it picks cannot start, and the process is the host's.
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
