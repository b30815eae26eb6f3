#include "host/player/window_application.h"

#include <clocale>
#include <optional>

#include "display/display_check.h"
#include "host/dem/host_error.h"

std::unique_ptr<QApplication> StartWindowApplication(const std::string& option)
{
    const TPlatformChoice choice = ChoosePlatform();
    if (!choice.Usable()) throw THostError(option + " needs a display: " + choice.Why);
    // The platform found is named on Qt's command line, ahead of every other choice of Qt's. Qt keeps
    // argc and argv for the life of the application: all static.
    static std::string platform;
    static char name[] = "terrain-host";
    static char platformOption[] = "-platform";
    static char* argv[4] = {};
    static int argc = 0;
    platform = choice.Platform;
    argv[0] = name;
    argv[1] = platformOption;
    argv[2] = platform.data();
    argc = 3;
    std::optional<TRuntimeFolderNoteDropped> quiet(std::in_place);
    auto application = std::make_unique<QApplication>(argc, argv);
    quiet.reset();
    std::setlocale(LC_NUMERIC, "C");
    return application;
}
