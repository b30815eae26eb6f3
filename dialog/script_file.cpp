// Saving and loading animation scripts: the path, its parameters and the frames of the last
// generation in the INI sections "Path Parameters" and "Path Data".
#include <algorithm>
#include <span>
#include <string>

#include "dialog/path_controls.h"
#include "dialog/path_model.h"
#include "dialog/ui_prompts.h"
#include "flight/script_codec.h"
#include "util/file_bytes.h"

void TPathModel::SaveClick()
{
    const auto fileName = FPrompts.AskSaveScriptName();
    if (!fileName) return;
    SaveScript(*fileName);
}

void TPathModel::LoadClick()
{
    const auto fileName = FPrompts.AskOpenScriptName();
    if (!fileName) return;
    LoadScript(*fileName);
}

void TPathModel::SaveScript(const std::string& fileName)
{
    const auto fail = [&](const std::string& reason) {
        FPrompts.ShowDetailedMessage("Unable to write to " + fileName, "Reason: " + reason, TMessageIcon::Error);
    };

    // The new text is built whole from the old file's and then replaces it: a save that fails at any
    // point leaves the old file as it was.
    const TFileRead old = ReadRegularFile(fileName, ScriptSizeLimit);
    if (old.Status == TFileRead::Failed) return fail(old.Reason);
    TScriptPath path;
    path.PathType = FPathState.PathType();
    path.PointCount = FPathState.PointCount();
    std::copy_n(FPathState.ControlPoints() + 1, MaxPathPoints, path.ControlPoints.begin());
    std::copy_n(FPathState.ViewPoints() + 1, MaxPathPoints, path.ViewPoints.begin());
    path.Height = FControls.HeightValue();
    path.MinHeight = FControls.MinHeightValue();
    path.Speed = FControls.SpeedText();
    const int frames = FFrames ? std::clamp(FLastFrame + 1, 0, FrameCapacity) : 0;
    const std::string bytes = WriteScript(path, std::span(FFrames.get(), static_cast<size_t>(frames)), old.Bytes);

    if (const auto failure = ReplaceFile(fileName, bytes, ScriptSizeLimit)) fail(*failure);
}

void TPathModel::LoadScript(const std::string& fileName)
{
    // A load that fails anywhere shows one message and changes nothing: not the path, not the
    // controls, not the plan view, which keeps the curves of the last generation (a repaint would
    // take them away). A missing file holds no entries: "Invalid Path", as for one without a type.
    const TFileRead file = ReadRegularFile(fileName, ScriptSizeLimit);
    if (file.Status == TFileRead::Missing) {
        FPrompts.ShowDetailedMessage("Invalid Path", "File: " + fileName + "\nReason: " + file.Reason,
                                     TMessageIcon::Error);
        return;
    }
    if (file.Status == TFileRead::Failed) {
        FPrompts.ShowDetailedMessage("Unable to read " + fileName, "Reason: " + file.Reason, TMessageIcon::Error);
        return;
    }

    const TScriptRead read = ReadScript(file.Bytes);
    if (!read.Path) {
        std::string detail = "File: " + fileName;
        if (!read.Error.Entry.empty()) detail += "\nEntry: " + read.Error.Entry;
        FPrompts.ShowDetailedMessage(read.Error.Message, detail, TMessageIcon::Error);
        return;
    }
    const TScriptPath& path = *read.Path;
    FPathState.ReplaceFromScript(path);
    FControls.SetHeightValue(path.Height);
    FControls.SetMinHeightValue(path.MinHeight);
    FControls.SetSpeedText(path.Speed);

    const int32_t type = FPathState.PathType(), points = FPathState.PointCount();
    if ((type == ptFlight && points >= 4) || (type != ptFlight && points >= 1)) FControls.SetGenerateEnabled(true);
    // The plan view shows the points now held.
    FControls.RepaintDialog();
}
