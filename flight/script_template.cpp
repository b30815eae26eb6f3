/*
 * Fills a path record with starting settings and has WriteScript merge it, with an empty frame
 * list, into the old bytes.
 */
#include "flight/script_template.h"

#include "flight/script_codec.h"
#include "flight/speeds.h"

std::string TemplateScript(int32_t pathType, float px, float pz, float pointY, int height, std::string_view oldBytes)
{
    TScriptPath path;
    path.PathType = pathType;
    path.Height = height;
    path.MinHeight = 0;
    path.Speed = DefaultSpeed.Name;
    // A flight leaves the point count and points as TScriptPath initialises them.
    if (pathType != ptFlight) {
        path.PointCount = 1;
        path.ControlPoints[0] = {px, pointY, pz};
        path.ViewPoints[0] = {px, pointY, pz};
    }
    return WriteScript(path, {}, oldBytes);
}
