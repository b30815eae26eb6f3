#include "host/player/window_application.h"

#include <QGuiApplication>
#include <clocale>
#include <optional>

#include "display/display_check.h"
#include "host/kit/host_error.h"

std::unique_ptr<QApplication> StartWindowApplication(const std::string& option)
{
    const TPlatformChoice choice = ChoosePlatform();
    if (!choice.Usable()) throw THostError(option + " needs a display: " + choice.Why);
    // Behind the platform chosen a fallback, as the plug-in has: should Qt's own connection fail
    // although the display answered a moment ago, Qt would otherwise end the process.
    const TQtCommandLine commandLine = QtCommandLineFor("terrain-host", choice.QtPlatforms());
    std::optional<TRuntimeFolderNoteDropped> quiet(std::in_place);
    HoldQtMessages();
    auto application = std::make_unique<QApplication>(commandLine.Argc, commandLine.Argv);
    const bool refused = choice.TookUnwantedFallback(QGuiApplication::platformName().toStdString());
    EndHoldingQtMessages(refused);
    quiet.reset();
    if (refused) {
        application.reset();
        throw THostError(option + " needs a display: Qt's own connection on '" + choice.Platform +
                         "' failed, though the display had answered a moment before");
    }
    std::setlocale(LC_NUMERIC, "C");
    return application;
}
