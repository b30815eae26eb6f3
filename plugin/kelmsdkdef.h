/*
 * kelmsdkdef.h - the records and entry points shared by a terrain host and its plug-ins.
 *
 * A host loads a plug-in library, calls DescribePlugin to list it, InitPlugin once with its service
 * table, and RunPlugin whenever the user starts the plug-in. All values are little-endian.
 *
 * Pointer width: on 32-bit platforms THostServices is the 256-byte table of 64 four-byte slots.
 * On 64-bit platforms both sides use 64 pointer-sized slots (512 bytes), so every service keeps its
 * slot number: GetTerrainInfo in slots 0/1 and GetHeights in slots 18/19.
 *
 * This header compiles as C and as C++.
 */
#ifndef KELMSDKDEF_H
#define KELMSDKDEF_H

#include <stddef.h>
#include <stdint.h>

#if defined(__i386__) || defined(_M_IX86)
#define KELM_CALL __attribute__((stdcall))
#else
#define KELM_CALL
#endif

#ifdef __cplusplus
#define KELM_STATIC_ASSERT static_assert
extern "C" {
#else
#define KELM_STATIC_ASSERT _Static_assert
#endif

/* Terrain description filled by the host's GetTerrainInfo. The plug-in reads the first 80 bytes.
 * Packed to 4 bytes: 1124 is not a multiple of a double's natural alignment. */
#pragma pack(push, 4)
typedef struct TTerrainInfo {
    int32_t Width;          /* grid columns, along X (cells) */
    int32_t Depth;          /* grid rows, along Z (cells) */
    double ScaleX;          /* not used by the plug-in */
    double ScaleZ;          /* not used by the plug-in */
    double MaxElevation;    /* highest elevation (elevation units) */
    double MinElevation;    /* lowest elevation (elevation units) */
    uint8_t Reserved[8];    /* not read */
    double WorldMinX;       /* world X at the plan view's left edge */
    double WorldMinZ;       /* world Z at the plan view's top edge */
    double WorldMaxX;       /* world X at the plan view's right edge */
    double WorldMaxZ;       /* world Z at the plan view's bottom edge */
    uint8_t HostData[1044]; /* the host's own, not read */
} TTerrainInfo;
#pragma pack(pop)

KELM_STATIC_ASSERT(sizeof(TTerrainInfo) == 1124, "TTerrainInfo is 1124 bytes");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, Width) == 0, "Width at 0");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, Depth) == 4, "Depth at 4");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, ScaleX) == 8, "ScaleX at 8");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, ScaleZ) == 16, "ScaleZ at 16");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, MaxElevation) == 24, "MaxElevation at 24");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, MinElevation) == 32, "MinElevation at 32");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, Reserved) == 40, "Reserved at 40");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, WorldMinX) == 48, "WorldMinX at 48");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, WorldMinZ) == 56, "WorldMinZ at 56");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, WorldMaxX) == 64, "WorldMaxX at 64");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, WorldMaxZ) == 72, "WorldMaxZ at 72");
KELM_STATIC_ASSERT(offsetof(TTerrainInfo, HostData) == 80, "HostData at 80");

/* What a plug-in shows: Width >= 1, Depth >= 1, Width x Depth x 4 <= INT32_MAX, elevation bounds
 * that differ once rounded to integers, world bounds finite and within a single's range. A run
 * refuses any other record with a message. */

/* GetTerrainInfo(context, info): fills *info before it returns; called once per run, on the run's thread. */
typedef void(KELM_CALL *TGetTerrainInfoProc)(void *context, TTerrainInfo *info);
/* GetHeights(context, Count, Buffer): Count = Width x Depth of the record just fetched; writes Count
 * singles, row-major, into the plug-in's Buffer (zeroed beforehand) before it returns; called once per
 * run, on the run's thread, after GetTerrainInfo. */
typedef void(KELM_CALL *TGetHeightsProc)(void *context, int32_t count, float *buffer);

/* The host's service table: 64 pointer-sized slots, each a routine or a context pointer. */
typedef struct THostServices {
    TGetTerrainInfoProc GetTerrainInfo; /* slot 0: fills the terrain description */
    void *GetTerrainInfoContext;        /* slot 1: handed back to GetTerrainInfo */
    void *OtherServices1[16];           /* slots 2-17: copied, not used */
    TGetHeightsProc GetHeights;         /* slot 18: writes the height grid */
    void *GetHeightsContext;            /* slot 19: handed back to GetHeights */
    void *OtherServices2[44];           /* slots 20-63: copied, not used */
} THostServices;

KELM_STATIC_ASSERT(sizeof(THostServices) == 64 * sizeof(void *), "THostServices is 64 slots");
KELM_STATIC_ASSERT(offsetof(THostServices, GetTerrainInfo) == 0 * sizeof(void *), "slot 0");
KELM_STATIC_ASSERT(offsetof(THostServices, GetTerrainInfoContext) == 1 * sizeof(void *), "slot 1");
KELM_STATIC_ASSERT(offsetof(THostServices, GetHeights) == 18 * sizeof(void *), "slot 18");
KELM_STATIC_ASSERT(offsetof(THostServices, GetHeightsContext) == 19 * sizeof(void *), "slot 19");
#if UINTPTR_MAX == 0xFFFFFFFFu
KELM_STATIC_ASSERT(sizeof(THostServices) == 256, "256 bytes on 32-bit platforms");
KELM_STATIC_ASSERT(offsetof(THostServices, GetHeights) == 72, "GetHeights at 72");
KELM_STATIC_ASSERT(offsetof(THostServices, GetHeightsContext) == 76, "GetHeights context at 76");
#endif

/* Plug-in kind reported by DescribePlugin. */
#define KELM_PLUGIN_KIND_SCRIPT 2

/* Entry points of a plug-in library, looked up by these names (C linkage), each with its contract. */
typedef void(KELM_CALL *TDescribePluginProc)(char *name, int32_t *kind);
typedef THostServices *(KELM_CALL *TInitPluginProc)(const THostServices *services);
typedef int32_t(KELM_CALL *TRunPluginProc)(void);

/* Copies the description with its zero (at most 25 bytes) into name, a buffer of the host's of at
 * least 25 bytes, then sets *kind; any time, also before InitPlugin. */
void KELM_CALL DescribePlugin(char *name, int32_t *kind);

/* Copies the host's table, which need not outlive the call (its routines and contexts must stay valid
 * while RunPlugin may be called); once, before the first run. Returns the plug-in's own copy: owned by
 * the plug-in, valid until the library is unloaded, never to be written or freed by the host. */
THostServices *KELM_CALL InitPlugin(const THostServices *services);

/* One run: fetches the terrain, shows the dialog modally and returns when the user closes it.
 *  - Thread: runs on the calling thread, which must be the one that created the Qt application (a
 *    Qt host's own, or the one the first run created); from any other thread it is refused.
 *  - Not re-entered: a call while a run is under way (from a host callback) is refused, and the run
 *    under way is not touched.
 *  - The first run creates the Qt application when the process has none, and keeps it for later
 *    runs; the process's locale (every category), signal actions, signal mask and environment are
 *    given back as the host left them before each host callback and before the run returns.
 *  - Returns 1 once the dialog has closed; 0 when the run could not start: refused, the system
 *    starting no thread, or no usable display (each one line on stderr), a terrain record outside
 *    the limits above, or no memory for the heights or the map (each with a message). */
int32_t KELM_CALL RunPlugin(void);

#ifdef __cplusplus
}
#endif

#endif /* KELMSDKDEF_H */
