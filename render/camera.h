// The pinhole camera of a script frame: at the camera position, looking at the target, +Y up, with a
// horizontal field of view.
#pragma once

#include "render/height_field.h"

class TPinholeCamera {
public:
    // A target height of exactly -1 (the panorama's frames) means "no height": the camera looks level
    // towards the target's X and Z. A target on the camera (or straight above it with a level look)
    // looks north.
    TPinholeCamera(const TVector3& position, const TVector3& target, double horizontalFovDegrees, int width,
                   int height);

    const TVector3& Position() const { return FPosition; }
    const TVector3& Forward() const { return FForward; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    // A pixel's width per unit of distance at the image's centre: how fine a ray can tell detail.
    double PixelSpread() const { return 2 * FTanHalf / FWidth; }

    // The unit direction through the centre of pixel (column, row); row 0 is the top.
    TVector3 RayThrough(int column, int row) const;
    // ... through the image point (x, y) in pixels from the top-left corner: pixel centres at +0.5.
    TVector3 RayThrough(double x, double y) const;

    // Where a world point appears: x to the right, y down, in pixels (pixel centres at +0.5); false
    // for points behind the camera.
    bool Project(const TVector3& point, double& x, double& y) const;

private:
    TVector3 FPosition;
    TVector3 FForward;
    TVector3 FRight;
    TVector3 FUp;
    double FTanHalf = 0;     // tan(fov / 2): half the image width at unit distance
    double FPixelScale = 0;  // a pixel's width at unit distance, once rather than for every ray
    int FWidth = 0;
    int FHeight = 0;
};
