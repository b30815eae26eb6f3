// GDAL as the host uses it: its drivers registered once, its own error printing replaced by our
// messages, and what it may open restricted, for a raster file can name other files and services:
//   - only the drivers of the formats the host reads (elevations, drape images, VRTs) stay registered;
//   - every file GDAL opens through its default file system (a raster, its sidecars, a VRT's sources)
//     is checked on the descriptor it is then read from (checked_file_system.h): a pipe, a device or a
//     file of the kernel's /proc and /sys is refused instead of blocking or flooding a read;
//   - GDAL's network and standard-input file systems (/vsicurl/, /vsis3/, /vsistdin/, ...) refuse
//     every file, and any HTTP request of its fails at once, without the network;
//   - configuration: GDAL_VRT_ENABLE_PYTHON=NO (no Python code in a VRT), VRT_ALLOW_MEM_DRIVER=NO (no
//     VRT source reads our memory), GDAL_HTTP_TIMEOUT=10 and GDAL_HTTP_CONNECTTIMEOUT=5 (should any
//     request get past the above), GTIFF_DIRECT_IO=YES unless the user set it (speed only).
// A VRT's own limits (its sources, their count and depth) are checked in vrt_check.h; raster_file.h
// opens a raster after all of these checks.
#pragma once

#include <string>

// Registers GDAL's drivers and applies the restrictions above; later calls do nothing.
void RegisterGdal();

// GDAL's last error message as one line, or "no reason given".
std::string LastGdalError();

// The names of the drivers of the formats the host reads, ending in a null pointer: what GDAL is
// allowed to open a raster with.
const char* const* ReadFormatDrivers();
