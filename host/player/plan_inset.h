// The player window's small plan: the terrain's height map with the camera track and a marker at the
// current frame, north up.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "flight/path_records.h"
#include "host/dem/host_terrain.h"

// The height map of the terrain at most `longSide` pixels long, each pixel the ramp's colour of the
// cell at its centre.
QImage PlanImage(const THostTerrain& terrain, int longSide);

class TPlanInset : public QWidget {
public:
    TPlanInset(const THostTerrain& terrain, const std::vector<TScriptFrame>& frames, QWidget* parent = nullptr);
    void SetCurrent(int index);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const THostTerrain& FTerrain;
    const std::vector<TScriptFrame>& FFrames;
    QImage FPlan;
    int FCurrent = 0;
};
