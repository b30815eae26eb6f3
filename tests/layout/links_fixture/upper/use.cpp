#include "lower/thing.h"
// #include "side/other.h" was here once
