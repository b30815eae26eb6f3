// The Qt application of the host's own windows (the player window, the live preview), started on a
// platform that can start: Qt aborts the process when the one it picks cannot.
#pragma once

#include <QApplication>
#include <memory>
#include <string>

// Creates the QApplication on the platform ChoosePlatform finds usable, numbers printed with '.'
// whatever the user's locale. Throws THostError "`option` needs a display: ..." when there is none.
std::unique_ptr<QApplication> StartWindowApplication(const std::string& option);
