#include "render/clear_sky.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "util/row_sharing.h"

namespace {

constexpr double Pi = std::numbers::pi;

// The air, in metres: the earth's radius and the top of the air, the molecules' and the aerosols'
// scale heights, and the ozone layer's peak and half-width.
constexpr double EarthRadius = 6360e3, AirTop = 6420e3;
constexpr double MoleculeHeight = 8000, AerosolHeight = 1200;
constexpr double OzonePeak = 25e3, OzoneHalfWidth = 15e3;
// Scattering by molecules at sea level, per metre, at 680, 550 and 440 nm; by aerosols (grey, a
// clear summer day's), of which a tenth more is absorbed; and ozone's absorption at its peak.
constexpr double Molecules[3] = {5.8e-6, 13.5e-6, 33.1e-6};
constexpr double Aerosols = 5.0e-5, AerosolExtinction = Aerosols / 0.9;
constexpr double Ozone[3] = {0.650e-6, 1.881e-6, 0.085e-6};
// How much aerosols scatter forwards (the Henyey-Greenstein asymmetry), and the ground's reflectance
// for the light it sends back up.
constexpr double Forwards = 0.76, GroundReflectance = 0.15;

// Light scattered more than once, which single scattering leaves out: a share of the sunlight at
// each point of a ray scattered evenly in every direction, and a share more of the whole.
constexpr double EvenShare = 0.25, ScatteredAgain = 2.2;
// The sky is shown as a camera exposed for the sunlit ground would show it, one stop brighter.
constexpr double SkyExposure = 2.0;

// Steps along a view ray and along the sun's ray from each of its points.
constexpr int ViewSteps = 24, SunSteps = 10;
// A direction's integral costs as much as a plain pass over some thousands of cells of a picture.
constexpr int64_t CellsPerDirection = 2048;

struct TColumn {
    double Molecules = 0, Aerosols = 0, Ozone = 0;  // densities relative to sea level times metres
};

TColumn DensityAt(double height)
{
    height = std::max(height, 0.0);
    return {std::exp(-height / MoleculeHeight), std::exp(-height / AerosolHeight),
            std::max(0.0, 1 - std::abs(height - OzonePeak) / OzoneHalfWidth)};
}

TLight Transmittance(const TColumn& column)
{
    const auto channel = [&](int k) {
        return std::exp(
            -(Molecules[k] * column.Molecules + AerosolExtinction * column.Aerosols + Ozone[k] * column.Ozone));
    };
    return {channel(0), channel(1), channel(2)};
}

double Dot(const TVector3& a, const TVector3& b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

// Along the unit vector `direction` from `point` (relative to the earth's centre) to the top of the
// air; false when the ray meets the earth first.
bool ToTop(const TVector3& point, const TVector3& direction, double& length)
{
    const double r2 = Dot(point, point), along = Dot(point, direction);
    if (along < 0 && along * along - r2 + EarthRadius * EarthRadius >= 0) return false;
    length = -along + std::sqrt(std::max(0.0, along * along - r2 + AirTop * AirTop));
    return true;
}

// The air along a ray, step i of n spaced closer near its start, where the air is densest.
template <typename TVisit>
void Walk(const TVector3& point, const TVector3& direction, double length, int steps, TVisit&& visit)
{
    for (int i = 0; i < steps; ++i) {
        const double at = (i + 0.5) / steps, s = length * at * at, ds = length * 2 * at / steps;
        const TVector3 p{point.X + direction.X * s, point.Y + direction.Y * s, point.Z + direction.Z * s};
        visit(p, ds);
    }
}

TColumn ColumnToSun(const TVector3& point, const TVector3& sun, bool& blocked)
{
    TColumn column;
    double length = 0;
    blocked = !ToTop(point, sun, length);
    if (blocked) return column;
    Walk(point, sun, length, SunSteps, [&](const TVector3& p, double ds) {
        const TColumn here = DensityAt(std::sqrt(Dot(p, p)) - EarthRadius);
        column.Molecules += here.Molecules * ds, column.Aerosols += here.Aerosols * ds, column.Ozone += here.Ozone * ds;
    });
    return column;
}

// The sky's radiance along `view` for a sun of irradiance 1 outside the air: single scattering.
TLight SingleScattering(const TVector3& view, const TVector3& sun)
{
    const TVector3 eye{0, EarthRadius + 1, 0};
    double length = 0;
    if (!ToTop(eye, view, length)) return {};
    const double cosine = Dot(view, sun);
    const double even = EvenShare / (4 * Pi);
    const double molecular = 3 / (16 * Pi) * (1 + cosine * cosine) + even;
    const double g2 = Forwards * Forwards;
    const double aerosol = (1 - g2) / (4 * Pi * std::pow(1 + g2 - 2 * Forwards * cosine, 1.5)) + even;
    TColumn seen;
    TLight sum;
    Walk(eye, view, length, ViewSteps, [&](const TVector3& p, double ds) {
        const TColumn here = DensityAt(std::sqrt(Dot(p, p)) - EarthRadius);
        seen.Molecules += here.Molecules * ds * 0.5, seen.Aerosols += here.Aerosols * ds * 0.5;
        seen.Ozone += here.Ozone * ds * 0.5;
        bool blocked = false;
        const TColumn toSun = ColumnToSun(p, sun, blocked);
        if (!blocked) {
            const TLight through = Transmittance(
                {seen.Molecules + toSun.Molecules, seen.Aerosols + toSun.Aerosols, seen.Ozone + toSun.Ozone});
            const double scattered[3] = {Molecules[0] * here.Molecules * molecular,
                                         Molecules[1] * here.Molecules * molecular,
                                         Molecules[2] * here.Molecules * molecular};
            const double haze = Aerosols * here.Aerosols * aerosol;
            sum.Red += (scattered[0] + haze) * through.Red * ds;
            sum.Green += (scattered[1] + haze) * through.Green * ds;
            sum.Blue += (scattered[2] + haze) * through.Blue * ds;
        }
        seen.Molecules += here.Molecules * ds * 0.5, seen.Aerosols += here.Aerosols * ds * 0.5;
        seen.Ozone += here.Ozone * ds * 0.5;
    });
    return sum;
}

// The nine real spherical harmonics of bands 0 to 2 at a unit vector.
std::array<double, 9> Harmonics(const TVector3& n)
{
    return {0.282095,
            0.488603 * n.Y,
            0.488603 * n.Z,
            0.488603 * n.X,
            1.092548 * n.X * n.Y,
            1.092548 * n.Y * n.Z,
            0.315392 * (3 * n.Z * n.Z - 1),
            1.092548 * n.X * n.Z,
            0.546274 * (n.X * n.X - n.Y * n.Y)};
}

TLight Plus(const TLight& a, const TLight& b, double weight)
{
    return {a.Red + b.Red * weight, a.Green + b.Green * weight, a.Blue + b.Blue * weight};
}

TLight Times(const TLight& a, const TLight& b)
{
    return {a.Red * b.Red, a.Green * b.Green, a.Blue * b.Blue};
}

// A radiance as a camera shows it: the light a white surface would need to look as bright, encoded
// for display, the brightest rolled off rather than clipped.
TColour Shown(const TLight& radiance)
{
    const auto channel = [](double light) {
        const double encoded = std::pow(std::max(0.0, Pi * SkyExposure * light), 1 / 2.2);
        constexpr double Knee = 0.8;
        const double rolled = encoded <= Knee ? encoded : Knee + (1 - Knee) * std::tanh((encoded - Knee) / (1 - Knee));
        return 255 * rolled;
    };
    return {channel(radiance.Red), channel(radiance.Green), channel(radiance.Blue)};
}

TColour Interpolated(const std::vector<TColour>& table, int columns, int row, int column, double up, double across)
{
    const TColour* low = table.data() + size_t(row) * size_t(columns) + size_t(column);
    const TColour* high = low + columns;
    return Mix(Mix(low[0], low[1], across), Mix(high[0], high[1], across), up);
}

// The horizontal unit vector of the sun's azimuth (any, for a sun at the zenith) and the one a
// quarter turn from it.
void SunAxes(const TVector3& sun, TVector3& towards, TVector3& beside)
{
    const double horizontal = std::hypot(sun.X, sun.Z);
    towards = horizontal < 1e-12 ? TVector3{1, 0, 0} : TVector3{sun.X / horizontal, 0, sun.Z / horizontal};
    beside = {-towards.Z, 0, towards.X};
}

double Brightness(const TLight& light)
{
    return 0.2126 * light.Red + 0.7152 * light.Green + 0.0722 * light.Blue;
}

}  // namespace

TClearSky::TCell TClearSky::CellOf(double y, double cosAzimuth)
{
    const double up = std::sqrt(std::clamp(y, 0.0, 1.0)) * (Rows - 1);
    const double across = std::sqrt(std::clamp((1 - cosAzimuth) / 2, 0.0, 1.0)) * (Columns - 1);
    TCell cell;
    cell.Row = std::min(int(up), Rows - 2);
    cell.Column = std::min(int(across), Columns - 2);
    cell.Up = up - cell.Row;
    cell.Across = across - cell.Column;
    return cell;
}

double TClearSky::CosAzimuth(const TVector3& direction) const
{
    const double horizontal = direction.X * direction.X + direction.Z * direction.Z;
    if (horizontal < 1e-24 || FSunHorizontal < 1e-12) return 1;
    return (direction.X * FTowardsX + direction.Z * FTowardsZ) / std::sqrt(horizontal);
}

TClearSky::TClearSky(const TVector3& sun, bool balanced) : FSunDirection(sun), FSunHorizontal(std::hypot(sun.X, sun.Z))
{
    TVector3 towards, beside;
    SunAxes(sun, towards, beside);
    FRadiance.resize(size_t(Rows) * size_t(Columns));
    // Each direction's integral is its own: the rows are shared among the threads.
    ShareRows(Rows, 1, ThreadsForCells(int64_t(Rows) * Columns * CellsPerDirection), [&](int firstRow, int endRow) {
        for (int row = firstRow; row < endRow; ++row)
            for (int column = 0; column < Columns; ++column) {
                const double w = double(row) / (Rows - 1), half = double(column) / (Columns - 1);
                const double y = w * w, cosine = 1 - 2 * half * half;
                const double sine = std::sqrt(std::max(0.0, 1 - cosine * cosine));
                const double h = std::sqrt(std::max(0.0, 1 - y * y));
                const TVector3 view{h * (cosine * towards.X + sine * beside.X), y,
                                    h * (cosine * towards.Z + sine * beside.Z)};
                const TLight once = SingleScattering(view, sun);
                FRadiance[size_t(row) * size_t(Columns) + size_t(column)] = {
                    once.Red * ScatteredAgain, once.Green * ScatteredAgain, once.Blue * ScatteredAgain};
            }
    });
    bool blocked = false;
    const TColumn toSun = ColumnToSun({0, EarthRadius + 1, 0}, sun, blocked);
    if (!blocked) FSun = Transmittance(toSun);
    ProjectLight();
    ExpandHarmonics();
    if (balanced) {
        Balance();
        ExpandHarmonics();
    }
    FColour.resize(FRadiance.size());
    for (size_t k = 0; k < FRadiance.size(); ++k) FColour[k] = Shown(FRadiance[k]);
}

TLight TClearSky::RawRadiance(const TVector3& direction) const
{
    const TCell cell = CellOf(direction.Y, CosAzimuth(direction));
    return Interpolated(FRadiance, Columns, cell.Row, cell.Column, cell.Up, cell.Across);
}

void TClearSky::ProjectLight()
{
    // Over the sphere in bands of equal height: the sky above the horizon, and below it the ground,
    // lit by the sun and the sky, sending back a share of it evenly.
    constexpr int Bands = 48, Azimuths = 96;
    std::array<TLight, 9> sky{}, ground{};
    TLight skyUp;
    const double solidAngle = 4 * Pi / (Bands * Azimuths);
    for (int band = 0; band < Bands; ++band) {
        const double y = -1 + (band + 0.5) * 2.0 / Bands, h = std::sqrt(1 - y * y);
        for (int k = 0; k < Azimuths; ++k) {
            const double azimuth = (k + 0.5) * 2 * Pi / Azimuths;
            const TVector3 n{h * std::cos(azimuth), y, h * std::sin(azimuth)};
            const std::array<double, 9> basis = Harmonics(n);
            if (y > 0) {
                const TLight radiance = RawRadiance(n);
                skyUp = Plus(skyUp, radiance, y * solidAngle);
                for (int m = 0; m < 9; ++m) sky[m] = Plus(sky[m], radiance, basis[m] * solidAngle);
            } else {
                for (int m = 0; m < 9; ++m) ground[m] = Plus(ground[m], {1, 1, 1}, basis[m] * solidAngle);
            }
        }
    }
    const TLight groundRadiance = Plus(skyUp, FSun, std::max(0.0, FSunDirection.Y));
    // Irradiance from radiance: each band's coefficients convolved with the cosine lobe.
    constexpr double Lobe[9] = {Pi, 2 * Pi / 3, 2 * Pi / 3, 2 * Pi / 3, Pi / 4, Pi / 4, Pi / 4, Pi / 4, Pi / 4};
    for (int m = 0; m < 9; ++m)
        FIrradiance[m] =
            Plus(Plus({}, sky[m], Lobe[m]), Times(ground[m], groundRadiance), Lobe[m] * GroundReflectance / Pi);
}

void TClearSky::Balance()
{
    // White under an overhead sun; a sun 45 degrees up lighting level ground at 0.9, and other suns
    // exposed for by half the change in light (in powers), as a film-maker keeps an evening
    // darker than noon, but not as dark as it is.
    static const TLight overhead = TClearSky({0, 1, 0}, false).Level();
    static const double halfway = [] {
        const TLight level = TClearSky({0, std::sqrt(0.5), -std::sqrt(0.5)}, false).Level();
        return Brightness({level.Red / overhead.Red, level.Green / overhead.Green, level.Blue / overhead.Blue});
    }();
    TLight white{1 / overhead.Red, 1 / overhead.Green, 1 / overhead.Blue};
    const double here = std::max(Brightness(Times(Level(), white)), 1e-4);
    const double exposure = 0.9 / halfway * std::clamp(std::sqrt(halfway / here), 0.6, 3.0);
    white = {white.Red * exposure, white.Green * exposure, white.Blue * exposure};
    FSun = Times(FSun, white);
    for (TLight& light : FRadiance) light = Times(light, white);
    for (TLight& light : FIrradiance) light = Times(light, white);
}

TLight TClearSky::Level() const
{
    return Plus(SkyOn({0, 1, 0}), FSun, std::max(0.0, FSunDirection.Y));
}

TLight TClearSky::SkyOn(const TVector3& normal) const
{
    const double x = normal.X, y = normal.Y, z = normal.Z;
    const double terms[10] = {1, x, y, z, x * y, y * z, x * z, x * x, y * y, z * z};
    double red = 0, green = 0, blue = 0;
    for (int k = 0; k < 10; ++k) {
        red += FPolynomial[k].Red * terms[k];
        green += FPolynomial[k].Green * terms[k];
        blue += FPolynomial[k].Blue * terms[k];
    }
    return {std::max(0.0, red), std::max(0.0, green), std::max(0.0, blue)};
}

void TClearSky::ExpandHarmonics()
{
    // The nine harmonics written out as a quadratic in the normal's components, the order of
    // SkyOn's terms: 1, x, y, z, xy, yz, xz, x^2, y^2, z^2.
    constexpr double K0 = 0.282095, K1 = 0.488603, K2 = 1.092548, K3 = 0.315392, K4 = 0.546274;
    const std::array<TLight, 9>& f = FIrradiance;
    const auto scaled = [](const TLight& light, double by) {
        return TLight{light.Red * by, light.Green * by, light.Blue * by};
    };
    FPolynomial = {Plus(scaled(f[0], K0), f[6], -K3),
                   scaled(f[3], K1),
                   scaled(f[1], K1),
                   scaled(f[2], K1),
                   scaled(f[4], K2),
                   scaled(f[5], K2),
                   scaled(f[7], K2),
                   scaled(f[8], K4),
                   scaled(f[8], -K4),
                   scaled(f[6], 3 * K3)};
}

TColour TClearSky::Colour(const TVector3& direction) const
{
    const TCell cell = CellOf(direction.Y, CosAzimuth(direction));
    return Interpolated(FColour, Columns, cell.Row, cell.Column, cell.Up, cell.Across);
}

TColour TClearSky::HorizonColour(const TVector3& direction) const
{
    // The first row of the table: the horizon.
    const double across = std::sqrt(std::clamp((1 - CosAzimuth(direction)) / 2, 0.0, 1.0)) * (Columns - 1);
    const int column = std::min(int(across), Columns - 2);
    return Mix(FColour[size_t(column)], FColour[size_t(column) + 1], across - column);
}
