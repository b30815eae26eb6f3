/*
 * Turns a flight's frames into text for other programs: CSV, JSON, chan lines and GeoJSON tracks.
 * CameraOf and TargetOf first move a frame's world position into the written coordinates; CSV and
 * JSON then print it through Triple, while ExportChan prints the angles ChanPoses works out from
 * it. GeoJsonTracks stands apart, as its positions arrive already in degrees. The functions share
 * no state and return their text rather than write a file.
 */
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
    // The sum is made in double: near 4000000 neighbouring singles are 0.25 apart, so adding the
    // offset in single precision would lose the centimetres.
    return {f.CameraX + map.OriginX, f.CameraY, f.CameraZ + map.OriginZ};
}

TFilePoint TargetOf(const TScriptFrame& f, const TExportMap& map)
{
    // An unfilled TargetY of -1 passes through unchanged, so a caller that treats it specially
    // must test HasTargetHeight on the frame.
    return {f.TargetX + map.OriginX, f.TargetY, f.TargetZ + map.OriginZ};
}

std::string Triple(const TFilePoint& p, const TExportMap& map, const char* separator)
{
    // X and Z are each formatted with the offset that went into them; Y has no offset and needs
    // only NineDigits.
    return CoordinateDigits(p.X, map.OriginX) + separator + NineDigits(p.Y) + separator +
           CoordinateDigits(p.Z, map.OriginZ);
}

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

}  // namespace

std::string ExportCsv(const std::vector<TScriptFrame>& frames, int fps, const TExportMap& map)
{
    std::string out = "frame,time,camera_x,camera_y,camera_z,target_x,target_y,target_z\n";
    for (size_t m = 0; m < frames.size(); ++m) {
        // The cast keeps the fraction: frame 45 at 30 fps is 1.5 seconds, where whole-number
        // division would give 1. fps must be above 0.
        out += std::to_string(m) + "," + NineDigits(double(m) / fps) + ",";
        out += Triple(CameraOf(frames[m], map), map, ",") + "," + Triple(TargetOf(frames[m], map), map, ",") + "\n";
    }
    return out;
}

std::string ExportJson(const std::vector<TScriptFrame>& frames, int fps, const TExportMap& map, const TExportView& view)
{
    std::string out = "{\n";
    out += "  \"fps\": " + std::to_string(fps) + ",\n";
    out += "  \"view\": {\"horizontal_fov\": " + NineDigits(view.HorizontalFov) +
           ", \"vertical_fov\": " + NineDigits(VerticalFieldOfView(view.HorizontalFov, view.Width, view.Height)) +
           ", \"width\": " + std::to_string(view.Width) + ", \"height\": " + std::to_string(view.Height) +
           ", \"note\": \"degrees and pixels, as play renders the frames\"},\n";
    out += "  \"axes\": {\"x\": \"east\", \"y\": \"up\", \"z\": \"south\", \"handedness\": \"right\", "
           "\"note\": \"z is the negated northing; x and z are metres relative to origin, which added gives the "
           "terrain file's own coordinates\"},\n";
    // This is the local origin, which leads from the written coordinates to the file's own, not
    // OriginX and OriginZ, which led from the world to the written ones. Heights are never moved,
    // hence y is 0.
    out += "  \"origin\": {\"x\": " + NineDigits(map.LocalOriginX) +
           ", \"y\": 0, \"z\": " + NineDigits(map.LocalOriginZ) + "},\n";
    // The bounds take the same offset as the frames, so positions and bounds can be compared
    // directly.
    out += "  \"world_bounds\": {\"min_x\": " + CoordinateDigits(map.Grid.WorldMinX + map.OriginX, map.OriginX) +
           ", \"max_x\": " + CoordinateDigits(map.Grid.WorldMaxX + map.OriginX, map.OriginX) +
           ", \"min_z\": " + CoordinateDigits(map.Grid.WorldMinZ + map.OriginZ, map.OriginZ) +
           ", \"max_z\": " + CoordinateDigits(map.Grid.WorldMaxZ + map.OriginZ, map.OriginZ) + "},\n";
    out += "  \"spatial_reference\": " +
           (map.SpatialReferenceWkt.empty() ? std::string("null") : JsonString(map.SpatialReferenceWkt)) + ",\n";
    out += "  \"frames\": [";
    for (size_t m = 0; m < frames.size(); ++m) {
        // The separator goes before each frame, so the last one leaves no trailing comma, which
        // JSON forbids.
        out += m == 0 ? "\n" : ",\n";
        out += "    {\"frame\": " + std::to_string(m) + ", \"time\": " + NineDigits(double(m) / fps) +
               ", \"camera\": [" + Triple(CameraOf(frames[m], map), map, ", ") + "], \"target\": [" +
               Triple(TargetOf(frames[m], map), map, ", ") + "]" +
               (HasTargetHeight(frames[m]) ? "" : ", \"target_height_unset\": true") + "}";
    }
    // Without frames the bracket closes on its own line as an empty array.
    out += frames.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::vector<TChanPose> ChanPoses(const std::vector<TScriptFrame>& frames, const TExportMap& map, TUpAxis up)
{
    std::vector<TChanPose> poses;
    poses.reserve(frames.size());
    // Runs on past 180 instead of wrapping: after 170, a look at -170 differs by -340, whose
    // remainder is 20, so the heading becomes 190.
    double heading = 0.0;  // of the previous frame, degrees
    // Kept for a frame whose target is at its camera; if that is the first frame, the 0 here makes
    // it look straight down.
    double tilt = 0.0;     // of the previous frame: degrees up from straight down
    for (const TScriptFrame& f : frames) {
        const TFilePoint camera = CameraOf(f, map);
        TFilePoint target = TargetOf(f, map);
        if (!HasTargetHeight(f)) target.Y = camera.Y;  // no target height: the camera looks level
        // The look in the Z-up frame: X east, Y north (our -Z), Z up (our Y).
        const double dx = target.X - camera.X;
        // Both points carry the same offset, which cancels here, so the angles depend on the look
        // alone.
        const double dy = -(target.Z - camera.Z);
        const double dz = target.Y - camera.Y;
        const double horizontal = std::hypot(dx, dy);
        const double length = std::hypot(horizontal, dz);
        if (length > 0) {
            // Rotating (0, 0, -1) by the tilt t about X, then the heading h about Z, gives
            // (-sin h sin t, cos h sin t, -cos t).
            tilt = std::atan2(horizontal, -dz) * DegreesPerRadian;
            // The limit scales with the look's length: for 1000 m it is a billionth of a metre.
            // Below it the horizontal part is too small to give a meaningful direction, so the
            // heading stays while the tilt is still updated.
            if (horizontal > length * 1e-12) {
                // -180..180, due south 180 rather than -180 (no negative zero reaches atan2).
                const double h = std::atan2(-dx + 0.0, dy) * DegreesPerRadian;
                // Later frames turn from the previous heading by at most half a turn.
                heading = poses.empty() ? h : heading + std::remainder(h - heading, 360.0);
            }
        }
        // The two conventions differ by 90 degrees: a look 100 m ahead and 100 m down has a tilt
        // of 45 with Z up and an elevation of -45 with Y up.
        if (up == TUpAxis::Z) {
            poses.push_back({camera.X, -camera.Z, camera.Y, tilt, 0.0, heading});
        } else {
            // The same camera in the Y-up frame, turned by 90 degrees about X: it rests looking north
            // (our -Z), so its tilt counts from the horizon, and the heading turns it about Y.
            const double elevation = length > 0 ? std::atan2(dz, horizontal) * DegreesPerRadian : tilt - 90.0;
            poses.push_back({camera.X, camera.Y, camera.Z, elevation, heading, 0.0});
        }
    }
    return poses;
}

double VerticalFieldOfView(double horizontalDegrees, int width, int height)
{
    // Half the picture's width at distance 1. For 90 degrees at 1920 x 1080 it is 1, half the
    // height is 0.5625, and the result is about 58.7 degrees. Multiplying by height before
    // dividing by width keeps the arithmetic in double.
    const double halfWidth = std::tan(horizontalDegrees / DegreesPerRadian / 2);
    return 2 * std::atan(halfWidth * height / width) * DegreesPerRadian;
}

std::string ExportChan(const std::vector<TScriptFrame>& frames, const TExportMap& map, const TChanSettings& settings)
{
    std::string out;
    const std::vector<TChanPose> poses = ChanPoses(frames, map, settings.Up);
    const bool zUp = settings.Up == TUpAxis::Z;
    // Printed as given: the caller must have set the vertical angle, as nothing here derives it
    // from a horizontal one.
    const std::string fov = NineDigits(settings.VerticalFov);
    for (size_t m = 0; m < poses.size(); ++m) {
        const TChanPose& p = poses[m];
        // The written axis that holds our Z: north (negated) with Z up, south with Y up.
        const std::string y = zUp ? CoordinateDigits(p.Y, -map.OriginZ) : NineDigits(p.Y);
        const std::string z = zUp ? NineDigits(p.Z) : CoordinateDigits(p.Z, map.OriginZ);
        out += std::to_string(m) + " " + CoordinateDigits(p.X, map.OriginX) + " " + y + " " + z + " " +
               NineDigits(p.RX) + " " + NineDigits(p.RY) + " " + NineDigits(p.RZ) + " " + fov + "\n";
    }
    return out;
}

std::string OriginRecord(const TExportMap& map, TUpAxis up)
{
    const bool zUp = up == TUpAxis::Z;
    // With Z up the written Y is the negated Z, so its origin is negated too: a LocalOriginZ of
    // -4500000 becomes 4500000, and a written Y of 120 is northing 4500120.
    const std::string origin = zUp ? NineDigits(map.LocalOriginX) + ", " + NineDigits(-map.LocalOriginZ) + ", 0"
                                   : NineDigits(map.LocalOriginX) + ", 0, " + NineDigits(map.LocalOriginZ);
    return "{\"origin\": [" + origin +
           "], \"axes\": " + (zUp ? "[\"east\", \"north\", \"up\"]" : "[\"east\", \"up\", \"south\"]") +
           ", \"units\": \"metres\", \"note\": \"origin added to a position gives the terrain file's own "
           "coordinates\", \"spatial_reference\": " +
           (map.SpatialReferenceWkt.empty() ? std::string("null") : JsonString(map.SpatialReferenceWkt)) + "}\n";
}

namespace {

std::string GeoTrack(const char* name, const std::vector<TGeoPosition>& track)
{
    std::string coordinates;
    for (size_t i = 0; i < track.size(); ++i) {
        if (i > 0) coordinates += ", ";
        // GeoJSON puts longitude before latitude.
        coordinates += "[" + NineDigits(track[i].Longitude) + ", " + NineDigits(track[i].Latitude) + ", " +
                       NineDigits(track[i].Height) + "]";
    }
    // A LineString needs at least two positions, so a single one becomes a Point, whose
    // coordinates are the bare position without the outer brackets.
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
