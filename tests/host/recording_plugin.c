/*
 * A stand-in plug-in for the host's tests: it records what the host gives it in a report file, named by
 * RECORDING_PLUGIN_REPORT, and returns RECORDING_PLUGIN_RESULT (1 when unset) from RunPlugin.
 * Built once more without RunPlugin (RECORDING_PLUGIN_OMIT_RUN) to test a missing export.
 */
#include "plugin/kelmsdkdef.h"

/* A plug-in marks its own exports; the interface header leaves that to it. */
#define KELM_EXPORT __attribute__((visibility("default")))

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static THostServices HostServices;
static int InitCalls;

KELM_EXPORT void KELM_CALL DescribePlugin(char *name, int32_t *kind)
{
    strcpy(name, "Recording test plug-in");
    *kind = 7;
}

KELM_EXPORT THostServices *KELM_CALL InitPlugin(const THostServices *services)
{
    memcpy(&HostServices, services, sizeof HostServices);
    ++InitCalls;
    return &HostServices;
}

#ifndef RECORDING_PLUGIN_OMIT_RUN
KELM_EXPORT int32_t KELM_CALL RunPlugin(void)
{
    const char *reportPath = getenv("RECORDING_PLUGIN_REPORT");
    const char *result = getenv("RECORDING_PLUGIN_RESULT");
    TTerrainInfo info;
    memset(&info, 0xAB, sizeof info);
    HostServices.GetTerrainInfo(HostServices.GetTerrainInfoContext, &info);
    const int32_t count = info.Width * info.Depth;
    float *heights = malloc((size_t)count * sizeof(float));
    if (heights == NULL)
        return 0;
    HostServices.GetHeights(HostServices.GetHeightsContext, count, heights);

    FILE *report = reportPath != NULL ? fopen(reportPath, "w") : NULL;
    if (report != NULL) {
        int otherSlotsEmpty = 1;
        for (size_t i = 0; i < sizeof HostServices.OtherServices1 / sizeof(void *); ++i)
            otherSlotsEmpty &= HostServices.OtherServices1[i] == NULL;
        for (size_t i = 0; i < sizeof HostServices.OtherServices2 / sizeof(void *); ++i)
            otherSlotsEmpty &= HostServices.OtherServices2[i] == NULL;
        double sum = 0;
        for (int32_t i = 0; i < count; ++i)
            sum += heights[i];
        fprintf(report, "init_calls %d\nother_slots_empty %d\n", InitCalls, otherSlotsEmpty);
        fprintf(report, "width %d\ndepth %d\n", info.Width, info.Depth);
        fprintf(report, "scale_x %.17g\nscale_z %.17g\n", info.ScaleX, info.ScaleZ);
        fprintf(report, "min_elevation %.17g\nmax_elevation %.17g\n", info.MinElevation, info.MaxElevation);
        fprintf(report, "world_min_x %.17g\nworld_min_z %.17g\n", info.WorldMinX, info.WorldMinZ);
        fprintf(report, "world_max_x %.17g\nworld_max_z %.17g\n", info.WorldMaxX, info.WorldMaxZ);
        fprintf(report, "height_sum %.17g\n", sum);
        if (count <= 64) {
            fprintf(report, "heights");
            for (int32_t i = 0; i < count; ++i)
                fprintf(report, " %.9g", heights[i]);
            fprintf(report, "\n");
        }
        fclose(report);
    }
    free(heights);
    return result != NULL ? atoi(result) : 1;
}
#endif
