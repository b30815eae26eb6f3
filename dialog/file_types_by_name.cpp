/*
 * Describes a file by the MIME type of its extension and leaves folders to the base class.
 */
#include "dialog/file_types_by_name.h"

#include <QFileInfo>
#include <QMimeDatabase>

QString TFileTypesByName::type(const QFileInfo& info) const
{
    if (info.isDir()) return QFileIconProvider::type(info);  // "Folder" or "Drive": from the name too
    const QMimeType mimeType = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // A type without a description shows its MIME name.
    return mimeType.comment().isEmpty() ? mimeType.name() : mimeType.comment();
}
