#include "host/player/player_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QTimer>
#include <clocale>
#include <filesystem>
#include <optional>

#include "display/display_check.h"
#include "host/dem/host_error.h"
#include "host/player/drape_loader.h"
#include "host/player/plan_inset.h"
#include "host/player/render_worker.h"

// The rendered view: shows the latest frame and asks for a new one at its own size when resized.
class TPlayerView : public QWidget {
public:
    TPlayerView(QSize preferred, std::function<void()> resized) : FPreferred(preferred), FResized(std::move(resized))
    {
        setMinimumSize(160, 90);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QSize sizeHint() const override { return FPreferred; }
    void SetImage(const QImage& image)
    {
        FImage = image;
        update();
    }
    QSize RenderSize() const
    {
        const qreal ratio = devicePixelRatioF();
        return {std::max(1, int(width() * ratio)), std::max(1, int(height() * ratio))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (FImage.isNull())
            painter.fillRect(rect(), QColor(206, 218, 230));
        else
            painter.drawImage(rect(), FImage);  // stretched for the moment a resize takes to render
    }
    void resizeEvent(QResizeEvent*) override { FResized(); }

private:
    QSize FPreferred;
    std::function<void()> FResized;
    QImage FImage;
};

TPlayerWindow::TPlayerWindow(const THostTerrain& terrain, const TPlayOptions& options, std::vector<TScriptFrame> frames,
                             int firstNumber)
    : FPlayback(std::move(frames), firstNumber), FScriptName(std::filesystem::path(options.Script).filename().string()),
      FGround(terrain.GridView()), FScene(terrain, RenderSettingsFor(options, terrain))
{
    FView = new TPlayerView(QSize(options.Width, options.Height), [this] { RequestRender(); });
    FPlay = new QPushButton("Play");
    FPlay->setFocusPolicy(Qt::NoFocus);
    FSlider = new QSlider(Qt::Horizontal);
    FSlider->setRange(0, std::max(0, FPlayback.Count() - 1));
    FSlider->setFocusPolicy(Qt::NoFocus);
    FFrameLabel = new QLabel;
    FClearanceLabel = new QLabel;
    FPlan = new TPlanInset(terrain, FPlayback.Frames());

    auto* controls = new QHBoxLayout;
    controls->addWidget(FPlay);
    controls->addWidget(FSlider, 1);
    controls->addWidget(FFrameLabel);
    auto* side = new QVBoxLayout;
    side->addWidget(FPlan);
    side->addWidget(FClearanceLabel);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(FView, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(controls);

    FTimer = new QTimer(this);
    FTimer->setInterval(1000 / 30);
    connect(FTimer, &QTimer::timeout, this, [this] {
        FPlayback.Tick();
        ShowFrame();
    });
    connect(FPlay, &QPushButton::clicked, this, [this] { SetPlaying(!FPlayback.Playing()); });
    connect(FSlider, &QSlider::valueChanged, this, [this](int value) {
        if (value != FPlayback.Current()) {
            FPlayback.Seek(value);
            ShowFrame();
        }
    });
    FWorker = std::make_unique<TRenderWorker>(FScene, options.Fov, this,
                                              [this](int index, QImage image) { Delivered(index, image); });
    setFocusPolicy(Qt::StrongFocus);
    ShowFrame();
}

TPlayerWindow::~TPlayerWindow()
{
    FWorker.reset();  // before the scene it renders
}

void TPlayerWindow::SetPlaying(bool playing)
{
    if (playing != FPlayback.Playing()) FPlayback.TogglePlaying();
    FPlay->setText(FPlayback.Playing() ? "Pause" : "Play");
    if (FPlayback.Playing())
        FTimer->start();
    else
        FTimer->stop();
}

void TPlayerWindow::ShowFrame()
{
    const int current = FPlayback.Current();
    const int last = FPlayback.FirstNumber() + FPlayback.Count() - 1;
    const QString frame =
        QString("Frame %1 (%2 to %3)").arg(FPlayback.CurrentNumber()).arg(FPlayback.FirstNumber()).arg(last);
    FFrameLabel->setText(frame);
    FClearanceLabel->setText(
        QString("Camera: %1").arg(QString::fromStdString(ClearanceText(FGround, FPlayback.Frame(current)))));
    setWindowTitle(QString("%1 - frame %2 - terrain-host play")
                       .arg(QString::fromStdString(FScriptName))
                       .arg(FPlayback.CurrentNumber()));
    if (FSlider->value() != current) FSlider->setValue(current);
    FPlan->SetCurrent(current);
    RequestRender();
}

void TPlayerWindow::RequestRender()
{
    if (!FWorker) return;
    const QSize size = FView->RenderSize();
    FWorker->Request(FPlayback.Current(), FPlayback.Frame(FPlayback.Current()), size.width(), size.height());
}

void TPlayerWindow::Delivered(int, const QImage& image)
{
    FView->SetImage(image);
}

void TPlayerWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space: SetPlaying(!FPlayback.Playing()); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        SetPlaying(false);
        FPlayback.Step(event->key() == Qt::Key_Left ? -1 : 1);
        ShowFrame();
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        SetPlaying(false);
        FPlayback.Seek(event->key() == Qt::Key_Home ? 0 : FPlayback.Count() - 1);
        ShowFrame();
        break;
    case Qt::Key_Escape:
    case Qt::Key_Q: close(); break;
    default: QWidget::keyPressEvent(event);
    }
}

int RunPlayerWindow(const TPlayOptions& options, const std::vector<TScriptFrame>& frames, int firstNumber)
{
    // Qt aborts the process when its platform cannot start: choose one that can, and name it to Qt.
    const TPlatformChoice choice = ChoosePlatform();
    if (!choice.Usable()) throw THostError("--window needs a display: " + choice.Why);
    THostTerrain terrain = LoadChosenTerrain(options.Terrain);
    // The look of the frames as `play --out` renders them: exaggerated, the sun placed, the drape read.
    std::vector<TScriptFrame> played = frames;
    Exaggerate(options.Exaggerate, terrain, played);
    TPlayOptions look = options;
    (void)RenderSettingsFor(look, terrain);  // refuses a bad --sun-at before the window opens
    const std::unique_ptr<TDrapeTexture> drape = options.Drape.empty() ? nullptr : LoadDrape(options.Drape, terrain);
    look.Render.Drape = drape.get();
    std::string platform = choice.Platform;
    static char name[] = "terrain-host";
    static char option[] = "-platform";
    char* argv[] = {name, option, platform.data(), nullptr};
    int argc = 3;
    std::optional<TRuntimeFolderNoteDropped> quiet(std::in_place);
    QApplication application(argc, argv);
    quiet.reset();
    std::setlocale(LC_NUMERIC, "C");
    TPlayerWindow window(terrain, look, std::move(played), firstNumber);
    window.show();
    return application.exec() == 0 ? 0 : 1;
}
