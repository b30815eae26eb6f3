// TCreatePath: the script generator dialog. It lays out the controls, shows the plan view and the
// profile chart, and forwards every command and pointer event to the path model, which does the work.
#pragma once

#include <QDialog>
#include <memory>

#include "chart/xy_graph.h"
#include "dialog/path_controls.h"
#include "dialog/path_model.h"
#include "dialog/plan_image.h"
#include "dialog/ui_prompts.h"
#include "grid/plan_mapping.h"

class QComboBox;
class QFont;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TFlatImage;
class TPathBox;
class TSpinEdit;
class TUiPrompts;
class TXYGraphWidget;

class TCreatePath : public QDialog, public TPathControls {
    Q_OBJECT
public:
    // The dialog of one run over its terrain; prompts default to Qt's message boxes and file dialogs.
    TCreatePath(const TGridView& grid, std::unique_ptr<TUiPrompts> prompts = nullptr, QWidget* parent = nullptr);
    ~TCreatePath() override;

    // False when creation could not obtain the frame buffer: the dialog must then not be shown.
    bool ReadyForEditing() const { return FReady; }

    // Lays PathBox exactly over the fitted height-map image and gives the plan view its size.
    void LayPathBoxOverImage();
    // Puts the finished colour map under the plan view's overlay.
    void ShowMapOnPlanView();

    TPathModel& Model() { return *FPathModel; }
    const TPlanImage& PlanImage() const { return FPlan; }
    TXYGraph& GraphModel() { return FGraph; }

    // TPathControls
    int HeightValue() const override;
    int MinHeightValue() const override;
    void SetHeightValue(int value) override;
    void SetMinHeightValue(int value) override;
    std::string SpeedText() const override;
    void SetSpeedText(const std::string& text) override;
    bool GenerateEnabled() const override;
    void SetGenerateEnabled(bool enabled) override;
    bool SaveEnabled() const override;
    void SetSaveEnabled(bool enabled) override;
    void RepaintDialog() override;

    // Controls, by their role.
    QFrame* PathGroup = nullptr;
    TFlatImage* FlatImage = nullptr;
    TPathBox* PathBox = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QWidget* Shape1 = nullptr;
    QLabel* Label5 = nullptr;
    QWidget* Shape2 = nullptr;
    QLabel* Label6 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label2 = nullptr;
    TSpinEdit* Height = nullptr;
    QLabel* Label1 = nullptr;
    TSpinEdit* MinHeight = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* Speed = nullptr;
    QPushButton* Generate = nullptr;
    QPushButton* ResetPath = nullptr;
    QPushButton* Load = nullptr;
    QPushButton* Save = nullptr;
    QPushButton* OkBtn = nullptr;
    TXYGraphWidget* FlightGraph = nullptr;

    // Command handlers.
    void GenerateClick();
    void ResetPathClick();
    void SaveClick();
    void LoadClick();
    void OkBtnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    // The parts of CreateControls, in the order the controls are made (which is their stacking order).
    void CreatePlanView();
    void CreateLegend(const QFont& regular);
    void CreatePathParameters(const QFont& regular);
    void CreateCommandButtons(const QFont& regular);
    void ConnectCommands();
    // Runs a handler of the model; an error it raises ends the handler with the error's message.
    template <typename Handler> void Guarded(Handler&& handler);

    TPlanMapping FTerrain;
    TPlanImage FPlan;
    TXYGraph FGraph;
    std::unique_ptr<TUiPrompts> FPrompts;
    std::unique_ptr<TPathModel> FPathModel;
    bool FReady = false;
};
