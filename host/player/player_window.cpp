/*
 * Shows a flight of script frames and plays it against a clock, while a worker renders the
 * pictures. The timer, the slider and the keys change the current frame in FPlayback and then call
 * ShowFrame, which refreshes the labels, slider, plan and title and asks the worker for a picture.
 * The finished picture comes back through Delivered, which feeds its render time to FResolution
 * and hands it to the view. That timing decides how large the next picture is while the window
 * plays or the slider is dragged. RunPlayerWindow prepares the terrain, look and scene in the
 * order they depend on each other, then runs the event loop.
 */
#include "host/player/player_window.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <cmath>
#include <filesystem>

#include "host/dem/terrain_look.h"
#include "host/kit/flight_tools.h"
#include "host/kit/host_error.h"
#include "host/player/frame_slider.h"
#include "host/player/look_inputs.h"
#include "host/player/plan_inset.h"
#include "host/player/render_worker.h"
#include "host/player/view_layout.h"
#include "host/player/window_application.h"

// The rendered view: the latest frame at the frames' ratio, black bars around it, and a request for
// a new frame at its own size when resized.
class TPlayerView : public QWidget {
public:
    TPlayerView(QSize frameSize, QSize preferred, std::function<void()> resized)
        : FFrameSize(frameSize), FPreferred(preferred), FResized(std::move(resized))
    {
        setMinimumSize(160, 90);
        // Qt does not clear the background of such a widget, so paintEvent must cover the whole of
        // rect() itself; the black fill does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QSize sizeHint() const override { return FPreferred; }
    void SetImage(const QImage& image)
    {
        FImage = image;
        update();
    }
    QRect FrameRect() const { return FittedFrame(size(), FFrameSize); }
    // The frame's size in device pixels, so that a full frame is drawn pixel for pixel.
    QSize RenderSize() const
    {
        // The layout works in logical pixels: at a ratio of 1.5 a frame place of 640x360 is
        // rendered at 960x540.
        const qreal ratio = devicePixelRatioF();
        const QRect frame = FrameRect();
        return {std::max(1, int(frame.width() * ratio)), std::max(1, int(frame.height() * ratio))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect frame = FrameRect();
        painter.fillRect(rect(), Qt::black);
        // Until the first picture arrives, a pale area marks the frame's place.
        if (FImage.isNull()) {
            painter.fillRect(frame, QColor(206, 218, 230));
            return;
        }
        // A frame of another size (rendered smaller while playing, or before a resize has been
        // rendered) is scaled smoothly onto the frame's place.
        if (FImage.size() != RenderSize()) painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frame, FImage);
    }
    // The view can be resized before the window has a worker or a flight; RequestRender ignores
    // such calls.
    void resizeEvent(QResizeEvent*) override { FResized(); }

private:
    QSize FFrameSize;
    QSize FPreferred;
    std::function<void()> FResized;
    QImage FImage;
};

namespace {

// The view's first size: the frames' own, within 640 pixels across, so that the window fits a screen.
QSize PreferredViewSize(QSize frame)
{
    // A 1280x720 frame is halved to 640x360. A 100x100 frame keeps its scale of 1 but is raised to
    // 160 across, the view's minimum.
    const double scale = std::min(1.0, 640.0 / std::max(1, frame.width()));
    return {std::max(160, int(frame.width() * scale)), std::max(90, int(frame.height() * scale))};
}

}  // namespace

TPlayerWindow::TPlayerWindow(const THostTerrain& terrain, const TPlayScene& scene, const TPlayerSettings& settings)
    : FTerrain(terrain), FSettings(settings), FPlayback({}, 0), FGround(terrain.GridView()), FResolution(settings.Fps)
{
    FView = new TPlayerView(settings.FrameSize, PreferredViewSize(settings.FrameSize), [this] { RequestRender(); });
    FPlay = new QPushButton("Play");
    // With the focus on the button, the space bar would press it instead of reaching
    // keyPressEvent.
    FPlay->setFocusPolicy(Qt::NoFocus);
    FSlider = new TFrameSlider;
    FSlider->setRange(0, 0);
    FFrameLabel = new QLabel;
    FPlan = new TPlanInset(terrain, FPlayback.Frames());
    // The column beside the view keeps the plan's width whatever its texts say, so that the view
    // keeps its size from frame to frame.
    FClearanceLabel = new QLabel;
    FClearanceLabel->setWordWrap(true);
    FClearanceLabel->setFixedWidth(FPlan->sizeHint().width());
    FNote = new QLabel;
    FNote->setWordWrap(true);
    FNote->setFixedWidth(FPlan->sizeHint().width());
    FNote->hide();

    auto* controls = new QHBoxLayout;
    controls->addWidget(FPlay);
    controls->addWidget(FSlider, 1);
    controls->addWidget(FFrameLabel);
    auto* side = new QVBoxLayout;
    side->addWidget(FPlan);
    side->addWidget(FClearanceLabel);
    side->addWidget(FNote);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(FView, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(controls);

    // Ticks a few times a frame; the clock says which frame is due.
    FTimer = new QTimer(this);
    FTimer->setTimerType(Qt::PreciseTimer);
    // At 30 frames a second this is 8 ms, about four ticks a frame. Above 250 frames a second the
    // division gives 0, so it is held to 1 ms.
    FTimer->setInterval(std::max(1, 250 / std::max(1, settings.Fps)));
    connect(FTimer, &QTimer::timeout, this, [this] {
        const int before = FPlayback.Current();
        FPlayback.PlayTo(FClock.nsecsElapsed() * 1e-9, FSettings.Fps);
        // Most ticks find the same frame still due; showing it again would request a render of it
        // each time.
        if (FPlayback.Current() != before) ShowFrame();
    });
    connect(FPlay, &QPushButton::clicked, this, [this] { SetPlaying(!FPlayback.Playing()); });
    // The signal also comes when ShowFrame moves the slider. The value then equals the current
    // frame, and the comparison keeps the two from calling each other.
    connect(FSlider, &QSlider::valueChanged, this, [this](int value) {
        if (value != FPlayback.Current()) SeekTo(value);
    });
    // A drag renders fewer pixels while it lasts, like playing; letting go renders the full frame.
    connect(FSlider, &QSlider::sliderReleased, this, [this] { RequestRender(); });
    // Made after the widgets, as RequestRender takes a null FWorker to mean that nothing can be
    // rendered yet. The callback drops the frame index: whichever picture arrives is shown.
    FWorker = std::make_unique<TRenderWorker>(scene, settings.Fov, this,
                                              [this](int, QImage image, double seconds) { Delivered(image, seconds); });
    setFocusPolicy(Qt::StrongFocus);
    ShowFrame();
}

TPlayerWindow::~TPlayerWindow()
{
    FWorker.reset();  // before anything it renders for
}

// Can be called again with another flight. Playing stops first, so that no tick runs on the clock
// of the old flight, and the new playback is in place before the slider changes, because the
// slider's handler compares against it.
void TPlayerWindow::ShowFlight(const std::string& name, std::vector<TScriptFrame> frames, int firstNumber)
{
    SetPlaying(false);
    FScriptName = name;
    FPlayback = TPlayback(std::move(frames), firstNumber);
    FSlider->setRange(0, std::max(0, FPlayback.Count() - 1));
    // Narrowing the range may have pulled an old position to the new end and so sought there; this
    // brings both slider and playback back to the first frame.
    FSlider->setValue(0);
    // The widest caption this flight has, so that the slider keeps its length as the numbers change.
    const int last = firstNumber + FPlayback.Count() - 1;
    // For 240 frames numbered from 1 this measures "Frame 240 (1 to 240)".
    FFrameLabel->setMinimumWidth(
        FFrameLabel->fontMetrics().horizontalAdvance(QString("Frame %1 (%2 to %1)").arg(last).arg(firstNumber)));
    ShowFrame();
}

// The side column keeps its width, so the view takes the whole difference from the size hint. With
// 1920x1080 frames the view's hint is 640x360; a window 320 wider gives it 960x540, and the window
// grows 180 in height. The height is not let below the layout's minimum.
QSize TPlayerWindow::SizeForWidth(int width) const
{
    const QSize window = sizeHint(), view = FView->sizeHint();
    const int viewWidth = std::max(1, view.width() + width - window.width());
    const int viewHeight =
        int(std::lround(double(viewWidth) * FSettings.FrameSize.height() / std::max(1, FSettings.FrameSize.width())));
    return {width, std::max(minimumSizeHint().height(), window.height() - view.height() + viewHeight)};
}

// The playback is toggled only when its state differs, so asking for the present state is allowed;
// pausing a paused window still requests a full frame.
void TPlayerWindow::SetPlaying(bool playing)
{
    if (playing != FPlayback.Playing()) FPlayback.TogglePlaying();
    FPlay->setText(FPlayback.Playing() ? "Pause" : "Play");
    if (FPlayback.Playing()) {
        FClock.start();
        FTimer->start();
    } else {
        FTimer->stop();
        // Cleared before ShowTitle, which would otherwise go on naming the reduced size.
        FReducedTo = QSize();
        ShowTitle();
        RequestRender();  // the full frame
    }
}

void TPlayerWindow::SetTitleEnd(const QString& end)
{
    FSettings.Program = end;
    ShowTitle();
}

void TPlayerWindow::SetNote(const QString& note)
{
    FNote->setText(note);
    // A hidden label takes no room in the column.
    FNote->setVisible(!note.isEmpty());
}

QString TPlayerWindow::Note() const
{
    return FNote->text();
}

void TPlayerWindow::SeekTo(int index)
{
    FPlayback.Seek(index);
    // PlayTo counts from the frame sought, so the clock must start again with it. Otherwise a seek
    // to frame 100 after 4 seconds at 30 frames a second would show frame 220 at the next tick.
    if (FPlayback.Playing()) FClock.start();
    ShowFrame();
}

void TPlayerWindow::ShowFrame()
{
    if (FPlayback.Count() == 0) return;
    const int current = FPlayback.Current();
    const int last = FPlayback.FirstNumber() + FPlayback.Count() - 1;
    const QString frame =
        QString("Frame %1 (%2 to %3)").arg(FPlayback.CurrentNumber()).arg(FPlayback.FirstNumber()).arg(last);
    FFrameLabel->setText(frame);
    FClearanceLabel->setText(
        QString("Camera: %1").arg(QString::fromStdString(ClearanceText(FGround, FPlayback.Frame(current)))));
    if (FSlider->value() != current) FSlider->setValue(current);
    FPlan->SetCurrent(current);
    // Comes before ShowTitle, because it sets FReducedTo, which the title reads.
    RequestRender();
    ShowTitle();
}

void TPlayerWindow::ShowTitle()
{
    if (FPlayback.Count() == 0) {
        setWindowTitle(FSettings.Program);
        return;
    }
    QString title = QString("%1 - frame %2 - %3")
                        .arg(QString::fromStdString(FScriptName))
                        .arg(FPlayback.CurrentNumber())
                        .arg(FSettings.Program);
    if (FReducedTo.isValid())
        title += QString(" - playing at %1x%2 to keep %3 frames/s")
                     .arg(FReducedTo.width())
                     .arg(FReducedTo.height())
                     .arg(FSettings.Fps);
    setWindowTitle(title);
}

// Qt clears the slider's down state before it emits sliderReleased, so the request made on release
// already counts as still and gets the full size, unless the flight is playing.
bool TPlayerWindow::Moving() const
{
    return FPlayback.Playing() || FSlider->isSliderDown();
}

void TPlayerWindow::RequestRender()
{
    if (!FWorker || FPlayback.Count() == 0) return;
    const QSize full = FView->RenderSize();
    QSize size = full;
    if (Moving()) {
        size = FResolution.WhilePlaying(full);
        // Only playing puts a size in the title. A drag while paused also renders smaller, but
        // leaves this invalid.
        FReducedTo = size != full && FPlayback.Playing() ? size : QSize();
    }
    FWorker->Request(FPlayback.Current(), FPlayback.Frame(FPlayback.Current()), size.width(), size.height());
}

void TPlayerWindow::Delivered(const QImage& image, double seconds)
{
    // Counts the picture's own pixels, not the view's, which may have been resized since the
    // request. Full and reduced frames thus feed the same time per pixel.
    FResolution.Rendered(int64_t(image.width()) * image.height(), seconds);
    FView->SetImage(image);
}

void TPlayerWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space: SetPlaying(!FPlayback.Playing()); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Pausing first keeps the clock from carrying the flight on from the frame stepped to.
        SetPlaying(false);
        SeekTo(FPlayback.Current() + (event->key() == Qt::Key_Left ? -1 : 1));
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        SetPlaying(false);
        SeekTo(event->key() == Qt::Key_Home ? 0 : FPlayback.Count() - 1);
        break;
    case Qt::Key_Escape:
    case Qt::Key_Q: close(); break;
    default: QWidget::keyPressEvent(event);
    }
}

void TPlayerWindow::hideEvent(QHideEvent* event)
{
    // A paused window is left alone, since SetPlaying(false) would request one more render for a
    // window nobody sees.
    if (FPlayback.Playing()) SetPlaying(false);
    QWidget::hideEvent(event);
}

int RunPlayerWindow(const TPlayOptions& options, const std::vector<TScriptFrame>& frames, int firstNumber,
                    const std::function<THostTerrain(std::string& name)>& load)
{
    // Declared first so that it is destroyed last: the widgets below need a living application.
    const auto application = StartWindowApplication("--window");
    std::string terrainName;
    THostTerrain terrain = load(terrainName);
    // The look of the frames as `play --out` renders them: exaggerated, the sun placed, the drape read.
    std::vector<TScriptFrame> played = frames;
    // Must come before the settings and the warnings, which both work on the exaggerated heights;
    // the water level, for one, is placed by them.
    Exaggerate(options.HeightFactor(), terrain, played, firstNumber);
    TRenderSettings look = RenderSettingsFor(options, terrain);
    // The scene does not own the drape its settings refer to, so the inputs are declared before it
    // and outlive it, as the terrain does.
    const TLookInputs inputs(options, terrain);
    inputs.Apply(look);
    PrintFlightWarnings(FlightWarningsOver(played, terrain.GridView()), terrainName, firstNumber);
    const TPlayScene scene(terrain, look);
    TPlayerSettings settings;
    settings.Fov = options.FieldOfView();
    settings.FrameSize = QSize(options.Width(), options.Height());
    settings.Fps = options.FramesPerSecond();
    TPlayerWindow window(terrain, scene, settings);
    window.ShowFlight(std::filesystem::path(options.Script).filename().string(), played, firstNumber);
    window.show();
    return application->exec() == 0 ? 0 : 1;
}
