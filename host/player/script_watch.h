// Watches a folder for scripts saved into it, on the event loop of the thread that makes it, and
// reports the one saved last. The folder is told apart from what was there when the watch began: only
// scripts written since are reported, each time they are written again.
//
// A save that renames a finished file into place (as the dialog saves) is seen through the folder's
// change notices, after a short pause that lets a burst of changes end; a file rewritten in place, or
// a file system that sends no notices, is seen by a look twice a second.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "host/player/script_snapshot.h"

class QFileSystemWatcher;
class QTimer;

class TScriptWatch : public QObject {
public:
    // `saved` gets the path of the script changed last ("folder/name.srp").
    TScriptWatch(std::string folder, std::function<void(const std::string& path)> saved, QObject* parent = nullptr);

private:
    void Look();

    std::string FFolder;
    std::function<void(const std::string&)> FSaved;
    TScriptSnapshot FSeen;
    QFileSystemWatcher* FWatcher;
    QTimer* FSettle;
    QTimer* FPoll;
};
