// `terrain-host play`: renders a saved script's frames over the terrain, to files or in a window.
#pragma once

#include <QGuiApplication>
#include <memory>
#include <string>
#include <vector>

int RunPlayCommand(const std::vector<std::string>& arguments);

// The application that drawing text without a window needs (the sheet's labels), on the offscreen
// platform, which needs no display; none when there is one already.
std::unique_ptr<QGuiApplication> OffscreenApplication();
