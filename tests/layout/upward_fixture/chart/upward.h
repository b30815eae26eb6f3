// A chart header that reaches up into the dialog, and one include that is fine.
#include "dialog/path_types.h"
#include "util/rgb.h"
#include "chart/xy_graph.h"
