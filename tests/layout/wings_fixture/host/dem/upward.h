// The terrain wing reaching up into a wing above it and into the host's top, and two includes that are
// fine.
#include "host/tools/check_command.h"
#include "host/commands.h"
#include "grid/ground.h"
#include "host/dem/raster_source.h"
#include "host/kit/option_table.h"
