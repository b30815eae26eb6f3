// One run of the plug-in: fetch the terrain, open the script generator over its colour map, return.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "grid/grid_view.h"
#include "plugin/kelmsdkdef.h"

class TCreatePath;

// Why a terrain description cannot be shown, or nothing when it can.
std::optional<std::string> TerrainRefusal(const TTerrainInfo& info);

// One run's hold on the plug-in, from the start of RunPlugin to its return. It is refused while
// another run is under way (a host calling RunPlugin from its own callback) and on any thread but
// the one that created the Qt application.
class TRunClaim {
public:
    TRunClaim();
    ~TRunClaim();
    TRunClaim(const TRunClaim&) = delete;
    TRunClaim& operator=(const TRunClaim&) = delete;

    bool Granted() const { return FReason.empty(); }
    // Why the run is refused (one line), empty when it is granted.
    const std::string& Refusal() const { return FReason; }

private:
    bool FClaimed = false;
    std::string FReason;
};

// Points where tests look into a run. The product sets none.
struct TRunHooks {
    std::function<void()> ApplicationReady;      // the QApplication exists
    std::function<void(TCreatePath&)> MapReady;  // steps 6 to 11 are done, the dialog is about to show
};
TRunHooks& RunHooks();

// Steps 6 to 11 of a run: fits the dialog's height-map image to the grid, lays the plan view over
// it, colours every cell and shows the map under the plan view. False when no bitmap of the map
// could be had, not even one sampled down.
bool ShowTerrainMap(TCreatePath& dialog, const TGridView& grid);

// The run sequence, with the run's own copy of the host's services, checked before anything is
// called. Returns 1 once the dialog has closed, 0 when the run could not start.
int32_t RunSequence(const THostServices& services, TTerrainInfo& terrainInfo);
