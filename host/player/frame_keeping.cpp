/*
 * Decides which frames of an earlier run can be used again and builds the record this run leaves.
 * The constructor indexes the run's frames by number and file name, then splits the old record
 * into frames carried over and frames offered. Load moves an offered frame into the new record
 * once its files pass, and WriteRecord adds what the folder has written, so it has to come after
 * those writes.
 */
#include "host/player/frame_keeping.h"

#include <QImage>
#include <cstring>

#include "host/player/frame_files.h"
#include "util/file_bytes.h"

namespace {
// Far above a 16-bit frame of 16384 x 16384 pixels.
constexpr size_t FrameSizeLimit = size_t{2} << 30;

// The file's bytes when it is the one recorded.
std::optional<std::string> RecordedBytes(const std::string& path, const TRecordedFile& recorded)
{
    TFileRead read = ReadRegularFile(path, FrameSizeLimit);
    if (read.Status != TFileRead::Read || !(RecordedFileOf(read.Bytes) == recorded)) return std::nullopt;
    return std::move(read.Bytes);
}
}  // namespace

TFrameKeeping::TFrameKeeping(const std::string& folder, const std::vector<TScriptFrame>& frames, int firstNumber,
                             uint64_t script, uint64_t look, bool depth, bool resume)
    : FFolder(folder), FDepth(depth)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        const int number = firstNumber + int(i);
        FCameras[number] = CameraHash(frames[i]);
        FFiles[FrameFileName("frame", number)] = {number, true};
        if (depth) FFiles[FrameFileName("depth", number)] = {number, false};
    }
    FRecord.Script = script;
    FRecord.Look = look;
    const std::optional<TPlayRecord> old = ReadRecordIn(folder);
    // A frame's pixels follow from its camera and the look alone: a script edited elsewhere keeps the
    // frames whose camera it did not move.
    if (!old || old->Look != look) return;
    // With frames 10 to 19 in this run, a recorded frame 25 is carried over if the script hash is
    // the same and dropped if not. A recorded frame 12 that fails a condition below gets no entry
    // here and is recorded again only once its files are written.
    for (const auto& [number, frame] : old->Frames) {
        const auto camera = FCameras.find(number);
        if (camera == FCameras.end()) {
            // Another run's frame of the same script: still there, still recorded.
            if (old->Script == script) FRecord.Frames[number] = frame;
        } else if (resume && frame.Camera == camera->second && frame.Depth.has_value() == depth)
            FOffered[number] = frame;
    }
}

bool TFrameKeeping::Load(int number, int width, int height, TFrameImage& image)
{
    const auto offered = FOffered.find(number);
    if (offered == FOffered.end()) return false;
    const TRecordedFrame& frame = offered->second;
    const std::optional<std::string> colour =
        RecordedBytes(InFolder(FFolder, FrameFileName("frame", number)), frame.Colour);
    if (!colour) return false;
    // The depth file is only compared with its record; its pixels are not put into `image`.
    if (frame.Depth && !RecordedBytes(InFolder(FFolder, FrameFileName("depth", number)), *frame.Depth)) return false;
    QImage decoded;
    if (!decoded.loadFromData(reinterpret_cast<const uchar*>(colour->data()), qsizetype(colour->size()), "PNG") ||
        decoded.width() != width || decoded.height() != height)
        return false;
    // The row copies below take four bytes a pixel, which the PNG's own decoded format need not
    // have.
    decoded = decoded.convertToFormat(QImage::Format_RGB32);
    image.Width = width;
    image.Height = height;
    image.Argb.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(image.Argb.data() + size_t(y) * size_t(width), decoded.constScanLine(y), size_t(width) * 4);
    FRecord.Frames[number] = frame;
    return true;
}

void TFrameKeeping::WriteRecord(TOutputFolder& folder)
{
    for (const TOutputFolder::TWrittenFile& file : folder.Written()) {
        const auto found = FFiles.find(file.Name);
        if (found == FFiles.end()) continue;
        // The first of a frame's files creates the entry and the second finds it, so colour and
        // depth share one record in either order.
        TRecordedFrame& frame = FRecord.Frames[found->second.Number];
        frame.Camera = FCameras[found->second.Number];
        (found->second.Colour ? frame.Colour : frame.Depth.emplace()) = {file.Size, file.Hash};
    }
    const std::string text = RecordText(FRecord);
    folder.Write(PlayRecordName, [&text](const TByteSink& sink) { sink(text.data(), text.size()); });
}
