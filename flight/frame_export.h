// A script's frames in the forms other tools read: CSV, JSON, camera channels (chan) and GeoJSON
// tracks. Coordinates are world X and Z moved by an offset: to the terrain file's own, or to a point
// near the terrain (a local origin) so that suites holding 32-bit floats keep their millimetres.
#pragma once

#include <string>
#include <vector>

#include "flight/path_records.h"
#include "grid/grid_view.h"

// Where the world coordinates lie in the coordinates written, and those in the terrain file's own.
struct TExportMap {
    double OriginX = 0;               // written X = world X + OriginX (metres east)
    double OriginZ = 0;               // written Z = world Z + OriginZ (metres south, the negated northing)
    TGridView Grid;                   // the terrain, for its world bounds
    std::string SpatialReferenceWkt;  // empty: no map behind the coordinates
    // The point of the terrain file's own coordinates that the written ones are relative to: file X =
    // written X + LocalOriginX, file Z = written Z + LocalOriginZ. 0 when the file's own are written.
    double LocalOriginX = 0;
    double LocalOriginZ = 0;
};

// "frame,time,camera_x,camera_y,camera_z,target_x,target_y,target_z", then a line a frame; time is
// frame / fps seconds.
std::string ExportCsv(const std::vector<TScriptFrame>& frames, int fps, const TExportMap& map);

// The picture the frames are seen in, as play renders them: its horizontal field of view across its
// sides.
struct TExportView {
    double HorizontalFov;  // degrees
    int Width;             // pixels
    int Height;
};

// One JSON document: the fps, the view (the horizontal and vertical fields of view and the picture's
// size), the axis convention, the origin of the coordinates, the world bounds, the spatial reference
// and the frames. A frame whose target has no height keeps its raw target Y and says
// "target_height_unset": true.
std::string ExportJson(const std::vector<TScriptFrame>& frames, int fps, const TExportMap& map,
                       const TExportView& view);

// The vertical axis of a 3D suite's frame. Both frames are right-handed, with X east.
enum class TUpAxis {
    Z,  // X east, Y north, Z up
    Y,  // X east, Y up, Z south: our own world axes
};

// The axes chan files are written in unless asked otherwise: Y up, which Blender's own importer takes
// with its defaults (it turns a Y-up file to its Z up).
inline constexpr TUpAxis DefaultChanUp = TUpAxis::Y;

// A camera's position and rotation in a 3D suite's frame, for a camera that at rest looks down its -Z
// axis with its +Y axis up the picture. Euler angles in degrees, applied X first, then Y, then Z:
// - Z up: RX tilts the camera up from straight down (90 at the horizon), RZ turns it about the
//   vertical (the heading, anticlockwise from north seen from above), RY (roll) is 0.
// - Y up: RX tilts it up from the horizon (-90 straight down), RY is the heading, RZ (roll) is 0.
struct TChanPose {
    double X, Y, Z;
    double RX, RY, RZ;
};

// The pose of each frame's camera looking at its target (at the camera's height when the target has
// none). The heading is kept within 180 degrees of the previous frame's, so that no turn wraps around;
// a frame looking straight up or down, or at its own position, keeps the previous frame's heading (0
// for the first).
std::vector<TChanPose> ChanPoses(const std::vector<TScriptFrame>& frames, const TExportMap& map, TUpAxis up);

// The vertical field of view, in degrees, of a picture of width x height pixels (square pixels) whose
// horizontal field of view is `horizontalDegrees`.
double VerticalFieldOfView(double horizontalDegrees, int width, int height);

// What a chan file holds besides the poses.
struct TChanSettings {
    TUpAxis Up = DefaultChanUp;
    double VerticalFov = 0;  // degrees, the same in every frame
};

// "frame x y z rx ry rz vfov", one line a frame: the pose and the vertical field of view in degrees.
std::string ExportChan(const std::vector<TScriptFrame>& frames, const TExportMap& map, const TChanSettings& settings);

// A small JSON document that tells where the written positions lie: the origin to add to each of them
// for the terrain file's own coordinates, in the axes of `up` (CSV and JSON are Y up), and the spatial
// reference.
std::string OriginRecord(const TExportMap& map, TUpAxis up);

// A position of a GeoJSON track: longitude and latitude in degrees (WGS 84), height.
struct TGeoPosition {
    double Longitude;
    double Latitude;
    double Height;
};

// A FeatureCollection of the camera track and the target track, LineStrings (a Point for a flight of
// one frame) named by the property "name".
std::string GeoJsonTracks(const std::vector<TGeoPosition>& camera, const std::vector<TGeoPosition>& target);
