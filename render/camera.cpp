/*
 * Builds an orthonormal basis from a position, a target and a horizontal field of view, then maps
 * between image points and the world with it. The constructor fixes basis and scales once;
 * RayThrough goes from pixel to ray and Project from world point back to pixel, so both must keep
 * the same conventions.
 */
#include "render/camera.h"

#include <cmath>
#include <numbers>

namespace {

TVector3 Cross(const TVector3& a, const TVector3& b)
{
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

double Dot(const TVector3& a, const TVector3& b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

TVector3 Normalised(const TVector3& v)
{
    const double length = std::sqrt(Dot(v, v));
    return {v.X / length, v.Y / length, v.Z / length};
}

}  // namespace

TPinholeCamera::TPinholeCamera(const TVector3& position, const TVector3& target, double horizontalFovDegrees, int width,
                               int height)
    : FPosition(position), FWidth(width), FHeight(height)
{
    TVector3 forward{target.X - position.X, target.Y - position.Y, target.Z - position.Z};
    if (target.Y == -1.0) forward.Y = 0;
    // Tested after the levelling, which can itself leave a zero vector that Normalised would
    // divide by.
    if (Dot(forward, forward) == 0) forward = {0, 0, -1};
    FForward = Normalised(forward);
    TVector3 right = Cross(FForward, {0, 1, 0});
    if (Dot(right, right) < 1e-24) right = {1, 0, 0};  // straight up or down: east stays to the right
    FRight = Normalised(right);
    // Needs no normalising: both factors are unit vectors at right angles.
    FUp = Cross(FRight, FForward);
    // Dividing by 360 also halves the angle: 90 degrees gives tan 45 = 1.
    FTanHalf = std::tan(horizontalFovDegrees * std::numbers::pi / 360.0);
    FPixelScale = FTanHalf / (FWidth * 0.5);
}

TVector3 TPinholeCamera::RayThrough(int column, int row) const
{
    return RayThrough(column + 0.5, row + 0.5);
}

TVector3 TPinholeCamera::RayThrough(double imageX, double imageY) const
{
    const double scale = FPixelScale;
    const double x = (imageX - FWidth * 0.5) * scale;
    // The horizontal scale serves here too, so pixels are square and the height sets the vertical
    // field of view.
    const double y = (FHeight * 0.5 - imageY) * scale;
    // Once for every ray: one division, not three.
    const TVector3 ray{FForward.X + x * FRight.X + y * FUp.X, FForward.Y + x * FRight.Y + y * FUp.Y,
                       FForward.Z + x * FRight.Z + y * FUp.Z};
    const double unit = 1 / std::sqrt(Dot(ray, ray));
    return {ray.X * unit, ray.Y * unit, ray.Z * unit};
}

bool TPinholeCamera::Project(const TVector3& point, double& x, double& y) const
{
    const TVector3 offset{point.X - FPosition.X, point.Y - FPosition.Y, point.Z - FPosition.Z};
    const double depth = Dot(offset, FForward);
    // Depth 0 would divide by zero below; x and y stay untouched on failure.
    if (depth <= 0) return false;
    // The inverse of FPixelScale: 800 pixels at 90 degrees give 400, so a point 1 to the right at
    // depth 2 lands at x = 600.
    const double scale = (FWidth * 0.5) / FTanHalf;
    x = FWidth * 0.5 + Dot(offset, FRight) / depth * scale;
    y = FHeight * 0.5 - Dot(offset, FUp) / depth * scale;
    return true;
}
