// The top of the host sees every wing.
#include "host/tools/check_command.h"
#include "host/player/play_command.h"
#include "host/kit/host_error.h"
#include "plugin/kelmsdkdef.h"
