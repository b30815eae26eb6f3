// The plug-in's own marking of its three entry points as exported (the rest of the library is
// hidden). Not part of the host interface: a host includes kelmsdkdef.h alone.
#pragma once

#define KELM_EXPORT __attribute__((visibility("default")))
