#include "host/dem/gdal_setup.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_http.h>
#include <cpl_string.h>
#include <cpl_vsi_virtual.h>
#include <dlfcn.h>
#include <gdal_priv.h>
#include <set>
#include <string>
#include <vector>

#include "host/dem/checked_file_system.h"

namespace {

// A file system of GDAL's that the host never reads: every file is refused, none exists. It holds the
// handler it replaces, which GDAL would otherwise have freed at exit.
class TRefusedFileSystem final : public VSIFilesystemHandler {
public:
    explicit TRefusedFileSystem(VSIFilesystemHandler* replaced) : FReplaced(replaced) {}
    ~TRefusedFileSystem() override { delete FReplaced; }
    VSIVirtualHandle* Open(const char* name, const char*, bool, CSLConstList) override
    {
        CPLError(CE_Failure, CPLE_OpenFailed, "%s: terrain-host reads no network or standard-input file", name);
        errno = EACCES;
        return nullptr;
    }
    int Stat(const char*, VSIStatBufL*, int) override
    {
        errno = ENOENT;
        return -1;
    }
    bool IsLocal(const char*) override { return false; }

private:
    VSIFilesystemHandler* FReplaced;
};

// Every HTTP request of GDAL's drivers fails at once.
CPLHTTPResult* RefuseRequest(const char* url, CSLConstList, GDALProgressFunc, void*, CPLHTTPFetchWriteFunc, void*,
                             void*)
{
    auto* result = static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
    result->nStatus = 1;
    result->pszErrBuf = CPLStrdup(CPLSPrintf("%s: terrain-host makes no network requests", url));
    return result;
}

// GDAL's file systems that read local files (archives, parts of files, memory): everything else reaches
// the network or standard input.
bool IsLocalFileSystem(const std::string& prefix)
{
    static const std::set<std::string> local = {"/vsimem/",    "/vsizip/",   "/vsigzip/", "/vsitar/", "/vsisubfile/",
                                                "/vsisparse/", "/vsicrypt/", "/vsi7z/",   "/vsirar/", "/vsicached?"};
    return local.count(prefix) > 0;
}

// The formats the host reads: elevation rasters, the images a drape is made of, VRTs over them and
// GDAL's rasters in memory (which no file names: only the host makes them). Every other driver goes:
// the formats of raw bytes described by a header beside them (ESRI .hdr, ENVI, ...) would serve any
// file as pixels, others read through their own libraries, past the checked file system, or fetch
// from web services.
const char* const ReadFormats[] = {
    "GTiff", "VRT",   "MEM", "HFA",  "SRTMHGT", "AAIGrid", "GRASSASCIIGrid", "DTED",        "USGSDEM", "XYZ", "GSAG",
    "GSBG",  "GS7BG", "PNG", "JPEG", "GIF",     "BMP",     "WEBP",           "JP2OpenJPEG", nullptr,
};

bool IsReadFormat(const std::string& name)
{
    for (const char* const* format = ReadFormats; *format != nullptr; ++format)
        if (name == *format) return true;
    return false;
}

// Registers the drivers of the formats the host reads, each by its own registration function, where
// GDAL has one for every one of them: registering all of GDAL's two hundred drivers to keep twenty took
// longer than reading a small terrain. Otherwise (a driver built as a plug-in, say) all are registered
// and the rest go as before.
void RegisterReadFormats()
{
    std::vector<void (*)()> registrations;
    for (const char* const* format = ReadFormats; *format != nullptr; ++format) {
        const std::string name = std::string("GDALRegister_") + *format;
        void* function = ::dlsym(RTLD_DEFAULT, name.c_str());
        if (function == nullptr) {
            GDALAllRegister();
            return;
        }
        registrations.push_back(reinterpret_cast<void (*)()>(function));
    }
    for (const auto registration : registrations) registration();
    // As GDALAllRegister does: the user's GDAL_SKIP still leaves drivers out.
    GetGDALDriverManager()->AutoSkipDrivers();
}

void KeepOnlyReadFormats()
{
    GDALDriverManager* drivers = GetGDALDriverManager();
    for (int i = drivers->GetDriverCount() - 1; i >= 0; --i) {
        GDALDriver* driver = drivers->GetDriver(i);
        if (IsReadFormat(driver->GetDescription())) continue;
        drivers->DeregisterDriver(driver);
        delete driver;
    }
}

void RestrictFileSystems()
{
    VSIFileManager::InstallHandler("", CheckedFileSystem(VSIFileManager::GetHandler("")));
    char** prefixes = VSIFileManager::GetPrefixes();
    for (char** prefix = prefixes; prefix != nullptr && *prefix != nullptr; ++prefix)
        if (!IsLocalFileSystem(*prefix))
            VSIFileManager::InstallHandler(*prefix, new TRefusedFileSystem(VSIFileManager::GetHandler(*prefix)));
    CSLDestroy(prefixes);
}

}  // namespace

void RegisterGdal()
{
    static const bool registered = [] {
        RegisterReadFormats();
        CPLSetErrorHandler(CPLQuietErrorHandler);
        // Uncompressed GeoTIFFs are read straight into our buffer instead of through GDAL's block
        // cache: a third less time for a large file. A user's own setting is kept.
        if (CPLGetConfigOption("GTIFF_DIRECT_IO", nullptr) == nullptr) CPLSetConfigOption("GTIFF_DIRECT_IO", "YES");
        // These are not the user's to loosen: a raster file should not run code, read our memory or
        // wait on a server.
        CPLSetConfigOption("GDAL_VRT_ENABLE_PYTHON", "NO");
        CPLSetConfigOption("VRT_ALLOW_MEM_DRIVER", "NO");
        CPLSetConfigOption("GDAL_HTTP_TIMEOUT", "10");
        CPLSetConfigOption("GDAL_HTTP_CONNECTTIMEOUT", "5");
        CPLHTTPSetFetchCallback(RefuseRequest, nullptr);
        KeepOnlyReadFormats();
        RestrictFileSystems();
        return true;
    }();
    (void)registered;
}

std::string LastGdalError()
{
    const char* text = CPLGetLastErrorMsg();
    // GDAL's messages may hold line breaks of their own (or end in one); ours are one line.
    std::string reason;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) >= ' ')
            reason += *c;
        else if (!reason.empty() && reason.back() != ' ')
            reason += ' ';
    while (!reason.empty() && reason.back() == ' ') reason.pop_back();
    return reason.empty() ? "no reason given" : reason;
}

const char* const* ReadFormatDrivers()
{
    return ReadFormats;
}
