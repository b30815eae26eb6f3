// Saving and loading animation scripts: the path, its parameters and the frames of the last
// generation in the INI sections "Path Parameters" and "Path Data".
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <optional>
#include <string>

#include "dialog/path_controls.h"
#include "dialog/path_model.h"
#include "dialog/ui_prompts.h"
#include "util/ini_file.h"
#include "util/number_text.h"
#include "util/str_stuff.h"

namespace {

constexpr const char* ParametersSection = "Path Parameters";
constexpr const char* DataSection = "Path Data";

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

std::string PointText(const TPathPoint& p)
{
    return FormatGeneral(p.X) + ":" + FormatGeneral(p.Y) + ":" + FormatGeneral(p.Z);
}

std::string FrameText(const TScriptFrame& f)
{
    return FormatGeneral(f.CameraX) + ":" + FormatGeneral(f.CameraY) + ":" + FormatGeneral(f.CameraZ) + ":" +
           FormatGeneral(f.TargetX) + ":" + FormatGeneral(f.TargetY) + ":" + FormatGeneral(f.TargetZ) + ":0:0:0";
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
    TIniDocument ini = TIniDocument::FromBytes(oldBytes);
    ini.EraseSection(ParametersSection);
    ini.EraseSection(DataSection);

    const TPathState& path = PathState;
    if (const char* typeName = PathTypeName(path.FPathType())) ini.Write(ParametersSection, "PathType", typeName);
    ini.Write(ParametersSection, "ControlPointCount", std::to_string(path.FPointCount()));
    const int points = std::clamp(path.FPointCount(), 0, MaxPathPoints);
    for (int n = 1; n <= points; ++n)
        ini.Write(ParametersSection, "Control Points" + std::to_string(n), PointText(path.FControlPoints()[n]));
    for (int n = 1; n <= points; ++n)
        ini.Write(ParametersSection, "View Points" + std::to_string(n), PointText(path.FViewPoints()[n]));
    ini.Write(ParametersSection, "Height", FormatGeneral(Controls.HeightValue()));
    ini.Write(ParametersSection, "MinHeight", FormatGeneral(Controls.MinHeightValue()));
    ini.Write(ParametersSection, "Speed", Controls.SpeedText());
    if (Frames) {
        const int last = std::min(LastFrame, LastFrameIndex);
        TIniDocument::TEntries frames;
        frames.reserve(static_cast<size_t>(std::max(last + 1, 0)));
        for (int m = 0; m <= last; ++m) frames.emplace_back("FRAME-" + std::to_string(m), FrameText(Frames[m]));
        ini.AppendSection(DataSection, frames);  // erased above: appended whole
    }

    const std::string bytes = ini.Serialise();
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
    const TIniDocument ini = TIniDocument::FromBytes(bytes);

    const auto pathType = PathTypeOf(ini.ReadString(ParametersSection, "PathType", ""));
    if (!pathType) {
        Prompts.ShowMessage("Invalid Path", TMessageIcon::Error);
        return;
    }

    // The model holds 32 pairs: a larger count keeps 32 and reads those, a negative one reads none.
    const int32_t count = ReadInteger(ini.ReadString(ParametersSection, "ControlPointCount", ""), 0);
    const int pairs = std::clamp(count, 0, MaxPathPoints);

    // Points are read over copies of the present ones, and the path is replaced by what was read
    // before any message and on every way out: a file that breaks off keeps the entries read up to
    // the break (the failing point's fields read before it included), the rest stays as it was.
    TPathPoint control[MaxPathPoints], view[MaxPathPoints];
    std::copy(PathState.FControlPoints() + 1, PathState.FControlPoints() + 1 + MaxPathPoints, control);
    std::copy(PathState.FViewPoints() + 1, PathState.FViewPoints() + 1 + MaxPathPoints, view);
    bool replaced = false;
    const auto replacePath = [&] {
        if (replaced) return;
        replaced = true;
        PathState.ReplaceFromScript(*pathType, count, control, view);
    };
    struct TReplaceOnExit {
        decltype(replacePath)& Replace;
        ~TReplaceOnExit() { Replace(); }
    } replaceOnExit{replacePath};
    const TErrorReport reportError = [&](const std::string& message) {
        replacePath();
        Prompts.ShowMessage(message, TMessageIcon::Error);
    };
    // Reads one point entry; false when loading must end there.
    const auto readPoint = [&](const std::string& key, TPathPoint& point) {
        const auto pieces = SplitText(ini.ReadString(ParametersSection, key, "0:0:0"), ":", reportError);
        if (!pieces || pieces->size() < 3) return false;
        float* const fields[3] = {&point.X, &point.Y, &point.Z};
        for (int k = 0; k < 3; ++k) {
            const auto value = ReadDecimal((*pieces)[k]);
            if (!value) {
                reportError("'" + (*pieces)[k] + "' is not a valid floating point value");
                return false;
            }
            *fields[k] = *value;
        }
        return true;
    };

    for (int n = 1; n <= pairs; ++n)
        if (!readPoint("Control Points" + std::to_string(n), control[n - 1])) return;
    if (count > MaxPathPoints) {
        reportError("'ControlPointCount' " + std::to_string(count) + " is above the limit of " +
                    std::to_string(MaxPathPoints) + " points");
        return;
    }
    for (int n = 1; n <= pairs; ++n)
        if (!readPoint("View Points" + std::to_string(n), view[n - 1])) return;
    replacePath();

    Controls.SetHeightValue(ReadInteger(ini.ReadString(ParametersSection, "Height", ""), 0));
    Controls.SetMinHeightValue(ReadInteger(ini.ReadString(ParametersSection, "MinHeight", ""), 0));
    Controls.SetSpeedText(ini.ReadString(ParametersSection, "Speed", "Moderate"));

    const int32_t type = PathState.FPathType(), points = PathState.FPointCount();
    if ((type == ptFlight && points >= 4) || (type != ptFlight && points >= 1))
        Controls.SetGenerateEnabled(true);
}
