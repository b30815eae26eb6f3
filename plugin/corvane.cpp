// The exports of corvane.kpl. No exception crosses this interface.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "plugin/kelmsdkdef.h"
#include "plugin/plugin_export.h"
#include "plugin/run_sequence.h"

#ifdef CORVANE_TEST_HOOKS
void InstallTestHooks();
#endif

namespace {
THostServices HostServices;  // the host's table, copied by InitPlugin
// Refilled by every run. The record is 1124 bytes; the slack after it keeps a host that writes its
// record rounded up to the alignment of a double (1128 bytes) from overwriting anything of ours.
struct {
    TTerrainInfo Info;
    uint8_t Slack[16];
} TerrainStore;
TTerrainInfo& TerrainInfo = TerrainStore.Info;
const char Description[] = "Animation script creator";
static_assert(sizeof Description == 25, "the description is 25 bytes with its zero");
}  // namespace

extern "C" {

KELM_EXPORT void KELM_CALL DescribePlugin(char* name, int32_t* kind)
{
    std::memcpy(name, Description, sizeof Description);
    *kind = KELM_PLUGIN_KIND_SCRIPT;
}

KELM_EXPORT THostServices* KELM_CALL InitPlugin(const THostServices* services)
{
    if (services != nullptr) std::memcpy(&HostServices, services, sizeof HostServices);
    return &HostServices;
}

KELM_EXPORT int32_t KELM_CALL RunPlugin(void)
{
    try {
        const TRunClaim claim;
        if (!claim.Granted()) {
            std::fprintf(stderr, "corvane: %s\n", claim.Refusal().c_str());
            return 0;
        }
#ifdef CORVANE_TEST_HOOKS
        InstallTestHooks();
#endif
        // The run works on a copy of the services taken now: a host that calls InitPlugin from inside
        // one of its callbacks changes the table of the next run, never the one this run calls.
        const THostServices services = HostServices;
        return RunSequence(services, TerrainInfo);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvane: the run ended with an error: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "corvane: the run ended with an unknown error\n");
    }
    return 0;
}

}  // extern "C"
