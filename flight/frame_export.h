// A script's frames in the forms other tools read: CSV, JSON, camera channels (chan) and GeoJSON
// tracks. Coordinates are the terrain file's own: world X and Z plus the terrain's origin.
#pragma once

#include <string>
#include <vector>

#include "flight/path_records.h"
#include "grid/grid_view.h"

// Where the world coordinates lie in the terrain file's coordinates.
struct TExportMap {
    double OriginX = 0;               // file X = world X + OriginX (metres east)
    double OriginZ = 0;               // file Z = world Z + OriginZ (metres south, the negated northing)
    TGridView Grid;                   // the terrain, for its world bounds
    std::string SpatialReferenceWkt;  // empty: no map behind the coordinates
};

// "frame,time,camera_x,camera_y,camera_z,target_x,target_y,target_z", then a line a frame; time is
// frame / fps seconds.
std::string ExportCsv(const std::vector<TScriptFrame>& frames, int fps, const TExportMap& map);

// One JSON document: the fps, the axis convention, the world bounds, the spatial reference and the
// frames. A frame whose target has no height keeps its raw target Y and says
// "target_height_unset": true.
std::string ExportJson(const std::vector<TScriptFrame>& frames, int fps, const TExportMap& map);

// A camera's position and rotation in the Z-up, right-handed frame of 3D suites (X east, Y north, Z
// up): Euler angles in degrees applied X first, then Y, then Z, to a camera that at rest looks down
// its -Z axis with its +Y axis up the picture.
struct TChanPose {
    double X, Y, Z;
    double RX, RY, RZ;
};

// The pose of each frame's camera looking at its target (at the camera's height when the target has
// none). RY (roll) is 0; RZ is kept within 180
// degrees of the previous frame's, so that no turn wraps around; a frame looking straight up or down,
// or at its own position, keeps the previous frame's heading (0 for the first).
std::vector<TChanPose> ChanPoses(const std::vector<TScriptFrame>& frames, const TExportMap& map);

// "frame x y z rx ry rz", one line a frame.
std::string ExportChan(const std::vector<TScriptFrame>& frames, const TExportMap& map);

// A position of a GeoJSON track: longitude and latitude in degrees (WGS 84), height.
struct TGeoPosition {
    double Longitude;
    double Latitude;
    double Height;
};

// A FeatureCollection of the camera track and the target track, LineStrings (a Point for a flight of
// one frame) named by the property "name".
std::string GeoJsonTracks(const std::vector<TGeoPosition>& camera, const std::vector<TGeoPosition>& target);
