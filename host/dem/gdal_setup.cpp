#include "host/dem/gdal_setup.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_http.h>
#include <cpl_string.h>
#include <cpl_vsi_virtual.h>
#include <gdal_priv.h>
#include <set>

#include "host/dem/input_file.h"

namespace {

// GDAL's default file system, with every file checked before it is opened: a pipe, a device or a file
// of the kernel's is refused with a message GDAL passes on; anything else goes to GDAL's own handler.
class TRegularFilesOnly final : public VSIFilesystemHandler {
public:
    explicit TRegularFilesOnly(VSIFilesystemHandler* inner) : FInner(inner) {}
    ~TRegularFilesOnly() override { delete FInner; }

    VSIVirtualHandle* Open(const char* name, const char* access, bool setError, CSLConstList options) override
    {
        const TInputCheck check = InspectInputFile(name);
        if (check.Kind == TInputCheck::Special || check.Kind == TInputCheck::Kernel) {
            CPLError(CE_Failure, CPLE_OpenFailed, "%s: %s", name, check.Reason.c_str());
            errno = EACCES;
            return nullptr;
        }
        return FInner->Open(name, access, setError, options);
    }
    int Stat(const char* name, VSIStatBufL* info, int flags) override { return FInner->Stat(name, info, flags); }
    int Unlink(const char* name) override { return FInner->Unlink(name); }
    int Mkdir(const char* name, long mode) override { return FInner->Mkdir(name, mode); }
    int Rmdir(const char* name) override { return FInner->Rmdir(name); }
    char** ReadDir(const char* name) override { return FInner->ReadDir(name); }
    char** ReadDirEx(const char* name, int most) override { return FInner->ReadDirEx(name, most); }
    char** SiblingFiles(const char* name) override { return FInner->SiblingFiles(name); }
    int Rename(const char* from, const char* to) override { return FInner->Rename(from, to); }
    int IsCaseSensitive(const char* name) override { return FInner->IsCaseSensitive(name); }
    GIntBig GetDiskFreeSpace(const char* name) override { return FInner->GetDiskFreeSpace(name); }
    int SupportsSparseFiles(const char* name) override { return FInner->SupportsSparseFiles(name); }
    VSIDIR* OpenDir(const char* name, int depth, const char* const* options) override
    {
        return FInner->OpenDir(name, depth, options);
    }
    bool IsLocal(const char* name) override { return FInner->IsLocal(name); }

private:
    VSIFilesystemHandler* FInner;
};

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

// Drivers whose datasets are web services: a small file that describes one would have GDAL fetch
// from the network as it reads.
void DeregisterWebServiceDrivers()
{
    GDALDriverManager* drivers = GetGDALDriverManager();
    for (const char* name : {"WMS", "WMTS", "WCS", "HTTP", "PLMOSAIC", "EEDAI", "DAAS", "OGCAPI", "STACTA", "STACIT",
                             "NGW", "PostGISRaster"}) {
        if (GDALDriver* driver = drivers->GetDriverByName(name)) {
            drivers->DeregisterDriver(driver);
            delete driver;
        }
    }
}

void RestrictFileSystems()
{
    VSIFileManager::InstallHandler("", new TRegularFilesOnly(VSIFileManager::GetHandler("")));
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
        GDALAllRegister();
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
        DeregisterWebServiceDrivers();
        RestrictFileSystems();
        return true;
    }();
    (void)registered;
}

std::string LastGdalError()
{
    const char* text = CPLGetLastErrorMsg();
    return text != nullptr && *text != '\0' ? text : "no reason given";
}
