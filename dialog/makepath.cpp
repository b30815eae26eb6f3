#include "dialog/makepath.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <exception>

#include "chart/xy_graph_widget.h"
#include "dialog/path_box.h"
#include "dialog/path_colours.h"
#include "dialog/pointer_events.h"
#include "dialog/qt_ui_prompts.h"
#include "dialog/spin_edit.h"
#include "flight/speeds.h"
#include "terrain/flat_image.h"

namespace {
// A filled rectangle of the legend.
class TShape : public QWidget {
public:
    TShape(QColor colour, QWidget* parent) : QWidget(parent), FColour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), FColour); }

private:
    QColor FColour;
};

QColor ToQColor(TRgb c)
{
    return QColor(c.Red, c.Green, c.Blue);
}

QFont DialogFont(bool bold)
{
    // Where the classic dialog face is missing, a face of Arial's metrics keeps the captions within
    // their controls.
    QFont::insertSubstitutions("MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans Narrow", "Arial"});
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QLabel* MakeLabel(const QString& caption, QWidget* parent, int left, int top, int width, int height, bool wrap)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(left, top, width, height);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* MakeButton(const QString& caption, QWidget* parent, int left, int top, int width, int height)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(left, top, width, height);
    // No button is ever the dialog's default: with auto-default buttons Qt makes one the default when
    // the dialog is shown (and again whenever a button loses the focus), which frames it and lets
    // Enter in a field press it. Enter on a focused button is handled by the dialog instead.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

TSpinEdit* MakeSpinEdit(QWidget* parent, int left, int top, int width, int height, int value, const QString& hint)
{
    auto* edit = new TSpinEdit(parent);
    edit->setGeometry(left, top, width, height);
    edit->setRange(0, 9999);
    edit->setSingleStep(1);
    edit->SetValue(value);
    edit->setToolTip(hint);
    return edit;
}
}  // namespace

TCreatePath::TCreatePath(const TGridView& grid, std::unique_ptr<TUiPrompts> prompts, QWidget* parent)
    : QDialog(parent), FTerrain(grid), FPrompts(std::move(prompts))
{
    if (!FPrompts) FPrompts = std::make_unique<TQtUiPrompts>(this);
    FPathModel = std::make_unique<TPathModel>(FTerrain, *this, FPlan, FGraph, *FPrompts);
    CreateControls();
    ConnectCommands();
    FReady = FPathModel->FormCreate();
}

TCreatePath::~TCreatePath() = default;

void TCreatePath::CreateControls()
{
    setWindowTitle("Script Generator v0.5 Beta");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(514, 460);
    setSizeGripEnabled(false);
    setFont(DialogFont(true));
    setAutoFillBackground(true);

    CreatePlanView();

    const QFont regular = DialogFont(false);

    CreateLegend(regular);
    CreatePathParameters(regular);
    CreateCommandButtons(regular);

    FlightGraph = new TXYGraphWidget(FGraph, this);
    FlightGraph->setGeometry(0, 336, 513, 121);
    FGraph.SetSize(513, 121);

    for (QWidget* passive : {static_cast<QWidget*>(PathGroup), static_cast<QWidget*>(FlatImage),
                             static_cast<QWidget*>(PathBox), static_cast<QWidget*>(FlightGraph)})
        passive->setFocusPolicy(Qt::NoFocus);

    QWidget* order[] = {Generate, ResetPath, Save, Load, Height, MinHeight, Speed, OkBtn};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    ResetPath->setFocus();
}

// The plan view: the sunken frame, the height-map image and the paint surface over it.
void TCreatePath::CreatePlanView()
{
    PathGroup = new QFrame(this);
    PathGroup->setGeometry(8, 8, PlanViewSide, PlanViewSide);
    PathGroup->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    FlatImage = new TFlatImage(this);
    FlatImage->setGeometry(8, 8, PlanViewSide, PlanViewSide);

    PathBox = new TPathBox(FPlan, this);
    PathBox->setGeometry(8, 8, PlanViewSide, PlanViewSide);
    FTerrain.SetPlanSize(PlanViewSide, PlanViewSide);
}

void TCreatePath::CreateLegend(const QFont& regular)
{
    GroupBox1 = new QGroupBox("Legend", this);
    GroupBox1->setGeometry(336, 3, 177, 94);
    Shape1 = new TShape(ToQColor(CameraPathColour), GroupBox1);
    Shape1->setGeometry(8, 32, 33, 4);
    Label5 = MakeLabel("Camera path.  Edit with left mouse button.", GroupBox1, 48, 22, 112, 26, true);
    Shape2 = new TShape(ToQColor(TargetPathColour), GroupBox1);
    Shape2->setGeometry(8, 64, 33, 4);
    Label6 = MakeLabel("Target path (on top).  Edit with right mouse button.", GroupBox1, 48, 56, 121, 26, true);
    Label5->setFont(regular);
    Label6->setFont(regular);
}

// The Height, Min. Height and Speed controls.
void TCreatePath::CreatePathParameters(const QFont& regular)
{
    GroupBox2 = new QGroupBox("Path Parameters", this);
    GroupBox2->setGeometry(336, 96, 177, 137);
    GroupBox2->setFont(regular);
    Label2 = MakeLabel("Default height above surface", GroupBox2, 8, 24, 69, 26, true);
    Height = MakeSpinEdit(GroupBox2, 112, 24, 57, 22, 500, "Set height above terrain of path");
    Label1 = MakeLabel("Min. Height", GroupBox2, 8, 56, 54, 13, false);
    MinHeight = MakeSpinEdit(GroupBox2, 112, 51, 57, 22, 0, "Set minimum height for path");
    Label4 = MakeLabel("Speed", GroupBox2, 8, 80, 31, 13, false);
    Speed = new QComboBox(GroupBox2);
    Speed->setGeometry(88, 78, 81, 21);
    Speed->setEditable(true);
    // The text stays exactly as typed or loaded: no completion (which would change its case or finish
    // a prefix when the box loses the focus), and a typed text is never added to the list.
    Speed->setCompleter(nullptr);
    Speed->setInsertPolicy(QComboBox::NoInsert);
    for (const TSpeed& speed : Speeds) Speed->addItem(speed.Name);
    Speed->setCurrentIndex(Speed->findText(DefaultSpeed.Name));
    Speed->setToolTip("Set flight speed");
}

void TCreatePath::CreateCommandButtons(const QFont& regular)
{
    Generate = MakeButton("Generate", this, 336, 240, 81, 25);
    Generate->setEnabled(false);
    Generate->setToolTip("Generates flight path script");
    ResetPath = MakeButton("Reset", this, 432, 240, 81, 25);
    ResetPath->setToolTip("Clears script and resets");
    Load = MakeButton("Load Script", this, 336, 272, 81, 25);
    Save = MakeButton("Save Script", this, 432, 272, 81, 25);
    Save->setEnabled(false);
    OkBtn = MakeButton("Close", this, 336, 304, 177, 25);
    for (QPushButton* button : {Generate, ResetPath, Load, Save}) button->setFont(regular);
}

void TCreatePath::ConnectCommands()
{
    connect(Generate, &QPushButton::clicked, this, &TCreatePath::GenerateClick);
    connect(ResetPath, &QPushButton::clicked, this, &TCreatePath::ResetPathClick);
    connect(Save, &QPushButton::clicked, this, &TCreatePath::SaveClick);
    connect(Load, &QPushButton::clicked, this, &TCreatePath::LoadClick);
    connect(OkBtn, &QPushButton::clicked, this, &TCreatePath::OkBtnClick);

    // The chart's presses with a button the editors do not know count as left presses.
    TXYGraphHandlers graphHandlers;
    graphHandlers.MouseDown = [this](Qt::MouseButton button, int x, int y) {
        Guarded([&] { FPathModel->FlightGraphMouseDown(ButtonOf(button).value_or(TMouseButton::Left), x, y); });
    };
    graphHandlers.MouseMove = [this](int x, int y) { Guarded([&] { FPathModel->FlightGraphMouseMove(x, y); }); };
    graphHandlers.MouseUp = [this](Qt::MouseButton, int, int) { Guarded([&] { FPathModel->FlightGraphMouseUp(); }); };
    FlightGraph->SetHandlers(std::move(graphHandlers));

    // The plan view shows the pixels each event changed, curves included.
    TPathBoxHandlers handlers;
    handlers.MouseDown = [this](TMouseButton button, const TShiftState& state, int x, int y) {
        Guarded([&] { FPathModel->PathBoxMouseDown(button, state, x, y); });
    };
    handlers.MouseMove = [this](const TShiftState&, int x, int y) {
        Guarded([&] { FPathModel->PathBoxMouseMove(x, y); });
    };
    handlers.MouseUp = [this](TMouseButton, const TShiftState&, int, int) {
        Guarded([&] { FPathModel->PathBoxMouseUp(); });
    };
    PathBox->SetHandlers(std::move(handlers));
}

template <typename Handler> void TCreatePath::Guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        FPrompts->ShowMessage(error.what(), TMessageIcon::Error);
    }
}

void TCreatePath::LayPathBoxOverImage()
{
    PathBox->setGeometry(FlatImage->geometry());
    FTerrain.SetPlanSize(PathBox->width(), PathBox->height());
}

void TCreatePath::ShowMapOnPlanView()
{
    // Before the dialog is shown: the plan view takes the map with the overlay of the points in use.
    FPlan.SetMap(FlatImage->Picture());
    FPathModel->PathBoxPaint();
    FPlan.TakeDirtyRect();
    PathBox->update();
}

void TCreatePath::GenerateClick()
{
    Guarded([this] { FPathModel->GeneratePath(); });
    PathBox->update();  // the new curves
}

void TCreatePath::ResetPathClick()
{
    Guarded([this] { FPathModel->ResetPathClick(); });
}

void TCreatePath::SaveClick()
{
    Guarded([this] { FPathModel->SaveClick(); });
}

void TCreatePath::LoadClick()
{
    Guarded([this] { FPathModel->LoadClick(); });
}

void TCreatePath::OkBtnClick()
{
    accept();
}

void TCreatePath::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // Escape does not close the dialog
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the button that has the focus, and only that one; in a field it presses nothing.
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && button->isEnabled()) button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int TCreatePath::HeightValue() const
{
    return Height->Value();
}

int TCreatePath::MinHeightValue() const
{
    return MinHeight->Value();
}

void TCreatePath::SetHeightValue(int value)
{
    Height->SetValue(value);
}

void TCreatePath::SetMinHeightValue(int value)
{
    MinHeight->SetValue(value);
}

std::string TCreatePath::SpeedText() const
{
    return Speed->currentText().toStdString();
}

void TCreatePath::SetSpeedText(const std::string& text)
{
    Speed->setEditText(QString::fromStdString(text));
}

bool TCreatePath::GenerateEnabled() const
{
    return Generate->isEnabled();
}

void TCreatePath::SetGenerateEnabled(bool enabled)
{
    Generate->setEnabled(enabled);
}

bool TCreatePath::SaveEnabled() const
{
    return Save->isEnabled();
}

void TCreatePath::SetSaveEnabled(bool enabled)
{
    Save->setEnabled(enabled);
}

void TCreatePath::RepaintDialog()
{
    FPlan.RestoreMap();
    FPathModel->PathBoxPaint();
    FPlan.TakeDirtyRect();
    update();
    repaint();  // at once, so that the plan view shows the bare map before new curves are drawn on it
    // Qt leaves the area of an opaque child (FlatImage) out of the dialog's own repaint, and with it
    // the plan view lying over that child: it is repainted by itself.
    PathBox->repaint();
}
