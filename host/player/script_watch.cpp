#include "host/player/script_watch.h"

#include <QFileSystemWatcher>
#include <QTimer>
#include <sys/stat.h>

namespace {

// How long a burst of changes may pause before the folder is looked at.
constexpr int SettleMs = 50;
// How often the folder is looked at whatever it says.
constexpr int PollMs = 500;

}  // namespace

TScriptWatch::TScriptWatch(std::string folder, std::function<void(const std::string& path)> saved,
                           std::function<void(bool gone)> gone, QObject* parent)
    : QObject(parent), FFolder(std::move(folder)), FSaved(std::move(saved)), FGone(std::move(gone)),
      FSeen(TakeScriptSnapshot(FFolder)), FWatcher(new QFileSystemWatcher(this)), FSettle(new QTimer(this)),
      FPoll(new QTimer(this))
{
    FSettle->setSingleShot(true);
    FSettle->setInterval(SettleMs);
    connect(FSettle, &QTimer::timeout, this, [this] { Look(); });
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { FSettle->start(); });
    struct stat info {};
    if (::stat(FFolder.c_str(), &info) == 0) {
        FDevice = info.st_dev;
        FInode = info.st_ino;
    }
    FWatcher->addPath(QString::fromStdString(FFolder));
    FPoll->setInterval(PollMs);
    connect(FPoll, &QTimer::timeout, this, [this] { Look(); });
    FPoll->start();
}

bool TScriptWatch::FolderThere()
{
    struct stat info {};
    const bool there = ::stat(FFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (!there) {
        if (!FWasGone && FGone) FGone(true);
        FWasGone = true;
        return false;
    }
    if (FWasGone || info.st_dev != FDevice || info.st_ino != FInode) {
        // Notices come from the folder watched, which is not the one at the path now.
        FDevice = info.st_dev;
        FInode = info.st_ino;
        FWatcher->removePath(QString::fromStdString(FFolder));
        FWatcher->addPath(QString::fromStdString(FFolder));
        if (FWasGone && FGone) FGone(false);
        FWasGone = false;
    }
    return true;
}

void TScriptWatch::Look()
{
    // While the folder is gone, the scripts seen before it went stay the ones to tell changes from.
    if (!FolderThere()) return;
    TScriptSnapshot now = TakeScriptSnapshot(FFolder);
    const std::vector<std::string> changed = ChangedScripts(FSeen, now);
    FSeen = std::move(now);
    if (!changed.empty()) FSaved(FFolder + "/" + changed.back());
}
