/* A host written in C, without Qt, that loads the built plug-in the way a terrain host does.
 *
 *   c_host exports  PLUGIN.kpl    the exports, before and after InitPlugin
 *   c_host runs     TESTING.kpl   runs on the offscreen platform, through the test-hooks build
 *   c_host nodisplay PLUGIN.kpl   a run without any usable display
 *   c_host locale-env  TESTING.kpl   the environment names a decimal-comma locale, the host keeps "C":
 *                                    the host's locale, signal handlers and environment survive runs
 *   c_host locale-host TESTING.kpl   the host itself chose a decimal comma, the environment says "C"
 *   c_host threads  TESTING.kpl   runs from another thread and from inside a run are refused
 *   c_host nothreads TESTING.kpl  runs while the system starts no thread, or only a few at a time
 *   c_host xonce TESTING.kpl      an X display that answers the display check, then refuses Qt
 *   c_host platform TESTING.kpl NAME [VAR=value | -VAR]...
 *                                 under that environment, a run starts Qt on platform NAME
 *
 * Prints "N passed, M failed" and exits non-zero when a check failed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "kelmsdkdef.h"

/* The interface header is all a host needs, and holds nothing of the plug-in's own building. */
#ifdef KELM_EXPORT
#error "kelmsdkdef.h defines the plug-in's export marking"
#endif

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

/* Thread creation under a limit on threads, as a limit on processes or threads leaves it: defined in
 * this program, which exports it, it stands in for the C library's in every library of the process,
 * Qt's included. While thread_limit is not negative, a thread starts only while fewer than that many
 * started here are still running; every other creation fails with EAGAIN. */
typedef int (*create_proc)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
static long thread_limit = -1;
static long threads_running;
static long threads_refused;
static pthread_key_t running_key;
static pthread_once_t running_key_once = PTHREAD_ONCE_INIT;

struct counted_start {
    void *(*start)(void *);
    void *arg;
};

/* Runs when a counted thread ends, by returning or by pthread_exit. */
static void thread_ended(void *unused)
{
    (void)unused;
    __atomic_fetch_sub(&threads_running, 1, __ATOMIC_SEQ_CST);
}

static void make_running_key(void) { pthread_key_create(&running_key, thread_ended); }

static void *start_counted(void *record)
{
    struct counted_start start = *(struct counted_start *)record;
    free(record);
    pthread_setspecific(running_key, &running_key);
    return start.start(start.arg);
}

__attribute__((visibility("default"))) int pthread_create(pthread_t *thread, const pthread_attr_t *attr,
                                                      void *(*start)(void *), void *arg)
{
    create_proc real = (create_proc)dlsym(RTLD_NEXT, "pthread_create");
    if (!real) return EAGAIN;
    const long limit = __atomic_load_n(&thread_limit, __ATOMIC_SEQ_CST);
    if (limit < 0) return real(thread, attr, start, arg);
    pthread_once(&running_key_once, make_running_key);
    if (__atomic_add_fetch(&threads_running, 1, __ATOMIC_SEQ_CST) > limit) {
        __atomic_fetch_sub(&threads_running, 1, __ATOMIC_SEQ_CST);
        __atomic_fetch_add(&threads_refused, 1, __ATOMIC_SEQ_CST);
        return EAGAIN;
    }
    struct counted_start *record = malloc(sizeof *record);
    if (record) {
        record->start = start;
        record->arg = arg;
    }
    const int code = record ? real(thread, attr, start_counted, record) : EAGAIN;
    if (code != 0) {
        free(record);
        __atomic_fetch_sub(&threads_running, 1, __ATOMIC_SEQ_CST);
    }
    return code;
}

/* The fake host's terrain and its call counts. */
struct fake_host {
    TTerrainInfo info;
    float *heights;
    int info_calls;
    int heights_calls;
    int last_count;
    int leave_heights_unwritten; /* GetHeights writes nothing */
    void (*during_heights)(struct fake_host *host); /* runs inside GetHeights, before it writes */
    void (*during_info)(struct fake_host *host);    /* runs inside GetTerrainInfo, before it writes */
};

static void KELM_CALL get_terrain_info(void *context, TTerrainInfo *info)
{
    struct fake_host *host = context;
    ++host->info_calls;
    if (host->during_info) host->during_info(host);
    memcpy(info, &host->info, sizeof *info);
}

static void KELM_CALL get_heights(void *context, int32_t count, float *buffer)
{
    struct fake_host *host = context;
    ++host->heights_calls;
    host->last_count = count;
    if (host->during_heights) host->during_heights(host);
    if (host->leave_heights_unwritten) return;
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

/* A host that hands over a new table from inside GetTerrainInfo, one without GetHeights. */
static void init_without_heights(struct fake_host *host)
{
    host->during_info = NULL;
    THostServices services;
    memset(&services, 0, sizeof services);
    services.GetTerrainInfo = get_terrain_info;
    services.GetTerrainInfoContext = host;
    init(&services);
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

    /* A map whose bitmap cannot be had at the grid's size is shown sampled down; when no bitmap can be
     * had at all, the message and 0, as for the height buffer. */
    struct {
        int width, depth;
        const char *failing, *expected;
    } maps[] = {
        {100000000, 1, "", "dialog shown"},
        {20000, 10, "bitmap", "dialog shown"},
        {7, 5, "bitmap", "message: Unable to allocate memory"},
        {20000, 10, "bitmap,sampled bitmap", "message: Unable to allocate memory"},
    };
    for (size_t i = 0; i < sizeof maps / sizeof maps[0]; ++i) {
        set_grid(&host, maps[i].width, maps[i].depth, 0.0, 999.0);
        setenv("CORVANE_TEST_FAIL_ALLOC", maps[i].failing, 1);
        result = run_captured(text, sizeof text);
        const int shown = strstr(maps[i].expected, "dialog") != NULL;
        CHECK(result == (shown ? 1 : 0) && strstr(text, maps[i].expected) != NULL, "map case %zu: %s, got %d", i,
              maps[i].expected, result);
        if (shown)
            CHECK(strstr(text, "map bitmap 16384x") != NULL, "map case %zu is sampled down into 16384 columns", i);
        else
            CHECK(strstr(text, "dialog shown") == NULL && strstr(text, "map bitmap") == NULL, "map case %zu shows nothing", i);
    }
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

    /* World bounds that frames (singles) cannot hold: refused with their own message. */
    const double inf = 1.0 / 0.0, nan = 0.0 / 0.0;
    struct {
        double min_x, min_z, max_x, max_z;
    } bounds[] = {{nan, 0, 1000, 1000}, {0, nan, 1000, 1000}, {0, 0, nan, 1000},  {0, 0, 1000, nan},
                  {-inf, 0, 1000, 1000}, {0, 0, inf, 1000},  {0, -inf, 1000, inf}, {0, 0, 1e300, 1000},
                  {-1e300, 0, 1000, 1000}, {0, 0, 1000, 3.5e38}, {0, -3.5e38, 1000, 1000}};
    for (size_t i = 0; i < sizeof bounds / sizeof bounds[0]; ++i) {
        set_grid(&host, 7, 5, 0.0, 999.0);
        host.info.WorldMinX = bounds[i].min_x;
        host.info.WorldMinZ = bounds[i].min_z;
        host.info.WorldMaxX = bounds[i].max_x;
        host.info.WorldMaxZ = bounds[i].max_z;
        heights_before = host.heights_calls;
        result = run_captured(text, sizeof text);
        CHECK(result == 0 && host.heights_calls == heights_before &&
                  strstr(text, "message: The terrain's world bounds are not finite numbers within a single's range.") != NULL &&
                  strstr(text, "dialog shown") == NULL,
              "world bounds case %zu are refused with their own message", i);
    }
    /* The largest single and negative or reversed bounds are fine. */
    set_grid(&host, 7, 5, 0.0, 999.0);
    host.info.WorldMinX = -3.4028234663852886e38;
    host.info.WorldMaxX = 3.4028234663852886e38;
    host.info.WorldMinZ = 500;
    host.info.WorldMaxZ = -500;
    result = run_captured(text, sizeof text);
    CHECK(result == 1 && strstr(text, "dialog shown") != NULL, "bounds within a single's range are shown");

    /* A host that leaves the height buffer unwritten: the map shows zero elevations, not the cells of
     * the run before (all high: red). */
    static float high[100 * 100];
    for (int i = 0; i < 100 * 100; ++i) high[i] = 999.0f;
    host.heights = high;
    set_grid(&host, 100, 100, 0.0, 999.0);
    result = run_captured(text, sizeof text);
    CHECK(result == 1 && strstr(text, "last #ff0000") != NULL, "a high terrain shows red");
    host.leave_heights_unwritten = 1;
    result = run_captured(text, sizeof text);
    CHECK(result == 1 && strstr(text, "map bitmap 100x100") != NULL && strstr(text, "first #0000ff last #0000ff") != NULL,
          "an unwritten height buffer reads as zero elevations (blue)");
    host.leave_heights_unwritten = 0;
    host.heights = NULL;

    /* InitPlugin called from inside a run's GetTerrainInfo with a table lacking GetHeights: the run
     * goes on with the table it started with; the next run takes the new one and refuses it. */
    set_grid(&host, 7, 5, 0.0, 999.0);
    host.during_info = init_without_heights;
    int heights_before_init = host.heights_calls;
    result = run_captured(text, sizeof text);
    CHECK(result == 1 && host.heights_calls == heights_before_init + 1 && strstr(text, "dialog shown") != NULL,
          "a run keeps the services it started with, got %d", result);
    result = run_captured(text, sizeof text);
    CHECK(result == 0 && host.heights_calls == heights_before_init + 1 &&
              strstr(text, "corvane: the host has not handed over its services (InitPlugin)") != NULL,
          "the next run refuses the table without GetHeights, got %d: %s", result, text);
    init_with(&host);
    result = run_captured(text, sizeof text);
    CHECK(result == 1 && strstr(text, "dialog shown") != NULL, "a full table again: the dialog opens");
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
    /* A display number that has no server, held free for this test by the command that runs it. */
    const char *absent = getenv("CORVANE_FREE_DISPLAY");
    CHECK(absent != NULL && absent[0] == ':', "CORVANE_FREE_DISPLAY names a display that has no server");
    if (absent == NULL) return;
    char absent_reason[64];
    snprintf(absent_reason, sizeof absent_reason, "cannot open X display '%s'", absent);
    setenv("DISPLAY", absent, 1);
    result = run_captured(text, sizeof text);
    CHECK(result == 0 && strstr(text, absent_reason) != NULL, "a wrong display: 0 and the reason");

    struct {
        const char *platform, *session, *wayland, *display, *reason;
    } cases[] = {
        {"wayland", NULL, NULL, NULL, "ayland"}, /* no plug-in, or no compositor */
        {"wayland", NULL, "corvane-no-compositor", NULL, "ayland"},
        {"wayland-egl", NULL, NULL, NULL, "ayland"},
        {"linuxfb", NULL, NULL, NULL, "/dev/fb0"},
        {"linuxfb:fb=/dev/null", NULL, NULL, NULL, "/dev/null"},
        {"eglfs", NULL, NULL, NULL, "eglfs"},
        {"xcbb", NULL, NULL, NULL, "no Qt platform plug-in 'xcbb'"},
        {"Offscreen-typo", NULL, NULL, NULL, "'Offscreen-typo'"},
        /* Qt takes a platform's name in any case: so does the check. */
        {"XCB", NULL, NULL, NULL, "DISPLAY is not set"},
        {"Xcb:nograb", NULL, NULL, absent, absent_reason},
        {"Wayland", NULL, NULL, NULL, "ayland"},
        {"LinuxFB", NULL, NULL, NULL, "/dev/fb0"},
        {"EGLFS", NULL, NULL, NULL, "EGLFS"},
        {"wayland;xcb", NULL, NULL, absent, absent_reason},
        {";;", NULL, NULL, NULL, "DISPLAY is not set"},
        {NULL, "wayland", "corvane-no-compositor", NULL, "ayland"},
        {NULL, "wayland", NULL, absent, absent_reason},
        {NULL, "x11", NULL, NULL, "DISPLAY is not set"},
        {NULL, NULL, "corvane-no-compositor", NULL, "DISPLAY is not set"},
        {"", "tty", NULL, absent, "cannot open X display"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        if (cases[i].platform) setenv("QT_QPA_PLATFORM", cases[i].platform, 1); else unsetenv("QT_QPA_PLATFORM");
        if (cases[i].session) setenv("XDG_SESSION_TYPE", cases[i].session, 1); else unsetenv("XDG_SESSION_TYPE");
        if (cases[i].wayland) setenv("WAYLAND_DISPLAY", cases[i].wayland, 1); else unsetenv("WAYLAND_DISPLAY");
        if (cases[i].display) setenv("DISPLAY", cases[i].display, 1); else unsetenv("DISPLAY");
        int heights_before = host.heights_calls;
        result = run_captured(text, sizeof text);
        CHECK(result == 0 && strstr(text, "corvane: no usable display (") == text && strstr(text, cases[i].reason) != NULL &&
                  strchr(text, '\n') == text + strlen(text) - 1 && host.heights_calls == heights_before,
              "platform case %zu (%s): one line with the reason \"%s\", got: %s", i,
              cases[i].platform ? cases[i].platform : "(unset)", cases[i].reason, text);
    }
    /* The host process is still here to count. */

    /* A display server that takes connections but never answers (stopped, hung): the run gives up on
     * it with one line and 0 instead of holding the host's thread for ever. An X server on an
     * abstract socket, as libxcb looks for one first, and a Wayland compositor on a socket file. */
    char x_display[32] = "";
    int x_server = -1;
    for (int number = 4700 + (int)(getpid() % 200); number < 5000 && x_server < 0; ++number) {
        struct sockaddr_un address = {.sun_family = AF_UNIX};
        int length = snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "/tmp/.X11-unix/X%d", number);
        x_server = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(x_server, (struct sockaddr *)&address, (socklen_t)(offsetof(struct sockaddr_un, sun_path) + 1 + length)) != 0 ||
            listen(x_server, 8) != 0) {
            close(x_server);
            x_server = -1;
            continue;
        }
        snprintf(x_display, sizeof x_display, ":%d", number);
    }
    char wayland_socket[64];
    snprintf(wayland_socket, sizeof wayland_socket, "/tmp/corvane-silent-wayland-%d", (int)getpid());
    unlink(wayland_socket);
    int wayland_server = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un wayland_address = {.sun_family = AF_UNIX};
    snprintf(wayland_address.sun_path, sizeof wayland_address.sun_path, "%s", wayland_socket);
    CHECK(x_server >= 0 && bind(wayland_server, (struct sockaddr *)&wayland_address, sizeof wayland_address) == 0 &&
              listen(wayland_server, 8) == 0,
          "silent display servers to connect to");
    struct {
        const char *platform, *wayland, *display, *reason;
    } silent[] = {
        {"xcb", NULL, x_display, "does not answer"},
        {"wayland", wayland_socket, NULL, "does not answer"},
        {NULL, wayland_socket, x_display, "does not answer"},
    };
    unsetenv("XDG_SESSION_TYPE");
    for (size_t i = 0; i < sizeof silent / sizeof silent[0]; ++i) {
        if (silent[i].platform) setenv("QT_QPA_PLATFORM", silent[i].platform, 1); else unsetenv("QT_QPA_PLATFORM");
        if (silent[i].wayland) setenv("WAYLAND_DISPLAY", silent[i].wayland, 1); else unsetenv("WAYLAND_DISPLAY");
        if (silent[i].display) setenv("DISPLAY", silent[i].display, 1); else unsetenv("DISPLAY");
        struct timespec start, end;
        clock_gettime(CLOCK_MONOTONIC, &start);
        result = run_captured(text, sizeof text);
        clock_gettime(CLOCK_MONOTONIC, &end);
        CHECK(result == 0 && strstr(text, "corvane: no usable display (") == text && strstr(text, silent[i].reason) != NULL &&
                  strchr(text, '\n') == text + strlen(text) - 1,
              "silent case %zu: one line with the reason \"%s\", got: %s", i, silent[i].reason, text);
        CHECK(end.tv_sec - start.tv_sec < 30, "silent case %zu: the run gave up in time", i);
    }
    close(x_server);
    close(wayland_server);
    unlink(wayland_socket);
}

static void *do_nothing(void *unused) { return unused; }

/* Runs while the system starts no thread, or only a few: with none, one line and 0; with a few, the
 * map is coloured and scaled on the threads there are, the host's own among them, and the dialog
 * opens as ever. */
static void test_no_threads(const char *path)
{
    load(path);
    static struct fake_host host;
    static char text[65536];
    init_with(&host);
    setenv("CORVANE_TEST_AUTOCLOSE", "1", 1);
    __atomic_store_n(&thread_limit, 0, __ATOMIC_SEQ_CST);
    pthread_t thread;
    CHECK(pthread_create(&thread, NULL, do_nothing, NULL) == EAGAIN, "no thread starts in this process");

    set_grid(&host, 7, 5, 0.0, 999.0);
    int result = run_captured(text, sizeof text);
    CHECK(result == 0 && strcmp(text, "corvane: the system starts no thread (a limit on processes or threads, or no "
                                      "room for a thread's stack); the script generator cannot open\n") == 0 &&
              host.heights_calls == 0,
          "no thread: one line and 0, no heights fetched, got %d: %s", result, text);

    /* Small and large grids, each with the first and last cells of (i % 1000) on the ramp 0 .. 999. */
    struct {
        int width, depth;
        long threads;
        const char *map;
    } cases[] = {
        {7, 5, 1, "map bitmap 7x5 image 8,54 321x229 pathbox 8,54 321x229 first #0000ff last #0e1bff"},
        {1025, 1025, 1, "map bitmap 1025x1025 image 8,8 321x321 pathbox 8,8 321x321 first #0000ff last #d4ec8e"},
        {4097, 1000, 1, "map bitmap 4097x1000 image 8,129 321x78 pathbox 8,129 321x78 first #0000ff last #ff0000"},
        {20000, 10, 1, "map bitmap 20000x10 image 8,168 321x1 pathbox 8,168 321x1 first #0000ff last #ff0000"},
        {1025, 1025, 2, "map bitmap 1025x1025 image 8,8 321x321 pathbox 8,8 321x321 first #0000ff last #d4ec8e"},
        {4097, 1000, 4, "map bitmap 4097x1000 image 8,129 321x78 pathbox 8,129 321x78 first #0000ff last #ff0000"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        set_grid(&host, cases[i].width, cases[i].depth, 0.0, 999.0);
        /* The limit is on threads running at once: the last run's threads may still be ending (on a
         * loaded machine that takes a while), and they must not take the places of this one's. */
        for (int waited = 0; __atomic_load_n(&threads_running, __ATOMIC_SEQ_CST) > 0 && waited < 600; ++waited)
            usleep(100 * 1000);
        CHECK(__atomic_load_n(&threads_running, __ATOMIC_SEQ_CST) == 0,
              "case %zu: waited 60 s for the last run's %ld threads to end", i,
              __atomic_load_n(&threads_running, __ATOMIC_SEQ_CST));
        __atomic_store_n(&thread_limit, cases[i].threads, __ATOMIC_SEQ_CST);
        long refused_before = threads_refused;
        result = run_captured(text, sizeof text);
        CHECK(result == 1 && strstr(text, "dialog shown: points 0") != NULL && strstr(text, cases[i].map) != NULL,
              "case %zu (%d x %d, %ld threads): the dialog opens over its map, got %d: %s", i, cases[i].width,
              cases[i].depth, cases[i].threads, result, text);
        CHECK(threads_refused > refused_before, "case %zu: the run was refused threads", i);
    }
    __atomic_store_n(&thread_limit, -1, __ATOMIC_SEQ_CST);
    set_grid(&host, 1025, 1025, 0.0, 999.0);
    result = run_captured(text, sizeof text);
    CHECK(result == 1 && strstr(text, "dialog shown: points 0") != NULL, "without a limit again, the dialog opens");
}

/* A run under the given environment starts Qt on the platform expected (under a real X server or a
 * Wayland compositor of the test's). */
static void test_platform(const char *path, const char *expected)
{
    load(path);
    static struct fake_host host;
    static char text[65536];
    set_grid(&host, 7, 5, 0.0, 999.0);
    init_with(&host);
    setenv("CORVANE_TEST_AUTOCLOSE", "1", 1);
    int result = run_captured(text, sizeof text);
    char line[128];
    snprintf(line, sizeof line, "corvane-test: platform %s\n", expected);
    CHECK(result == 1 && strstr(text, "dialog shown") != NULL, "the dialog is shown, got %d", result);
    CHECK(strstr(text, line) != NULL, "Qt runs on %s", expected);
    /* A session without a runtime folder is no fault: Qt starts with one of its own and says nothing. */
    CHECK(strstr(text, "XDG_RUNTIME_DIR") == NULL, "no note of Qt's about XDG_RUNTIME_DIR: %s", text);
}

/* --- Runs from the wrong place ------------------------------------------------------------------ */

static struct fake_host thread_host;
static char thread_text[65536];
static int thread_result;

static void *run_on_thread(void *unused)
{
    (void)unused;
    thread_result = run_captured(thread_text, sizeof thread_text);
    return NULL;
}

static int inner_result = -1;
static int inner_info_calls = -1;
static int concurrent_result = -1;
static void *run_plainly(void *unused)
{
    (void)unused;
    concurrent_result = run();
    return NULL;
}

/* A host whose other thread runs the plug-in while this thread's run is under way. */
static void run_on_thread_inside_heights(struct fake_host *host)
{
    host->during_heights = NULL;
    pthread_t other;
    if (pthread_create(&other, NULL, run_plainly, NULL) == 0) pthread_join(other, NULL);
}

/* A host that runs the plug-in again from its GetHeights, with a larger terrain. */
static void run_inside_heights(struct fake_host *host)
{
    host->during_heights = NULL;
    TTerrainInfo outer = host->info;
    host->info.Width = 300;
    host->info.Depth = 200;
    int info_before = host->info_calls;
    inner_result = run();
    inner_info_calls = host->info_calls - info_before;
    host->info = outer;
}

static void test_wrong_places(const char *path)
{
    load(path);
    init_with(&thread_host);
    setenv("CORVANE_TEST_AUTOCLOSE", "1", 1);
    set_grid(&thread_host, 7, 5, 0.0, 999.0);
    static char text[65536];

    /* The first run, on this thread, creates the application. */
    int result = run_captured(text, sizeof text);
    CHECK(result == 1 && strstr(text, "dialog shown") != NULL, "a run on the host's thread shows the dialog");

    /* A run from another thread is refused at once: one line, 0, the host not even asked. */
    int info_before = thread_host.info_calls;
    pthread_t other;
    CHECK(pthread_create(&other, NULL, run_on_thread, NULL) == 0, "a thread of the host's");
    pthread_join(other, NULL);
    CHECK(thread_result == 0, "a run from another thread returns 0, got %d", thread_result);
    CHECK(strstr(thread_text, "corvane: RunPlugin was called on another thread") != NULL, "one line says why");
    CHECK(strchr(thread_text, '\n') == strrchr(thread_text, '\n'), "one line only: %s", thread_text);
    CHECK(strstr(thread_text, "dialog shown") == NULL && strstr(thread_text, "message:") == NULL, "nothing shown");
    CHECK(thread_host.info_calls == info_before, "the terrain is not fetched");

    /* A run from inside a run is refused without touching the outer run: its terrain and buffer. */
    thread_host.during_heights = run_inside_heights;
    result = run_captured(text, sizeof text);
    CHECK(inner_result == 0, "the inner run returns 0, got %d", inner_result);
    CHECK(inner_info_calls == 0, "the inner run fetches no terrain");
    CHECK(strstr(text, "corvane: a run is already under way") != NULL, "the inner run says why");
    CHECK(result == 1 && strstr(text, "map bitmap 7x5 ") != NULL && strstr(text, "dialog shown") != NULL,
          "the outer run goes on with its own 7 x 5 terrain");

    /* A run from another thread while a run is under way is refused, and says which mistake it is. */
    thread_host.during_heights = run_on_thread_inside_heights;
    result = run_captured(text, sizeof text);
    CHECK(concurrent_result == 0, "the concurrent run returns 0, got %d", concurrent_result);
    CHECK(strstr(text, "corvane: a run is already under way on another thread") != NULL, "it says why: %s", text);
    CHECK(result == 1 && strstr(text, "dialog shown") != NULL, "the run under way goes on");

    /* And the host's thread can still run it. */
    result = run_captured(text, sizeof text);
    CHECK(result == 1 && strstr(text, "dialog shown") != NULL, "a later run on the host's thread shows the dialog");
}

/* --- What of the process a plug-in must leave as it found it ---------------------------------- */

static const struct {
    int category;
    const char *name;
} categories[] = {
    {LC_CTYPE, "LC_CTYPE"},       {LC_NUMERIC, "LC_NUMERIC"},   {LC_TIME, "LC_TIME"},
    {LC_COLLATE, "LC_COLLATE"},   {LC_MONETARY, "LC_MONETARY"}, {LC_MESSAGES, "LC_MESSAGES"},
    {LC_PAPER, "LC_PAPER"},       {LC_NAME, "LC_NAME"},         {LC_ADDRESS, "LC_ADDRESS"},
    {LC_TELEPHONE, "LC_TELEPHONE"}, {LC_MEASUREMENT, "LC_MEASUREMENT"}, {LC_IDENTIFICATION, "LC_IDENTIFICATION"},
};
#define CATEGORY_COUNT (sizeof categories / sizeof categories[0])

extern char **environ;

struct process_state {
    char locale[CATEGORY_COUNT][256];
    struct sigaction actions[NSIG];
    sigset_t blocked;
    mode_t mask;
    char cwd[4096];
    char environment[65536]; /* every entry, one a line, sorted */
};

static int compare_text(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

static void take_state(struct process_state *state)
{
    memset(state, 0, sizeof *state);
    for (size_t i = 0; i < CATEGORY_COUNT; ++i) {
        const char *name = setlocale(categories[i].category, NULL);
        snprintf(state->locale[i], sizeof state->locale[i], "%s", name ? name : "(none)");
    }
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, NULL, &state->actions[sig]);
    pthread_sigmask(SIG_BLOCK, NULL, &state->blocked);
    state->mask = umask(022);
    umask(state->mask);
    if (!getcwd(state->cwd, sizeof state->cwd)) strcpy(state->cwd, "(none)");
    /* Sorted: the order of environ's entries means nothing. */
    size_t count = 0;
    while (environ[count]) ++count;
    char **sorted = malloc((count + 1) * sizeof *sorted);
    memcpy(sorted, environ, count * sizeof *sorted);
    qsort(sorted, count, sizeof *sorted, compare_text);
    size_t used = 0;
    for (size_t i = 0; i < count && used < sizeof state->environment - 1; ++i)
        used += (size_t)snprintf(state->environment + used, sizeof state->environment - used, "%s\n", sorted[i]);
    free(sorted);
}

#ifndef SA_RESTORER
#define SA_RESTORER 0x04000000 /* the C library's own flag on Linux, set on every action it installs */
#endif

static int same_action(const struct sigaction *a, const struct sigaction *b)
{
    if ((void *)a->sa_handler != (void *)b->sa_handler) return 0;
    if ((a->sa_flags & ~SA_RESTORER) != (b->sa_flags & ~SA_RESTORER)) return 0;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sigismember(&a->sa_mask, sig) != sigismember(&b->sa_mask, sig)) return 0;
    return 1;
}

/* Checks that nothing of before changed by now; what names the moment. */
static void check_state_kept(const struct process_state *before, const char *what)
{
    static struct process_state now;
    take_state(&now);
    for (size_t i = 0; i < CATEGORY_COUNT; ++i)
        CHECK(strcmp(before->locale[i], now.locale[i]) == 0, "%s: %s was \"%s\", is \"%s\"", what, categories[i].name,
              before->locale[i], now.locale[i]);
    for (int sig = 1; sig < NSIG; ++sig)
        CHECK(same_action(&before->actions[sig], &now.actions[sig]), "%s: the action of signal %d (%s) changed", what,
              sig, strsignal(sig));
    for (int sig = 1; sig < NSIG; ++sig)
        CHECK(sigismember(&before->blocked, sig) == sigismember(&now.blocked, sig),
              "%s: signal %d is %s blocked", what, sig, sigismember(&now.blocked, sig) ? "now" : "no longer");
    CHECK(before->mask == now.mask, "%s: umask %o became %o", what, (unsigned)before->mask, (unsigned)now.mask);
    CHECK(strcmp(before->cwd, now.cwd) == 0, "%s: working folder %s became %s", what, before->cwd, now.cwd);
    CHECK(strcmp(before->environment, now.environment) == 0, "%s: the environment changed:\n--- was\n%s--- is\n%s", what,
          before->environment, now.environment);
}

/* Makes de_DE.UTF-8 available: installed, or compiled from the machine's locale sources into a
 * folder of our own that LOCPATH names. Must run before the first setlocale. */
static int have_decimal_comma_locale(void)
{
    if (newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", (locale_t)0) != (locale_t)0) return 1;
    char folder[] = "/tmp/corvane-c-host-locales-XXXXXX";
    if (!mkdtemp(folder)) return 0;
    char command[512];
    snprintf(command, sizeof command, "localedef -i de_DE -f UTF-8 '%s/de_DE.UTF-8' >/dev/null 2>&1", folder);
    if (system(command) != 0) return 0;
    setenv("LOCPATH", folder, 1);
    locale_t probe = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", (locale_t)0);
    if (probe == (locale_t)0) return 0;
    freelocale(probe);
    return 1;
}

/* A number as the host prints it into its own files. */
static const char *host_number(void)
{
    static char text[32];
    snprintf(text, sizeof text, "%.1f", 1.5);
    return text;
}

/* The host installs a handler of its own, as hosts do, so that a change to it shows. */
static void host_on_signal(int sig) { (void)sig; }

static void test_host_state(const char *path, int host_chooses_comma)
{
    if (!have_decimal_comma_locale()) {
        printf("SKIPPED: no de_DE.UTF-8 locale can be had on this machine\n");
        exit(0);
    }
    unsetenv("LC_ALL");
    unsetenv("LC_NUMERIC");
    if (host_chooses_comma) {
        /* The environment says C; the host picks a decimal comma for its numbers itself. */
        setenv("LANG", "C", 1);
        CHECK(setlocale(LC_NUMERIC, "de_DE.UTF-8") != NULL, "the host sets its numeric locale");
        CHECK(strcmp(host_number(), "1,5") == 0, "the host prints a decimal comma, got %s", host_number());
    } else {
        /* The environment names a decimal-comma locale, which the host never takes (it stays "C"),
         * but for its dates. */
        setenv("LANG", "de_DE.UTF-8", 1);
        CHECK(setlocale(LC_TIME, "de_DE.UTF-8") != NULL, "the host sets its time locale");
        CHECK(strcmp(host_number(), "1.5") == 0, "the host prints a decimal point, got %s", host_number());
    }
    const char *printed = strdup(host_number());
    signal(SIGINT, host_on_signal);
    signal(SIGTERM, host_on_signal);
    signal(SIGPIPE, SIG_DFL);

    load(path);
    static struct fake_host host;
    static char text[65536];
    init_with(&host);
    setenv("CORVANE_TEST_AUTOCLOSE", "1", 1);
    static struct process_state before;
    take_state(&before);

    /* The first run creates the application and leaves by a refusal; then runs that show the dialog,
     * and one whose height buffer cannot be had. */
    set_grid(&host, 5, 5, 100, 100);
    int result = run_captured(text, sizeof text);
    CHECK(result == 0 && strstr(text, "message: ") != NULL, "a flat terrain is refused");
    check_state_kept(&before, "after the first run (refused)");
    CHECK(strcmp(host_number(), printed) == 0, "after the first run the host prints %s, not %s", host_number(), printed);

    set_grid(&host, 7, 5, 0.0, 999.0);
    for (int k = 0; k < 2; ++k) {
        result = run_captured(text, sizeof text);
        CHECK(result == 1 && strstr(text, "dialog shown") != NULL, "run %d shows the dialog", k + 2);
        check_state_kept(&before, k == 0 ? "after the second run" : "after the third run");
        CHECK(strcmp(host_number(), printed) == 0, "after run %d the host prints %s, not %s", k + 2, host_number(), printed);
    }
    setenv("CORVANE_TEST_FAIL_ALLOC", "heights", 1);
    result = run_captured(text, sizeof text);
    unsetenv("CORVANE_TEST_FAIL_ALLOC");
    CHECK(result == 0, "the height buffer cannot be had: 0");
    check_state_kept(&before, "after a run without a height buffer");
    printf("the host printed %s before the runs and %s after them\n", printed, host_number());
}

/* --- A display that answers once ---------------------------------------------------------------- */

/* An X display that takes its first client only: its socket relays that one connection to the real
 * X server of DISPLAY and is closed as soon as it has taken it, so every later connection is refused,
 * as under a load where the display check gets through and Qt's own connection a moment later does not. */
struct one_shot_display {
    char name[32];
    int listener;
    int real_number;
    int accepted; /* the first client came */
    pthread_t relay;
};

static int connect_x_socket(int number)
{
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && connect(fd, (struct sockaddr *)&address, sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

static void *relay_first_client(void *record)
{
    struct one_shot_display *display = record;
    int client = accept(display->listener, NULL, NULL);
    /* The door closes behind the first client. */
    close(__atomic_exchange_n(&display->listener, -1, __ATOMIC_SEQ_CST));
    __atomic_store_n(&display->accepted, client >= 0, __ATOMIC_SEQ_CST);
    int server = client >= 0 ? connect_x_socket(display->real_number) : -1;
    char buffer[65536];
    while (client >= 0 && server >= 0) {
        struct pollfd ends[2] = {{.fd = client, .events = POLLIN}, {.fd = server, .events = POLLIN}};
        if (poll(ends, 2, -1) <= 0) break;
        int from = (ends[0].revents & (POLLIN | POLLHUP)) ? 0 : 1;
        ssize_t n = read(ends[from].fd, buffer, sizeof buffer);
        if (n <= 0 || write(ends[1 - from].fd, buffer, (size_t)n) != n) break;
    }
    if (client >= 0) close(client);
    if (server >= 0) close(server);
    return NULL;
}

/* Opens a one-shot display in front of the X server that DISPLAY names, with that server's cookie. */
static int open_one_shot_display(struct one_shot_display *display)
{
    const char *real = getenv("DISPLAY");
    if (!real || real[0] != ':') return 0;
    display->real_number = atoi(real + 1);
    display->listener = -1;
    display->accepted = 0;
    for (int number = 5100 + (int)(getpid() % 400); number < 5600 && display->listener < 0; ++number) {
        char file[64];
        snprintf(file, sizeof file, "/tmp/.X11-unix/X%d", number);
        if (access(file, F_OK) == 0) continue;
        struct sockaddr_un address = {.sun_family = AF_UNIX};
        int length = snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "/tmp/.X11-unix/X%d", number);
        display->listener = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(display->listener, (struct sockaddr *)&address,
                 (socklen_t)(offsetof(struct sockaddr_un, sun_path) + 1 + length)) != 0 ||
            listen(display->listener, 8) != 0) {
            close(display->listener);
            display->listener = -1;
            continue;
        }
        snprintf(display->name, sizeof display->name, ":%d", number);
    }
    if (display->listener < 0) return 0;
    char command[512];
    snprintf(command, sizeof command,
             "cookie=$(xauth list '%s' | awk 'NR == 1 { print $3 }') && [ -n \"$cookie\" ] && "
             "xauth add '%s' MIT-MAGIC-COOKIE-1 \"$cookie\"",
             real, display->name);
    if (system(command) != 0) return 0;
    return pthread_create(&display->relay, NULL, relay_first_client, display) == 0;
}

/* Ends the display's relay; a display that no client reached is closed first. */
static void close_one_shot_display(struct one_shot_display *display)
{
    int listener = __atomic_load_n(&display->listener, __ATOMIC_SEQ_CST);
    if (listener >= 0) shutdown(listener, SHUT_RDWR);
    pthread_join(display->relay, NULL);
}

static struct fake_host once_host;
static char once_text[65536];

/* A run on a display that answers once, under QT_QPA_PLATFORM (NULL: unset). */
static int run_on_one_shot_display(const char *platform, int *accepted)
{
    struct one_shot_display display;
    const char *real = getenv("DISPLAY");
    char real_display[32];
    snprintf(real_display, sizeof real_display, "%s", real ? real : "");
    if (!open_one_shot_display(&display)) {
        CHECK(0, "a display that answers once in front of '%s'", real_display);
        return -1;
    }
    setenv("DISPLAY", display.name, 1);
    if (platform) setenv("QT_QPA_PLATFORM", platform, 1); else unsetenv("QT_QPA_PLATFORM");
    int result = run_captured(once_text, sizeof once_text);
    close_one_shot_display(&display);
    *accepted = display.accepted;
    setenv("DISPLAY", real_display, 1);
    return result;
}

static void test_display_once(const char *path)
{
    setenv("CORVANE_TEST_AUTOCLOSE", "1", 1);
    unsetenv("XDG_SESSION_TYPE");
    unsetenv("WAYLAND_DISPLAY");
    CHECK(getenv("DISPLAY") != NULL, "DISPLAY names the test's X server");
    int accepted = 0;

    /* A list that names the offscreen platform after xcb asks for it: the run goes on there. In a
     * process of its own, as the application it creates stays for the life of the process. */
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        load(path);
        set_grid(&once_host, 7, 5, 0.0, 999.0);
        init_with(&once_host);
        int result = run_on_one_shot_display("xcb;offscreen", &accepted);
        CHECK(accepted && result == 1 && strstr(once_text, "corvane-test: platform offscreen\n") != NULL &&
                  strstr(once_text, "dialog shown") != NULL,
              "xcb;offscreen: the run goes on offscreen, got %d: %s", result, once_text);
        printf("xcb;offscreen: %d passed, %d failed\n", passed, failed);
        fflush(stdout);
        _exit(failed ? 1 : 0);
    }
    int status = 0;
    CHECK(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
          "the run on xcb;offscreen, in a process of its own, passed (status %d)", status);

    load(path);
    set_grid(&once_host, 7, 5, 0.0, 999.0);
    init_with(&once_host);
    static struct process_state before;
    take_state(&before);
    /* The display answers the check, then refuses Qt: one line, 0, no heights fetched, nothing of the
     * process changed; with the platform named and without. */
    const char *platforms[] = {"xcb", NULL};
    for (size_t i = 0; i < sizeof platforms / sizeof platforms[0]; ++i) {
        int heights_before = once_host.heights_calls;
        int result = run_on_one_shot_display(platforms[i], &accepted);
        CHECK(accepted, "case %zu: the display check got through", i);
        CHECK(result == 0 &&
                  strstr(once_text, "corvane: no usable display (Qt's own connection on 'xcb' failed") == once_text &&
                  strchr(once_text, '\n') == once_text + strlen(once_text) - 1 &&
                  once_host.heights_calls == heights_before,
              "case %zu: a display that refuses Qt after the check ends the run with one line and 0, got %d: %s", i,
              result, once_text);
        if (platforms[i]) unsetenv("QT_QPA_PLATFORM");
        check_state_kept(&before, "after a run that Qt could not connect");
    }

    /* The next run reaches the display again. */
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = run_captured(once_text, sizeof once_text);
    CHECK(result == 1 && strstr(once_text, "corvane-test: platform xcb\n") != NULL &&
              strstr(once_text, "dialog shown") != NULL,
          "the next run opens the dialog on the X server, got %d: %s", result, once_text);
    unsetenv("QT_QPA_PLATFORM");
    check_state_kept(&before, "after the next run");
}

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], "platform") == 0) {
        /* The environment of the case: NAME=value sets, -NAME unsets. */
        for (int i = 4; i < argc; ++i) {
            if (argv[i][0] == '-') {
                unsetenv(argv[i] + 1);
            } else {
                char *equals = strchr(argv[i], '=');
                if (!equals) return 2;
                *equals = 0;
                setenv(argv[i], equals + 1, 1);
            }
        }
        test_platform(argv[2], argv[3]);
        printf("%d passed, %d failed\n", passed, failed);
        return failed ? 1 : 0;
    }
    if (argc != 3) {
        fprintf(stdout, "usage: c_host exports|runs|nodisplay|locale-env|locale-host|threads|nothreads|xonce PLUGIN\n");
        return 2;
    }
    if (strcmp(argv[1], "exports") == 0)
        test_exports(argv[2]);
    else if (strcmp(argv[1], "runs") == 0)
        test_runs(argv[2]);
    else if (strcmp(argv[1], "nodisplay") == 0)
        test_no_display(argv[2]);
    else if (strcmp(argv[1], "threads") == 0)
        test_wrong_places(argv[2]);
    else if (strcmp(argv[1], "nothreads") == 0)
        test_no_threads(argv[2]);
    else if (strcmp(argv[1], "xonce") == 0)
        test_display_once(argv[2]);
    else if (strcmp(argv[1], "locale-env") == 0)
        test_host_state(argv[2], 0);
    else if (strcmp(argv[1], "locale-host") == 0)
        test_host_state(argv[2], 1);
    else
        return 2;
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
