// `terrain-host play`: renders a saved script's frames over the terrain, to files or in a window.
#pragma once

#include <QGuiApplication>
#include <memory>
#include <string>
#include <vector>

#include "flight/path_records.h"
#include "host/dem/host_terrain.h"
#include "host/player/play_options.h"

// The frames to play: all, or --frames A-B checked against the script (options.Script); `first`
// gets the script's number of the first.
std::vector<TScriptFrame> ChosenFrames(const TPlayOptions& options, std::vector<TScriptFrame> frames, int& first);

// Renders `frames` over `terrain` (exaggerated here) into options.OutDir: the frame files numbered
// from `firstNumber`, the contact sheet, the video and the record (play-record.txt, of the film whose
// every frame has the ScriptHash `script`), all put in place together (with options.Resume, the
// frames in batches, those the folder has whole kept); prints the summary line. `terrainName` names
// the terrain in warnings. Throws THostError, or TInterrupted.
int PlayToFiles(const TPlayOptions& options, std::vector<TScriptFrame> frames, int firstNumber, uint64_t script,
                THostTerrain& terrain, const std::string& terrainName);

int RunPlayCommand(const std::vector<std::string>& arguments);

// The application that drawing text without a window needs (the sheet's labels), on the offscreen
// platform, which needs no display; none when there is one already.
std::unique_ptr<QGuiApplication> OffscreenApplication();
