// The plan view on screen: shows the plan image and hands its pointer events to the path editor.
#pragma once

#include <QWidget>
#include <functional>

#include "dialog/path_types.h"

class TPlanImage;
class TPathModel;

// What the plan view tells the path editor, in plan-view pixels. Positions may lie outside the
// view while a button is held, since the view keeps the pointer from press to release.
struct TPathBoxHandlers {
    std::function<void(TMouseButton, const TShiftState&, int X, int Y)> MouseDown;
    std::function<void(const TShiftState&, int X, int Y)> MouseMove;
    std::function<void(TMouseButton, const TShiftState&, int X, int Y)> MouseUp;
};

class TPathBox : public QWidget {
    Q_OBJECT
public:
    TPathBox(TPlanImage& image, QWidget* parent = nullptr);
    // Hands the events straight to the model's plan-view handlers.
    TPathBox(TPlanImage& image, TPathModel& model, QWidget* parent = nullptr);

    // Replaces the receivers of the events (e.g. to wrap them in the dialog's error handling).
    void SetHandlers(TPathBoxHandlers handlers) { FHandlers = std::move(handlers); }
    // Schedules a repaint of the pixels the image changed since it was last asked.
    void UpdateChanged();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Press(QMouseEvent* event, bool isDouble);

    TPlanImage& FImage;
    TPathBoxHandlers FHandlers;
};
