// A tool reaching into the player, a wing of its own layer, and into the wing below, which is fine.
#include "host/player/playback.h"
#include "host/dem/terrain_loader.h"
