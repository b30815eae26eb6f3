/*
 * Reports how far a run has come, as a bar or as plain lines, a choice made once at construction.
 * Done takes the count of frames finished so far, not an increment. Both forms share the pace
 * estimate and the time of the last output, and nothing here locks, so calls on one object must
 * not overlap.
 */
#include "host/player/play_progress.h"

#include <string>
#include <unistd.h>

namespace {
constexpr auto Moment = std::chrono::milliseconds(500);
constexpr auto Redraw = std::chrono::milliseconds(100);
constexpr auto LineEvery = std::chrono::seconds(10);
constexpr int LinesInAll = 20;
constexpr int BarWidth = 30;

struct TPace {
    double Fps;
    int SecondsLeft;
};

// The rate is the average since the start: 50 of 200 frames in 10 seconds give 5 fps and 150 / 5 =
// 30 seconds left. With no time or no frames yet, both are 0.
TPace PaceOf(int frames, int total, double seconds)
{
    const double fps = seconds > 0 ? frames / seconds : 0;
    return {fps, fps > 0 ? int((total - frames) / fps + 0.5) : 0};
}
}  // namespace

TPlayProgress::TPlayProgress(int total, std::FILE* stream, bool terminal)
    : FTotal(total), FStream(stream), FTerminal(terminal), FStart(TClock::now()), FLastDrawn(FStart)
{}

TPlayProgress::TPlayProgress(int total, std::FILE* stream)
    : TPlayProgress(total, stream, ::isatty(::fileno(stream)) == 1)
{}

TPlayProgress::~TPlayProgress()
{
    Clear();
}

void TPlayProgress::Done(int frames)
{
    const TClock::time_point now = TClock::now();
    if (FTerminal)
        DrawBar(frames, now);
    else
        WriteLine(frames, now);
}

void TPlayProgress::DrawBar(int frames, TClock::time_point now)
{
    // The last frame skips the wait between redraws, but not the first half second, so a very
    // short run draws no bar.
    if (now - FStart < Moment || (FDrawn && now - FLastDrawn < Redraw && frames < FTotal)) return;
    FLastDrawn = now;
    FDrawn = true;
    const TPace pace = PaceOf(frames, FTotal, std::chrono::duration<double>(now - FStart).count());
    const int filled = FTotal > 0 ? int(int64_t(BarWidth) * frames / FTotal) : BarWidth;
    const std::string bar = std::string(size_t(filled), '#') + std::string(size_t(BarWidth - filled), '.');
    std::fprintf(FStream, "\r[%s] %d/%d frames, %.1f fps, %d:%02d left \x1b[K", bar.c_str(), frames, FTotal, pace.Fps,
                 pace.SecondsLeft / 60, pace.SecondsLeft % 60);
    std::fflush(FStream);
}

void TPlayProgress::WriteLine(int frames, TClock::time_point now)
{
    // A line each time another twentieth of the frames is done (every frame of a short run).
    const int step = (FTotal + LinesInAll - 1) / LinesInAll;
    // With 250 frames the step is 13, so going from 12 to 14 is due, as 14 / 13 exceeds 12 / 13. A
    // total of 0 makes the step 0, but the first test then ends the expression before the
    // division.
    const bool due = frames >= FTotal || frames / step > FLastLine / step || now - FLastDrawn >= LineEvery;
    if (!due || frames == FLastLine) return;
    FLastLine = frames;
    FLastDrawn = now;
    const TPace pace = PaceOf(frames, FTotal, std::chrono::duration<double>(now - FStart).count());
    std::fprintf(FStream, "play: %d/%d frames (%d %%), %.2f frames/s, %d:%02d left\n", frames, FTotal,
                 int(int64_t(100) * frames / FTotal), pace.Fps, pace.SecondsLeft / 60, pace.SecondsLeft % 60);
    std::fflush(FStream);
}

void TPlayProgress::Clear()
{
    if (FDrawn && FTerminal) {
        std::fprintf(FStream, "\r\x1b[K");
        std::fflush(FStream);
    }
    FDrawn = false;
}
