// What a run learns from and leaves in play-record.txt: the frames an earlier run rendered that this
// one keeps (with --resume: their record matches the script frame's camera and the look, and their
// files are whole), and the record of the folder once this run's frames are in place.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/player/play_output.h"
#include "host/player/play_record.h"
#include "render/frame_renderer.h"

class TFrameKeeping {
public:
    // `frames` are the run's script frames as the script has them, the first numbered `firstNumber`;
    // `script` the ScriptHash of the whole script. Reads the folder's record; without `resume` no
    // frame is kept, but the record's other frames of the same script and look stay recorded.
    TFrameKeeping(const std::string& folder, const std::vector<TScriptFrame>& frames, int firstNumber, uint64_t script,
                  uint64_t look, bool depth, bool resume);

    // Reads the kept frame `number` into `image` (its colours at `width` x `height`), when its files
    // are still those recorded and its PNG decodes at that size; false: it is to be rendered.
    bool Load(int number, int width, int height, TFrameImage& image);

    // Writes the record of the frames kept, of those written into `folder` so far and of the others
    // recorded before, into `folder` as play-record.txt.
    void WriteRecord(TOutputFolder& folder);

private:
    std::string FFolder;
    bool FDepth;
    std::map<int, uint64_t> FCameras;  // the run's frames
    struct TFileOf {
        int Number;
        bool Colour;  // else the depth
    };
    std::map<std::string, TFileOf> FFiles;  // the run's frame files by name
    TPlayRecord FRecord;                    // what goes in place
    std::map<int, TRecordedFrame> FOffered;
};
