// Writes the POV-Ray version of a play run, for the renderer's comparison with a real ray tracer:
// the demo terrain as a 16-bit grey PNG height field at the same scale and place, and a scene that
// renders the script's frames (one animation, so that one POV-Ray process renders them all) with the
// same camera, size and field of view, one light from the same sun casting the terrain's shadows, and
// either no anti-aliasing or every pixel supersampled with SAMPLES rays (a square number: 4 is 2 x 2).
//
// Usage: povray_scene SCRIPT FOLDER WIDTH HEIGHT FOV FIRST LAST [SAMPLES]
// writes FOLDER/terrain.png, FOLDER/scene.pov and FOLDER/scene.ini (frames FIRST to LAST).
#include <QGuiApplication>
#include <QImage>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "flight/script_frames.h"
#include "host/dem/demo_terrain.h"

namespace {

std::string Number(double value)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Our (X east, Y up, Z south) is POV-Ray's left-handed (X, Y, -Z).
std::string Vector(double x, double y, double z)
{
    return "<" + Number(x) + ", " + Number(y) + ", " + Number(-z) + ">";
}

// The terrain as a 16-bit grey image: heights as 0 .. 65535 over the served range; POV-Ray reads them
// as y = value / 65535.
void WriteHeightImage(const THostTerrain& terrain, const std::string& path)
{
    const double low = terrain.MinElevation, range = terrain.MaxElevation - terrain.MinElevation;
    QImage image(terrain.Width, terrain.Depth, QImage::Format_Grayscale16);
    for (int row = 0; row < terrain.Depth; ++row) {
        auto* line = reinterpret_cast<uint16_t*>(image.scanLine(row));
        for (int column = 0; column < terrain.Width; ++column)
            line[column] = uint16_t(
                std::lround((terrain.Heights.get()[size_t(row) * terrain.Width + column] - low) / range * 65535));
    }
    image.save(QString::fromStdString(path));
}

// The camera and target of every frame, as the arrays the scene's camera reads by frame number.
void WritePathArrays(std::ostream& scene, const std::vector<TScriptFrame>& frames)
{
    scene << "#declare Cameras = array[" << frames.size() << "] {\n";
    for (size_t i = 0; i < frames.size(); ++i)
        scene << "  " << Vector(frames[i].CameraX, frames[i].CameraY, frames[i].CameraZ)
              << (i + 1 < frames.size() ? ",\n" : "\n");
    scene << "}\n#declare Targets = array[" << frames.size() << "] {\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        const double y = frames[i].TargetY == -1.0f ? frames[i].CameraY : frames[i].TargetY;
        scene << "  " << Vector(frames[i].TargetX, y, frames[i].TargetZ) << (i + 1 < frames.size() ? ",\n" : "\n");
    }
    scene << "}\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() != 7 && arguments.size() != 8) {
        std::fprintf(stderr, "usage: povray_scene SCRIPT FOLDER WIDTH HEIGHT FOV FIRST LAST [SAMPLES]\n");
        return 2;
    }
    const auto whole = [&arguments](size_t i) { return std::atoi(arguments[i].c_str()); };
    const int samples = arguments.size() == 8 ? whole(7) : 1;
    const int side = int(std::lround(std::sqrt(double(samples))));
    const std::string& folder = arguments[1];
    const int width = whole(2), height = whole(3);
    const double fov = std::atof(arguments[4].c_str());
    const int first = whole(5), last = whole(6);
    const std::vector<TScriptFrame> frames = ReadScriptFrames(arguments[0]);
    const THostTerrain terrain = MakeDemoTerrain(0);

    const double low = terrain.MinElevation, range = terrain.MaxElevation - terrain.MinElevation;
    WriteHeightImage(terrain, folder + "/terrain.png");

    // POV-Ray puts image column c at x = c / (w - 1) and row r (0 at the top) at z = (h - 1 - r) / (h - 1);
    // our cell centres lie at X = WorldMinX + (c + 0.5) * cell and Z = WorldMinZ + (r + 0.5) * cell.
    const double cellX = (terrain.WorldMaxX - terrain.WorldMinX) / terrain.Width;
    const double cellZ = (terrain.WorldMaxZ - terrain.WorldMinZ) / terrain.Depth;
    const double scaleX = (terrain.Width - 1) * cellX, scaleZ = (terrain.Depth - 1) * cellZ;
    const double moveX = terrain.WorldMinX + 0.5 * cellX, moveZ = -(terrain.WorldMinZ + (terrain.Depth - 0.5) * cellZ);

    std::ofstream scene(folder + "/scene.pov");
    scene << "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n";
    WritePathArrays(scene, frames);
    scene << "camera { perspective location Cameras[frame_number] look_at Targets[frame_number]\n"
             "  right x * "
          << Number(double(width) / height) << " up y angle " << Number(fov) << " }\n";
    // The sun of our renderer: from the north-west, 45 degrees up.
    scene << "light_source { " << Vector(-0.5e6, 0.70710678118654752e6, -0.5e6)
          << " color rgb 1 parallel point_at <0, 0, 0> }\n";
    scene << "background { color rgb <0.55, 0.65, 0.82> }\n";
    scene << "height_field { png \"terrain.png\" smooth\n"
             "  texture { pigment { gradient y color_map { [0 color rgb <0, 0, 1>] [0.5 color rgb <0.7, 1, 0.7>]"
             " [1 color rgb <1, 0, 0>] } } finish { ambient 0.4 diffuse 0.6 } }\n"
             "  scale <"
          << Number(scaleX) << ", " << Number(range) << ", " << Number(scaleZ)
          << ">\n"
             "  translate <"
          << Number(moveX) << ", " << Number(low) << ", " << Number(moveZ) << ">\n}\n";

    std::ofstream ini(folder + "/scene.ini");
    ini << "Input_File_Name=scene.pov\nOutput_File_Type=N\nOutput_File_Name=pov-\n"
        << "Width=" << width << "\nHeight=" << height << "\n";
    // Sampling method 1 with a threshold of 0 supersamples every pixel with depth x depth rays.
    if (side > 1)
        ini << "Antialias=on\nSampling_Method=1\nAntialias_Threshold=0.0\nAntialias_Depth=" << side << "\n";
    else
        ini << "Antialias=off\n";
    ini << "Initial_Frame=" << first << "\nFinal_Frame=" << last << "\n"
        << "Display=off\nVerbose=off\n";
    return 0;
}
