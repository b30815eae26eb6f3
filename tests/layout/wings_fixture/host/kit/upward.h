// The command kit reaching up into the terrain wing above it, and one include of its own.
#include "host/dem/raster_source.h"
#include "host/kit/host_error.h"
