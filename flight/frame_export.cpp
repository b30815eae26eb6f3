#include "flight/frame_export.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "flight/export_text.h"

namespace {

struct TFilePoint {
    double X, Y, Z;
};

TFilePoint CameraOf(const TScriptFrame& f, const TExportMap& map)
{
    return {f.CameraX + map.OriginX, f.CameraY, f.CameraZ + map.OriginZ};
}

TFilePoint TargetOf(const TScriptFrame& f, const TExportMap& map)
{
    return {f.TargetX + map.OriginX, f.TargetY, f.TargetZ + map.OriginZ};
}

std::string Triple(const TFilePoint& p, const TExportMap& map, const char* separator)
{
    return CoordinateDigits(p.X, map.OriginX) + separator + NineDigits(p.Y) + separator +
           CoordinateDigits(p.Z, map.OriginZ);
}

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

}  // namespace

std::string ExportCsv(const std::vector<TScriptFrame>& frames, int fps, const TExportMap& map)
{
    std::string out = "frame,time,camera_x,camera_y,camera_z,target_x,target_y,target_z\n";
    for (size_t m = 0; m < frames.size(); ++m) {
        out += std::to_string(m) + "," + NineDigits(double(m) / fps) + ",";
        out += Triple(CameraOf(frames[m], map), map, ",") + "," + Triple(TargetOf(frames[m], map), map, ",") + "\n";
    }
    return out;
}

std::string ExportJson(const std::vector<TScriptFrame>& frames, int fps, const TExportMap& map)
{
    std::string out = "{\n";
    out += "  \"fps\": " + std::to_string(fps) + ",\n";
    out += "  \"axes\": {\"x\": \"east\", \"y\": \"up\", \"z\": \"south\", \"handedness\": \"right\", "
           "\"note\": \"z is the negated northing; x and z are the terrain file's coordinates in metres\"},\n";
    out += "  \"world_bounds\": {\"min_x\": " + CoordinateDigits(map.Grid.WorldMinX + map.OriginX, map.OriginX) +
           ", \"max_x\": " + CoordinateDigits(map.Grid.WorldMaxX + map.OriginX, map.OriginX) +
           ", \"min_z\": " + CoordinateDigits(map.Grid.WorldMinZ + map.OriginZ, map.OriginZ) +
           ", \"max_z\": " + CoordinateDigits(map.Grid.WorldMaxZ + map.OriginZ, map.OriginZ) + "},\n";
    out += "  \"spatial_reference\": " +
           (map.SpatialReferenceWkt.empty() ? std::string("null") : JsonString(map.SpatialReferenceWkt)) + ",\n";
    out += "  \"frames\": [";
    for (size_t m = 0; m < frames.size(); ++m) {
        out += m == 0 ? "\n" : ",\n";
        out += "    {\"frame\": " + std::to_string(m) + ", \"time\": " + NineDigits(double(m) / fps) +
               ", \"camera\": [" + Triple(CameraOf(frames[m], map), map, ", ") + "], \"target\": [" +
               Triple(TargetOf(frames[m], map), map, ", ") + "]" +
               (HasTargetHeight(frames[m]) ? "" : ", \"target_height_unset\": true") + "}";
    }
    out += frames.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::vector<TChanPose> ChanPoses(const std::vector<TScriptFrame>& frames, const TExportMap& map)
{
    std::vector<TChanPose> poses;
    poses.reserve(frames.size());
    double heading = 0.0;  // RZ of the previous frame, degrees
    for (const TScriptFrame& f : frames) {
        const TFilePoint camera = CameraOf(f, map);
        TFilePoint target = TargetOf(f, map);
        if (!HasTargetHeight(f)) target.Y = camera.Y;  // no target height: the camera looks level
        // Our X east, Y up, Z south is their X east, Y north (-Z), Z up (Y).
        const double dx = target.X - camera.X;
        const double dy = -(target.Z - camera.Z);
        const double dz = target.Y - camera.Y;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        TChanPose pose{camera.X, -camera.Z, camera.Y, 0.0, 0.0, heading};
        if (length > 0) {
            // Rotating (0, 0, -1) by RX about X, then RZ about Z gives
            // (-sin RZ sin RX, cos RZ sin RX, -cos RX).
            pose.RX = std::acos(std::clamp(-dz / length, -1.0, 1.0)) * DegreesPerRadian;
            const double horizontal = std::hypot(dx, dy);
            if (horizontal > length * 1e-12) {
                // -180..180, due south 180 rather than -180 (no negative zero reaches atan2).
                const double rz = std::atan2(-dx + 0.0, dy) * DegreesPerRadian;
                // Later frames turn from the previous heading by at most half a turn.
                pose.RZ = poses.empty() ? rz : heading + std::remainder(rz - heading, 360.0);
            }
        } else if (!poses.empty()) {
            pose.RX = poses.back().RX;
        }
        heading = pose.RZ;
        poses.push_back(pose);
    }
    return poses;
}

std::string ExportChan(const std::vector<TScriptFrame>& frames, const TExportMap& map)
{
    std::string out;
    const std::vector<TChanPose> poses = ChanPoses(frames, map);
    for (size_t m = 0; m < poses.size(); ++m) {
        const TChanPose& p = poses[m];
        out += std::to_string(m) + " " + CoordinateDigits(p.X, map.OriginX) + " " +
               CoordinateDigits(p.Y, -map.OriginZ) + " " + NineDigits(p.Z) + " " + NineDigits(p.RX) + " " +
               NineDigits(p.RY) + " " + NineDigits(p.RZ) + "\n";
    }
    return out;
}

namespace {

std::string GeoTrack(const char* name, const std::vector<TGeoPosition>& track)
{
    std::string coordinates;
    for (size_t i = 0; i < track.size(); ++i) {
        if (i > 0) coordinates += ", ";
        coordinates += "[" + NineDigits(track[i].Longitude) + ", " + NineDigits(track[i].Latitude) + ", " +
                       NineDigits(track[i].Height) + "]";
    }
    const bool point = track.size() == 1;
    return std::string("    {\"type\": \"Feature\", \"properties\": {\"name\": \"") + name +
           "\"}, \"geometry\": {\"type\": \"" + (point ? "Point" : "LineString") +
           "\", \"coordinates\": " + (point ? coordinates : "[" + coordinates + "]") + "}}";
}

}  // namespace

std::string GeoJsonTracks(const std::vector<TGeoPosition>& camera, const std::vector<TGeoPosition>& target)
{
    return "{\"type\": \"FeatureCollection\", \"features\": [\n" + GeoTrack("camera", camera) + ",\n" +
           GeoTrack("target", target) + "\n]}\n";
}
