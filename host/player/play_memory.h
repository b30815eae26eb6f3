// The memory a run of `play` holds at once, known before its first frame: the frames alive at once
// (one rendered, the others being written), the contact sheet and the streams that write the files.
// A run that could not have it is refused then, with one line, rather than failing in the middle.
#pragma once

#include <cstdint>
#include <string>

struct TPlayMemory {
    int FramesAtOnce = 1;      // frame images alive at once: the one rendered, the others being written
    uint64_t FrameBytes = 0;   // one frame image: its colours, and its depth when asked for
    uint64_t RenderBytes = 0;  // what the renderer holds beside the frame it renders
    uint64_t SheetBytes = 0;   // the contact sheet and one thumbnail
    uint64_t StreamBytes = 0;  // the PNG streams of the files being written and the video's row
    uint64_t Total() const { return uint64_t(FramesAtOnce) * FrameBytes + RenderBytes + SheetBytes + StreamBytes; }
};

// At most five frames at once (four being written while the next renders), as many as fit in 1 GiB
// together, and at least one: a frame larger than that is written before the next is rendered.
// `renderBytesPerPixel` is the renderer's own (TFrameRenderer::WorkingBytesPerPixel).
TPlayMemory PlanPlayMemory(int frameCount, int width, int height, bool depth, bool video, uint64_t renderBytesPerPixel);

// How much more memory the process can have: under its address-space and data limits, less what it
// holds, and no more than the system has free.
struct TMemoryRoom {
    uint64_t Bytes = UINT64_MAX;
    std::string Bound;  // what bounds it, '@' standing for the amount: "the system has only @ free"
};
TMemoryRoom MemoryRoom();
// Whether the process runs under an address-space or data-size limit (ulimit -v, -d).
bool UnderMemoryLimit();

// Throws THostError, in one line with both figures, when `memory` is more than `room`.
void CheckPlayMemory(const TPlayMemory& memory, const TMemoryRoom& room, int width, int height, bool depth);

// "1.5 GiB", "12 MiB".
std::string MemoryText(uint64_t bytes);
