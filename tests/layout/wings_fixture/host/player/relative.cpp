// The player reaching into the tools by a path from its own folder; the wing below and a lower folder
// by such paths are fine.
#include "../tools/lift_command.h"
#include "../dem/raster_source.h"
#include "../../render/camera.h"
