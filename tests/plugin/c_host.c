/* A host written in C, without Qt, that loads the built plug-in the way a terrain host does.
 *
 *   c_host exports  PLUGIN.kpl    the exports, before and after InitPlugin
 *   c_host runs     TESTING.kpl   runs on the offscreen platform, through the test-hooks build
 *   c_host nodisplay PLUGIN.kpl   a run without any usable display
 *
 * Prints "N passed, M failed" and exits non-zero when a check failed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kelmsdkdef.h"

static int passed, failed;

#define CHECK(cond, ...)                                         \
    do {                                                         \
        if (cond) {                                              \
            ++passed;                                            \
        } else {                                                 \
            ++failed;                                            \
            fprintf(stdout, "FAILED %s:%d: ", __FILE__, __LINE__); \
            fprintf(stdout, __VA_ARGS__);                        \
            fputc('\n', stdout);                                 \
        }                                                        \
    } while (0)

static TDescribePluginProc describe;
static TInitPluginProc init;
static TRunPluginProc run;

static void load(const char *path)
{
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stdout, "cannot load %s: %s\n", path, dlerror());
        exit(2);
    }
    describe = (TDescribePluginProc)dlsym(lib, "DescribePlugin");
    init = (TInitPluginProc)dlsym(lib, "InitPlugin");
    run = (TRunPluginProc)dlsym(lib, "RunPlugin");
    if (!describe || !init || !run) {
        fprintf(stdout, "missing export in %s\n", path);
        exit(2);
    }
}

/* The fake host's terrain and its call counts. */
struct fake_host {
    TTerrainInfo info;
    float *heights;
    int info_calls;
    int heights_calls;
    int last_count;
};

static void KELM_CALL get_terrain_info(void *context, TTerrainInfo *info)
{
    struct fake_host *host = context;
    ++host->info_calls;
    memcpy(info, &host->info, sizeof *info);
}

static void KELM_CALL get_heights(void *context, int32_t count, float *buffer)
{
    struct fake_host *host = context;
    ++host->heights_calls;
    host->last_count = count;
    for (int32_t i = 0; i < count; ++i) buffer[i] = host->heights ? host->heights[i] : (float)(i % 1000);
}

static void set_grid(struct fake_host *host, int width, int depth, double low, double high)
{
    memset(&host->info, 0, sizeof host->info);
    host->info.Width = width;
    host->info.Depth = depth;
    host->info.MinElevation = low;
    host->info.MaxElevation = high;
    host->info.WorldMaxX = 1000.0;
    host->info.WorldMaxZ = 1000.0;
}

static void init_with(struct fake_host *host)
{
    THostServices *services = calloc(1, sizeof *services);
    services->GetTerrainInfo = get_terrain_info;
    services->GetTerrainInfoContext = host;
    services->GetHeights = get_heights;
    services->GetHeightsContext = host;
    THostServices *copy = init(services);
    CHECK(copy != services && memcmp(copy, services, sizeof *services) == 0, "InitPlugin copies the table");
    free(services); /* the plug-in keeps its own copy */
}

/* Runs the plug-in with its stderr captured into text. */
static int run_captured(char *text, size_t size)
{
    fflush(stderr);
    FILE *capture = tmpfile();
    int saved = dup(2);
    dup2(fileno(capture), 2);
    int result = run();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    rewind(capture);
    size_t n = fread(text, 1, size - 1, capture);
    text[n] = 0;
    fclose(capture);
    fputs(text, stderr);
    return result;
}

static void test_exports(const char *path)
{
    load(path);
    char name[64];
    memset(name, 0xAA, sizeof name);
    int32_t kind = -1;
    describe(name, &kind); /* before InitPlugin */
    CHECK(memcmp(name, "Animation script creator", 25) == 0, "description text with its zero");
    int untouched = 1;
    for (size_t i = 25; i < sizeof name; ++i) untouched &= (unsigned char)name[i] == 0xAA;
    CHECK(untouched, "DescribePlugin writes exactly 25 bytes");
    CHECK(kind == 2, "kind is 2, got %d", kind);

    THostServices pattern;
    unsigned char *bytes = (unsigned char *)&pattern;
    for (size_t i = 0; i < sizeof pattern; ++i) bytes[i] = (unsigned char)(i * 7 + 1);
    THostServices *copy = init(&pattern);
    CHECK(memcmp(copy, &pattern, sizeof pattern) == 0, "InitPlugin copies all %zu bytes", sizeof pattern);
    kind = 0;
    describe(name, &kind);
    CHECK(kind == 2 && strcmp(name, "Animation script creator") == 0, "DescribePlugin after InitPlugin");
}

static void test_runs(const char *path)
{
    load(path);
    static struct fake_host host;
    static char text[65536];
    set_grid(&host, 7, 5, 0.0, 999.0);
    init_with(&host);
    setenv("CORVANE_TEST_AUTOCLOSE", "1", 1);

    int result = run_captured(text, sizeof text);
    CHECK(result == 1, "a run returns 1 once the dialog closed, got %d", result);
    CHECK(host.info_calls == 1 && host.heights_calls == 1, "one GetTerrainInfo, one GetHeights");
    CHECK(host.last_count == 35, "Count = Width x Depth, got %d", host.last_count);
    CHECK(strstr(text, "dialog shown: points 0 generate 0 save 0") != NULL, "the dialog was shown, empty");

    set_grid(&host, 4, 9, 10.0, 20.0);
    result = run_captured(text, sizeof text);
    CHECK(result == 1 && host.info_calls == 2 && host.heights_calls == 2 && host.last_count == 36,
          "a second run fetches the terrain anew");
    CHECK(strstr(text, "dialog shown: points 0") != NULL, "the second run shows a fresh dialog");

    /* 1 x 1: one cell, a bitmap of one pixel, an image FixSide pixels square at the frame's place. */
    float one = 500.0f;
    host.heights = &one;
    set_grid(&host, 1, 1, 0.0, 1000.0);
    result = run_captured(text, sizeof text);
    CHECK(result == 1, "a 1 x 1 grid runs");
    CHECK(strstr(text, "map bitmap 1x1 image 8,8 321x321 pathbox 8,8 321x321 first #b4ffb4") != NULL,
          "1 x 1: one pixel coloured (180, 255, 180), image 321 square");
    host.heights = NULL;

    /* The height buffer cannot be had: the message, 0, and no heights requested. */
    set_grid(&host, 7, 5, 0.0, 999.0);
    setenv("CORVANE_TEST_FAIL_ALLOC", "heights", 1);
    int heights_before = host.heights_calls;
    result = run_captured(text, sizeof text);
    CHECK(result == 0, "allocation failure returns 0, got %d", result);
    CHECK(strstr(text, "message: Unable to allocate memory") != NULL, "allocation failure message");
    CHECK(host.heights_calls == heights_before, "no GetHeights after the allocation failed");
    CHECK(strstr(text, "dialog shown") == NULL, "no dialog after the allocation failed");

    /* The frame buffer cannot be had: the warning, the dialog never opens, the run still ends with 1. */
    setenv("CORVANE_TEST_FAIL_ALLOC", "frames", 1);
    result = run_captured(text, sizeof text);
    CHECK(result == 1, "frame buffer failure still returns 1, got %d", result);
    CHECK(strstr(text, "message: Cannot allocate memory for animation script") != NULL, "frame buffer warning");
    CHECK(strstr(text, "dialog shown") == NULL, "the dialog is never open for editing");
    unsetenv("CORVANE_TEST_FAIL_ALLOC");

    /* Terrain descriptions outside the limits are refused before anything is allocated. */
    struct {
        int width, depth;
        double low, high;
    } refused[] = {{0, 5, 0, 100}, {5, -1, 0, 100}, {50000, 50000, 0, 100}, {5, 5, 0.0 / 0.0, 100},
                   {5, 5, 0, 1.0 / 0.0}, {5, 5, 10.2, 9.8}, {5, 5, 100, 100},
                   /* hostile: two negative sizes whose product is positive, products that wrap to 0 or
                      a small count in 32 bits, elevation bounds beyond any integer */
                   {0, 0, 0, 100}, {-3, -4, 0, 100}, {65536, 65536, 0, 100}, {65537, 65537, 0, 100},
                   {2147483647, 2, 0, 100}, {5, 5, -1.0 / 0.0, 100}, {5, 5, 0.0 / 0.0, 0.0 / 0.0},
                   {5, 5, 0, 1e300}, {5, 5, -1e300, 0}, {5, 5, 10.4, 9.6}};
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
        set_grid(&host, refused[i].width, refused[i].depth, refused[i].low, refused[i].high);
        heights_before = host.heights_calls;
        result = run_captured(text, sizeof text);
        CHECK(result == 0 && host.heights_calls == heights_before && strstr(text, "message: ") != NULL &&
                  strstr(text, "dialog shown") == NULL,
              "terrain case %zu is refused with a message", i);
    }
}

static void test_no_display(const char *path)
{
    load(path);
    static struct fake_host host;
    static char text[4096];
    set_grid(&host, 7, 5, 0.0, 999.0);
    init_with(&host);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = run_captured(text, sizeof text);
    CHECK(result == 0, "no display: 0, got %d", result);
    CHECK(strstr(text, "no usable display") != NULL, "one clear line on stderr");
    CHECK(host.heights_calls == 0, "no heights fetched without a display");
    setenv("DISPLAY", ":987654", 1); /* a display that is not there */
    result = run_captured(text, sizeof text);
    CHECK(result == 0 && strstr(text, "cannot open X display ':987654'") != NULL, "a wrong display: 0 and the reason");
    /* The host process is still here to count. */
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stdout, "usage: c_host exports|runs|nodisplay PLUGIN\n");
        return 2;
    }
    if (strcmp(argv[1], "exports") == 0)
        test_exports(argv[2]);
    else if (strcmp(argv[1], "runs") == 0)
        test_runs(argv[2]);
    else if (strcmp(argv[1], "nodisplay") == 0)
        test_no_display(argv[2]);
    else
        return 2;
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
