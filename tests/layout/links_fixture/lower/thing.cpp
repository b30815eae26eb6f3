#include "lower/thing.h"
