#include "host/close_when_shown.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "display/display_check.h"
#include "host/kit/host_error.h"

namespace {

// Closes the first dialog after its first paint: the close is queued, so the paint of the dialog and
// all its children (the map among them) completes and reaches the screen first.
class TFirstDialogCloser : public QObject {
public:
    explicit TFirstDialogCloser(bool reportTime) : FReportTime(reportTime) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!FDone && event->type() == QEvent::Paint) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog != nullptr && dialog->isVisible()) {
                FDone = true;
                QPointer<QDialog> target(dialog);
                QTimer::singleShot(0, this, [this, target] {
                    if (FReportTime)
                        std::fprintf(stderr, "terrain-host: map shown %.3f s after start\n",
                                     SecondsSinceProcessStart());
                    if (target) target->close();
                });
            }
        }
        return false;
    }

private:
    bool FReportTime;
    bool FDone = false;
};

}  // namespace

struct TCloseWhenShown::TState {
    explicit TState(bool reportTime) : Closer(reportTime)
    {
        // The host may have started Qt already (for --preview); there is one application.
        if (QCoreApplication::instance() == nullptr) Application.emplace(Argc, Argv);
        QCoreApplication::instance()->installEventFilter(&Closer);
    }
    // Qt gets the program's name alone: the host's options are not Qt's ("--plugin PATH" would be
    // taken for a Qt plug-in to load). Qt keeps argc and argv for the life of the application.
    static inline char Name[] = "terrain-host";
    static inline char* Argv[] = {Name, nullptr};
    static inline int Argc = 1;
    std::optional<QApplication> Application;
    TFirstDialogCloser Closer;
};

namespace {

// Qt ends the process when it finds no display; say so plainly instead.
bool HasDisplay()
{
    auto set = [](const char* name) { return !qEnvironmentVariableIsEmpty(name); };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

TCloseWhenShown::TCloseWhenShown(bool reportTime)
{
    if (QCoreApplication::instance() == nullptr && !HasDisplay())
        throw THostError("--close-when-shown needs a display (DISPLAY is not set)");
    const TRuntimeFolderNoteDropped quiet;
    FState = std::make_unique<TState>(reportTime);
}

TCloseWhenShown::~TCloseWhenShown() = default;

double SecondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks; the fields after it are plain numbers.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // starttime is field 22 of the line; fields counted from 3 after the name.
    for (int index = 3; index <= 22 && (fields >> field); ++index) {}
    const double startTicks = std::stod(field);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + now.tv_nsec * 1e-9 - startTicks / double(sysconf(_SC_CLK_TCK));
}
