// A clear sky computed from the physics of the air: sunlight scattered once by the air's molecules
// (Rayleigh, strongest in blue) and by its haze of aerosols (Mie, mostly forwards), and absorbed by
// ozone, in a spherical atmosphere over a spherical earth, in three wavelengths that stand for red,
// green and blue. From it come the sky's colour in every direction for the sun where it stands, the
// sun's own colour after its path through the air (warm when it is low), the light that the whole sky
// sheds on ground of any orientation (bluish where the sun does not reach) and the colour that haze
// takes along a ray near the ground.
//
// Everything is worked out once, for one sun, into small tables: the sky's radiance over elevation
// and the angle from the sun's azimuth, and the sky's light on the ground as nine spherical-harmonic
// coefficients per colour. Colours come white-balanced so that a white surface under an overhead sun
// and the whole sky receives 1 in each channel.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "render/colour.h"
#include "render/height_field.h"

// Light in the three channels, linear, relative to the balance above: a factor on a colour.
using TLight = TColour;

class TClearSky {
public:
    // `sun`: the unit vector towards the sun (world axes, +Y up). The sun may stand below the horizon:
    // then it sheds no direct light, and the sky only what it still scatters.
    explicit TClearSky(const TVector3& sun) : TClearSky(sun, true) {}

    // The light of the sun on a surface facing it, after the air it crossed.
    const TLight& Sun() const { return FSun; }
    // The light that the sky (and, below the horizon, the ground lit by it) sheds on a surface whose
    // unit normal is `normal`, with nothing of the terrain in the way.
    TLight SkyOn(const TVector3& normal) const;
    // The sky's colour along the unit vector `direction` as a camera exposed for the ground shows it,
    // 0 to 255 a channel: directions below the horizon take the horizon's.
    TColour Colour(const TVector3& direction) const;
    // The sky's colour at the horizon in the direction's azimuth: what far haze takes.
    TColour HorizonColour(const TVector3& direction) const;

private:
    // Rows: the direction's height y, at sqrt(y) = row / (Rows - 1). Columns: the angle phi from the
    // sun's azimuth, at sin(phi / 2) = column / (Columns - 1).
    static constexpr int Rows = 48, Columns = 48;

    // The table's cell and weights for a direction of height `y` at `cosAzimuth` from the sun's.
    struct TCell {
        int Row = 0, Column = 0;
        double Up = 0, Across = 0;
    };
    static TCell CellOf(double y, double cosAzimuth);
    // Unbalanced: the light of a sun of 1 in each channel outside the air.
    TClearSky(const TVector3& sun, bool balanced);
    TLight RawRadiance(const TVector3& direction) const;
    // The light on surfaces as spherical harmonics, from the radiance table and the sun.
    void ProjectLight();
    // FPolynomial from FIrradiance.
    void ExpandHarmonics();
    // Scales every light by the white balance and the exposure.
    void Balance();
    // The light on level ground from the sun and the sky.
    TLight Level() const;
    double CosAzimuth(const TVector3& direction) const;

    TVector3 FSunDirection;
    double FSunHorizontal = 0;            // the length of the sun's direction on the ground plane
    double FTowardsX = 1, FTowardsZ = 0;  // the unit vector of the sun's azimuth on it
    TLight FSun;
    std::vector<TLight> FRadiance;         // Rows x Columns, linear
    std::vector<TColour> FColour;          // the same as shown
    std::array<TLight, 9> FIrradiance{};   // spherical-harmonic coefficients of the light on a surface
    std::array<TLight, 10> FPolynomial{};  // the same as a quadratic in the normal, for SkyOn
};
