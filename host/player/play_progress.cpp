/*
 * Draws a one-line bar that overwrites itself, with the rate and the time left taken from the
 * average since construction. Done decides on its own whether a call draws; Clear wipes the line
 * and lets the next Done draw without the redraw wait.
 */
#include "host/player/play_progress.h"

#include <string>
#include <unistd.h>

namespace {
constexpr auto Moment = std::chrono::milliseconds(500);
constexpr auto Redraw = std::chrono::milliseconds(100);
constexpr int BarWidth = 30;
}  // namespace

TPlayProgress::TPlayProgress(int total, std::FILE* stream)
    : FTotal(total), FStream(stream), FTerminal(::isatty(::fileno(stream)) == 1), FStart(TClock::now())
{}

TPlayProgress::~TPlayProgress()
{
    Clear();
}

void TPlayProgress::Done(int frames)
{
    if (!FTerminal) return;
    const TClock::time_point now = TClock::now();
    // The last frame skips the 100 ms wait, so that the bar ends full.
    if (now - FStart < Moment || (FDrawn && now - FLastDrawn < Redraw && frames < FTotal)) return;
    FLastDrawn = now;
    FDrawn = true;
    const double seconds = std::chrono::duration<double>(now - FStart).count();
    const double fps = frames / seconds;
    const int left = fps > 0 ? int((FTotal - frames) / fps + 0.5) : 0;
    // With 40 of 100 frames after 10 s, 12 of 30 places are filled and 15 s are left. A frames
    // value above FTotal would make the count of dots negative.
    const int filled = FTotal > 0 ? int(int64_t(BarWidth) * frames / FTotal) : BarWidth;
    const std::string bar = std::string(size_t(filled), '#') + std::string(size_t(BarWidth - filled), '.');
    std::fprintf(FStream, "\r[%s] %d/%d frames, %.1f fps, %d:%02d left \x1b[K", bar.c_str(), frames, FTotal, fps,
                 left / 60, left % 60);
    std::fflush(FStream);
}

void TPlayProgress::Clear()
{
    if (FDrawn) {
        std::fprintf(FStream, "\r\x1b[K");
        std::fflush(FStream);
        FDrawn = false;
    }
}
