// Reaches up into the dialog by a path from its own folder, which the compiler finds beside the file.
#include "../dialog/path_colours.h"
// A relative include of a lower folder is within the layers.
#include "../util/rgb.h"
