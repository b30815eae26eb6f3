// Watches a folder for scripts saved into it, on the event loop of the thread that makes it, and
// reports the one saved last. The folder is told apart from what was there when the watch began: only
// scripts written since are reported, each time they are written again.
//
// A save that renames a finished file into place (as the dialog saves) is seen through the folder's
// change notices, after a short pause that lets a burst of changes end; a file rewritten in place, or
// a file system that sends no notices, is seen by a look twice a second. A folder that goes (removed,
// renamed away) is said to be gone; once a folder is at its path again, the watch goes on in it.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "host/player/script_snapshot.h"

class QFileSystemWatcher;
class QTimer;

class TScriptWatch : public QObject {
public:
    // `saved` gets the path of the script changed last ("folder/name.srp"); `gone`, when given, gets
    // true when the folder has gone and false when one is there again.
    TScriptWatch(std::string folder, std::function<void(const std::string& path)> saved,
                 std::function<void(bool gone)> gone = {}, QObject* parent = nullptr);

private:
    void Look();
    // Whether the folder is there; watches it anew when it is another folder than the one watched.
    bool FolderThere();

    std::string FFolder;
    std::function<void(const std::string&)> FSaved;
    std::function<void(bool)> FGone;
    bool FWasGone = false;
    uint64_t FDevice = 0, FInode = 0;  // of the folder watched
    TScriptSnapshot FSeen;
    QFileSystemWatcher* FWatcher;
    QTimer* FSettle;
    QTimer* FPoll;
};
