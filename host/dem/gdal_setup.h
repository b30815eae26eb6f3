// GDAL as the host uses it: its drivers registered once, its own error printing replaced by our
// messages, and what it may open restricted, for a raster file can name other files and services:
//   - every file GDAL opens through its default file system (a raster, its sidecars, a VRT's sources)
//     must be a regular file outside the kernel's /proc and /sys, checked before GDAL opens it, so
//     that a pipe or a device is refused instead of blocking or flooding a read;
//   - GDAL's network and standard-input file systems (/vsicurl/, /vsis3/, /vsistdin/, ...) refuse
//     every file, its drivers of web services (WMS, WCS, HTTP, ...) are not registered, and any other
//     HTTP request of its fails at once, without the network;
//   - configuration: GDAL_VRT_ENABLE_PYTHON=NO (no Python code in a VRT), VRT_ALLOW_MEM_DRIVER=NO (no
//     VRT source reads our memory), GDAL_HTTP_TIMEOUT=10 and GDAL_HTTP_CONNECTTIMEOUT=5 (should any
//     request get past the above), GTIFF_DIRECT_IO=YES unless the user set it (speed only).
// A VRT's own limits (its sources, their count and depth) are checked in vrt_check.h.
#pragma once

#include <string>

// Registers GDAL's drivers and applies the restrictions above; later calls do nothing.
void RegisterGdal();

// GDAL's last error message, or "no reason given".
std::string LastGdalError();
