// What the script file dialogs show of a file's type, found from its name alone.
#pragma once

#include <QFileIconProvider>

// Qt's own provider finds a file's type by reading the file's first bytes, on the dialog's thread.
// Some files never answer a read (the kernel's message log in /proc, for one), so merely showing their
// folder would hang the dialog and the host with it. This one reads no file: folders are folders, and
// a file's type follows its name's extension. Icons stay Qt's.
class TFileTypesByName : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override;
};
