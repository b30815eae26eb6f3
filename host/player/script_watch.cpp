#include "host/player/script_watch.h"

#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// How long a burst of changes may pause before the folder is looked at.
constexpr int SettleMs = 50;
// How often the folder is looked at whatever it says.
constexpr int PollMs = 500;

}  // namespace

TScriptWatch::TScriptWatch(std::string folder, std::function<void(const std::string& path)> saved, QObject* parent)
    : QObject(parent), FFolder(std::move(folder)), FSaved(std::move(saved)), FSeen(TakeScriptSnapshot(FFolder)),
      FWatcher(new QFileSystemWatcher(this)), FSettle(new QTimer(this)), FPoll(new QTimer(this))
{
    FSettle->setSingleShot(true);
    FSettle->setInterval(SettleMs);
    connect(FSettle, &QTimer::timeout, this, [this] { Look(); });
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { FSettle->start(); });
    FWatcher->addPath(QString::fromStdString(FFolder));
    FPoll->setInterval(PollMs);
    connect(FPoll, &QTimer::timeout, this, [this] { Look(); });
    FPoll->start();
}

void TScriptWatch::Look()
{
    TScriptSnapshot now = TakeScriptSnapshot(FFolder);
    const std::vector<std::string> changed = ChangedScripts(FSeen, now);
    FSeen = std::move(now);
    if (!changed.empty()) FSaved(FFolder + "/" + changed.back());
}
