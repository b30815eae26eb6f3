// A chart source that reaches into a folder of its own layer.
#include "terrain/flat_image.h"
