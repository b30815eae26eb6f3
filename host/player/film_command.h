// terrain-host film: one film from one script. The dialog's flight is timed (as retime times it), held
// above the ground (as lift holds it) and rendered (as play renders it), by the same code and the same
// option rows; the script's film recipe ([Film]) gives the options the command line does not, and
// --save keeps the ones it does in the recipe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/kit/film_steps.h"
#include "host/player/play_options.h"

struct TFilmOptions {
    std::string Script;
    TTimingOptions Timing;
    TClearanceOptions Clearance;
    TPlayOptions Play;  // the terrain, the picture, the look and the outputs
    bool Save = false;
    bool Show = false;
    bool Help = false;
};

// film's rows, in the order --help lists them.
const TCommandLine<TFilmOptions>& FilmCommandLine();

// The rows of the film a live preview shows: the recipe's options but the terrain's (the preview's
// terrain is the host's) and the video's quality.
const TOptionTable<TFilmOptions>& FilmPreviewRows();

// Throws THostError for options that do not go together.
void CheckFilmOptions(const TFilmOptions& options);

// The same for the film's timing, camera height, picture and look alone.
void CheckFilmLook(const TFilmOptions& options);

// The film's frames of the script whose bytes are `bytes`, over the world of `grid`: its path timed
// when the options time it (else its own frames), then raised when they give a clearance. `fps` gets
// the film's rate (given, recorded, else 30) and `summary` what was done, a line each.
std::vector<TScriptFrame> FilmFrames(const TFilmOptions& options, std::string_view bytes, const TGridView& grid,
                                     int& fps, std::vector<std::string>& summary);

// What the film of `arguments` (film's own, SCRIPT among them) would render, without rendering it:
// the options its frames are played with, and every frame of the film (before --frames chooses).
// Loads the terrain to time and raise the flight. Throws THostError as film does.
struct TFilmMade {
    TPlayOptions Play;
    std::vector<TScriptFrame> Frames;
};
TFilmMade MakeFilmFrames(const std::vector<std::string>& arguments);

int RunFilmCommand(const std::vector<std::string>& arguments);
