#include "host/player/window_application.h"

#include <clocale>
#include <optional>

#include "display/display_check.h"
#include "host/dem/host_error.h"

std::unique_ptr<QApplication> StartWindowApplication(const std::string& option)
{
    const TPlatformChoice choice = ChoosePlatform();
    if (!choice.Usable()) throw THostError(option + " needs a display: " + choice.Why);
    const TQtCommandLine commandLine = QtCommandLineFor("terrain-host", choice.Platform);
    std::optional<TRuntimeFolderNoteDropped> quiet(std::in_place);
    auto application = std::make_unique<QApplication>(commandLine.Argc, commandLine.Argv);
    quiet.reset();
    std::setlocale(LC_NUMERIC, "C");
    return application;
}
