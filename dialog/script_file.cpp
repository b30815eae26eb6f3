// Saving and loading animation scripts: the path, its parameters and the frames of the last
// generation in the INI sections "Path Parameters" and "Path Data".
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <span>
#include <string>

#include "dialog/path_controls.h"
#include "dialog/path_model.h"
#include "dialog/ui_prompts.h"
#include "flight/script_codec.h"

namespace {

QString LocalName(const std::string& fileName)
{
    return QFile::decodeName(QByteArray::fromStdString(fileName));
}

// The file's bytes; empty when it does not exist. False when it exists but cannot be read.
bool ReadFileBytes(const std::string& fileName, std::string& bytes)
{
    bytes.clear();
    QFile file(LocalName(fileName));
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.readAll().toStdString();
    return file.error() == QFileDevice::NoError;
}

}  // namespace

void TPathModel::SaveClick()
{
    const auto fileName = Prompts.AskSaveScriptName();
    if (!fileName) return;
    SaveScript(*fileName);
}

void TPathModel::LoadClick()
{
    const auto fileName = Prompts.AskOpenScriptName();
    if (!fileName) return;
    LoadScript(*fileName);
}

void TPathModel::SaveScript(const std::string& fileName)
{
    const std::string failure = "Unable to write to " + fileName;

    // The new text is built whole from the old file's, then replaces it in one rename: a save that
    // fails at any point leaves the old file as it was.
    std::string oldBytes;
    if (!ReadFileBytes(fileName, oldBytes)) {
        Prompts.ShowMessage(failure, TMessageIcon::Error);
        return;
    }
    TScriptPath path;
    path.PathType = FPathType;
    path.PointCount = FPointCount;
    std::copy_n(FControlPoints + 1, MaxPathPoints, path.ControlPoints.begin());
    std::copy_n(FViewPoints + 1, MaxPathPoints, path.ViewPoints.begin());
    path.Height = Controls.HeightValue();
    path.MinHeight = Controls.MinHeightValue();
    path.Speed = Controls.SpeedText();
    const int frames = FFrames ? std::clamp(FLastFrame + 1, 0, FrameCapacity) : 0;
    const std::string bytes = WriteScript(path, std::span(FFrames.get(), static_cast<size_t>(frames)), oldBytes);

    QSaveFile file(LocalName(fileName));
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
                         // Qt commits a file whose buffered tail could not be written (a full disk, a
                         // file-size limit): the flush is what reports it, so a failed one ends the save.
                         file.flush() && file.commit();
    if (!written) {
        file.cancelWriting();
        Prompts.ShowMessage(failure, TMessageIcon::Error);
    }
}

void TPathModel::LoadScript(const std::string& fileName)
{
    // Every way out of loading repaints the dialog, so the plan view shows the points now held.
    struct TRepaintOnExit {
        TPathControls& Controls;
        ~TRepaintOnExit() { Controls.RepaintDialog(); }
    } repaint{Controls};

    std::string bytes;
    ReadFileBytes(fileName, bytes);  // a file that cannot be read has no entries, like a missing one

    // The whole file is read and checked first: a script that fails anywhere changes nothing.
    const TScriptRead read = ReadScript(bytes);
    if (!read.Path) {
        std::string detail = "File: " + fileName;
        if (!read.Error.Entry.empty()) detail += "\nEntry: " + read.Error.Entry;
        Prompts.ShowDetailedMessage(read.Error.Message, detail, TMessageIcon::Error);
        return;
    }
    const TScriptPath& path = *read.Path;
    FPathType = path.PathType;
    FPointCount = path.PointCount;
    std::copy_n(path.ControlPoints.begin(), FPointCount, FControlPoints + 1);
    std::copy_n(path.ViewPoints.begin(), FPointCount, FViewPoints + 1);
    Controls.SetHeightValue(path.Height);
    Controls.SetMinHeightValue(path.MinHeight);
    Controls.SetSpeedText(path.Speed);

    if ((FPathType == ptFlight && FPointCount >= 4) || (FPathType != ptFlight && FPointCount >= 1))
        Controls.SetGenerateEnabled(true);
}
