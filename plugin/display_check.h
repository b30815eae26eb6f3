// Finds out, before any QApplication exists, whether Qt could open its display: Qt aborts the whole
// process when it cannot, and the process is the host's.
#pragma once

#include <string>

// True when the platform Qt would choose can be opened; otherwise false with the reason in why.
bool DisplayUsable(std::string& why);
