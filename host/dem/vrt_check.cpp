#include "host/dem/vrt_check.h"

#include <algorithm>
#include <cmath>
#include <cpl_conv.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <cstdio>
#include <cstring>
#include <gdal.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <vector>

#include "host/dem/checked_file_system.h"
#include "host/dem/gdal_setup.h"
#include "host/dem/input_file.h"
#include "host/kit/host_error.h"
#include "util/shown_text.h"

namespace {

struct TXmlDeleter {
    void operator()(CPLXMLNode* tree) const { CPLDestroyXMLNode(tree); }
};

// A name from a file as messages show it: control characters quoted, at most 200 characters.
std::string Quoted(const std::string& name)
{
    return "'" + ShownText(name, 200) + "'";
}

// A path made from a file's names, as messages show it.
std::string Shown(const std::string& path)
{
    return ShownText(path, 200);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool IsElement(const CPLXMLNode* node, const char* name)
{
    return node->eType == CXT_Element && EQUAL(node->pszValue, name);
}

// The share of a width x height raster that a source's DstRect covers; the whole without one.
double Coverage(const CPLXMLNode* source, double width, double height)
{
    const CPLXMLNode* rect = CPLGetXMLNode(source, "DstRect");
    if (rect == nullptr || !(width > 0 && height > 0)) return 1;
    const double x = CPLAtof(CPLGetXMLValue(rect, "xOff", "0")), y = CPLAtof(CPLGetXMLValue(rect, "yOff", "0"));
    const double w = CPLAtof(CPLGetXMLValue(rect, "xSize", "0")), h = CPLAtof(CPLGetXMLValue(rect, "ySize", "0"));
    const double across = std::min(width, x + w) - std::max(0.0, x);
    const double down = std::min(height, y + h) - std::max(0.0, y);
    const double share = std::max(0.0, across) * std::max(0.0, down) / (width * height);
    return std::isfinite(share) ? share : 1;
}

// What reading a VRT costs: how often each of its cells is read through its sources, and how many
// sources it reaches, each counted as often as it is reached.
struct TVrtReach {
    double ReadsPerCell = 1;
    long long Sources = 0;
};

class TVrtWalk {
public:
    TVrtWalk(std::string top, TPinnedFiles& pins) : FTop(std::move(top)), FPins(pins) {}

    // The reach of the VRT at `path`, open as `file` (a regular file), pinned in FPins once read.
    TVrtReach Visit(const std::string& path, TOpenedInput& file, int depth)
    {
        if (depth > MaxVrtDepth)
            throw THostError(FTop + ": VRTs nested more than " + std::to_string(MaxVrtDepth) + " deep (through " +
                             Shown(path) + ")");
        struct stat info {};
        ::fstat(file.Fd(), &info);
        const TFileId id{info.st_dev, info.st_ino};
        if (const auto open = std::find(FOpen.begin(), FOpen.end(), id); open != FOpen.end()) {
            const size_t through = size_t(open - FOpen.begin()) + 1;
            std::string via;
            for (size_t i = through; i < FOpenNames.size(); ++i)
                via += (via.empty() ? " through " : ", ") + FOpenNames[i];
            throw THostError(FOpenNames[through - 1] + ": refers to itself" + via +
                             " (a VRT must not be one of its own sources)");
        }
        const std::string text = FSeen.count(id) > 0 ? std::string() : file.ReadAtMost(VrtSizeLimit);
        // GDAL reads what was checked here, whatever becomes of the name.
        FPins.Pin(path, file.Release());
        if (const auto seen = FSeen.find(id); seen != FSeen.end()) return seen->second;
        if (text.size() > VrtSizeLimit)
            throw THostError(Shown(path) + ": larger than " + std::to_string(VrtSizeLimit >> 20) +
                             " MiB, too large for a VRT");
        const std::unique_ptr<CPLXMLNode, TXmlDeleter> tree(CPLParseXMLString(text.c_str()));
        const CPLXMLNode* root = tree ? CPLGetXMLNode(tree.get(), "=VRTDataset") : nullptr;
        TVrtReach reach;  // for a file that is no VRT GDAL can read, GDAL says why when it opens it
        if (root != nullptr) {
            FOpen.push_back(id);
            FOpenNames.push_back(Shown(path));
            TCost cost{path, depth, CPLAtof(CPLGetXMLValue(root, "rasterXSize", "0")),
                       CPLAtof(CPLGetXMLValue(root, "rasterYSize", "0"))};
            const double datasetReads = Walk(root, cost);
            reach.ReadsPerCell = std::max({1.0, datasetReads, cost.Band, cost.Overviews});
            reach.Sources = cost.Sources;
            FOpen.pop_back();
            FOpenNames.pop_back();
        }
        FSeen[id] = reach;
        return reach;
    }

private:
    // What one VRT's walk has found so far.
    struct TCost {
        std::string Path;
        int Depth;
        double Width, Height;
        double Band = 0;       // the most read of its bands, reads per cell
        double Overviews = 0;  // the most read of its overviews
        long long Sources = 0;
    };

    // The reads per cell of the sources under `node` outside bands (a warped VRT's source dataset);
    // bands and overviews go into `cost`.
    double Walk(const CPLXMLNode* node, TCost& cost)
    {
        double reads = 0;
        for (const CPLXMLNode* child = node->psChild; child != nullptr; child = child->psNext) {
            if (child->eType != CXT_Element) continue;
            if (IsElement(child, "VRTRasterBand")) {
                if (EQUAL(CPLGetXMLValue(child, "subClass", ""), "VRTRawRasterBand"))
                    throw THostError(cost.Path + ": a raw-band VRT, which serves any file's bytes as elevations, "
                                                 "is not read");
                cost.Band = std::max(cost.Band, Walk(child, cost));
            } else if (IsElement(child, "SourceFilename") || IsElement(child, "SourceDataset")) {
                const double childReads = Reference(child, cost);
                if (IsElement(node, "Overview"))
                    cost.Overviews = std::max(cost.Overviews, childReads);
                else
                    reads += Coverage(node, cost.Width, cost.Height) * childReads;
            } else {
                reads += Walk(child, cost);
            }
        }
        return std::min(reads, 1e300);
    }

    // Checks the file a source names; its reads per cell.
    double Reference(const CPLXMLNode* reference, TCost& cost)
    {
        const std::string name = CPLGetXMLValue(reference, "", "");
        const bool relative = CPLTestBool(CPLGetXMLValue(reference, "relativeToVRT", "0"));
        if (EQUALN(name.c_str(), "/vsi", 4))
            throw THostError(cost.Path + ": its source " + Quoted(name) +
                             " is one of GDAL's virtual files (/vsi...); a VRT's sources must be regular files");
        const std::string file = relative && !name.empty() && name[0] != '/' ? FolderOf(cost.Path) + "/" + name : name;
        TOpenedInput opened(file);
        const TInputCheck& check = opened.Check();
        if (check.Kind == TInputCheck::Missing)
            throw THostError(cost.Path + ": its source " + Quoted(name) +
                             " is no file (a VRT's sources must be regular files)");
        if (check.Kind != TInputCheck::Regular) throw THostError(Shown(file) + ": " + check.Reason);
        FSidecars.Check(file);
        TVrtReach reach;
        if (IsVrtHead(opened.ReadAtMost(1023)))
            reach = Visit(file, opened, cost.Depth + 1);
        else
            CheckFormat(file, name, cost);
        cost.Sources = std::min(cost.Sources + 1 + reach.Sources, MaxVrtSources + 1);
        if (cost.Sources > MaxVrtSources)
            throw THostError(FTop + ": more than " + std::to_string(MaxVrtSources) + " sources through its VRTs");
        return reach.ReadsPerCell;
    }

    // A source that is no VRT must be a raster of a format the host reads: GDAL would otherwise try
    // every format it knows on it.
    void CheckFormat(const std::string& file, const std::string& name, const TCost& cost)
    {
        if (!FFormatsChecked.insert(file).second) return;
        if (GDALIdentifyDriverEx(file.c_str(), GDAL_OF_RASTER, ReadFormatDrivers(), nullptr) == nullptr)
            throw THostError(cost.Path + ": its source " + Quoted(name) +
                             " is no raster of a format terrain-host reads");
    }

    // A file by device and inode: the same VRT however its name is spelled.
    struct TFileId {
        dev_t Device;
        ino_t Inode;
        bool operator==(const TFileId& other) const { return Device == other.Device && Inode == other.Inode; }
        bool operator<(const TFileId& other) const
        {
            return Device != other.Device ? Device < other.Device : Inode < other.Inode;
        }
    };

    std::string FTop;
    TPinnedFiles& FPins;
    std::map<TFileId, TVrtReach> FSeen;
    std::vector<TFileId> FOpen;           // the VRTs being walked, outermost first
    std::vector<std::string> FOpenNames;  // and their names
    std::set<std::string> FFormatsChecked;
    TSidecarCheck FSidecars;
};

}  // namespace

void CheckVrt(const std::string& path, TOpenedInput& file, TPinnedFiles& pins)
{
    if (!IsVrtHead(file.ReadAtMost(1023))) return;
    TVrtWalk walk(path, pins);
    const TVrtReach reach = walk.Visit(path, file, 1);
    if (reach.ReadsPerCell > MaxVrtReadsPerCell) {
        char reads[32];
        std::snprintf(reads, sizeof reads, "%.0f", reach.ReadsPerCell);
        throw THostError(path + ": reads each of its cells " + reads + " times through its sources (at most " +
                         std::to_string(int(MaxVrtReadsPerCell)) + ")");
    }
}
