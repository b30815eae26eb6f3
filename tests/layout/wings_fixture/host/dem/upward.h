// The lowest wing reaching up into a wing above it and into the host's top, and one include that is
// fine.
#include "host/tools/check_command.h"
#include "host/commands.h"
#include "grid/ground.h"
#include "host/dem/raster_source.h"
