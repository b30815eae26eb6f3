#include "display/display_check.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QMessageLogContext>
#include <QPluginLoader>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <linux/fb.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// The handler in place before TRuntimeFolderNoteDropped took over; null for Qt's own.
QtMessageHandler PreviousHandler = nullptr;

void DropRuntimeFolderNote(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (PreviousHandler) return PreviousHandler(type, context, message);
    // What Qt's own handler prints on a console.
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    std::fflush(stderr);
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// The folders Qt searches for platform plug-ins, in its order.
QStringList PlatformPluginFolders()
{
    QStringList folders;
    const QString platformPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!platformPath.isEmpty()) folders << platformPath;
    for (const QString& path : qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        folders << path + "/platforms";
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
    return folders;
}

// Whether a platform plug-in answers to the name, judged by the keys in its metadata, read from the
// file without loading it.
bool PluginInstalled(const std::string& name)
{
    const QString key = QString::fromStdString(name);
    for (const QString& folder : PlatformPluginFolders()) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            QPluginLoader loader(dir.filePath(file));
            const QJsonArray keys = loader.metaData().value("MetaData").toObject().value("Keys").toArray();
            for (const auto& k : keys)
                if (k.toString().compare(key, Qt::CaseInsensitive) == 0) return true;
        }
    }
    return false;
}

// How long a display server may take to answer a connection. One that takes connections but never
// answers (stopped, hung) would otherwise hold the host's thread for ever, in the probe or in Qt.
constexpr std::chrono::seconds ProbeTimeout{5};

enum class TAnswer { Yes, No, Silent };

// Runs connect (which blocks on a server that never answers) on a thread of its own and waits for it
// at most ProbeTimeout. Without an answer in time the thread is left to end whenever its server
// answers, and this library stays loaded for it.
TAnswer AnswerInTime(std::function<bool()> connect)
{
    struct TProbe {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        bool Answered = false;
    };
    const auto probe = std::make_shared<TProbe>();
    try {
        std::thread([probe, connect = std::move(connect)] {
            const bool answered = connect();
            const std::lock_guard lock(probe->Lock);
            probe->Answered = answered;
            probe->Finished = true;
            probe->Done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return TAnswer::No;  // no thread to be had: Qt could not start its own either
    }
    std::unique_lock lock(probe->Lock);
    if (probe->Done.wait_for(lock, ProbeTimeout, [&] { return probe->Finished; }))
        return probe->Answered ? TAnswer::Yes : TAnswer::No;
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&ChoosePlatform), &self) != 0 && self.dli_fname != nullptr)
        (void)dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return TAnswer::Silent;
}

// Connects to the X server the way Qt's xcb platform will, through libxcb loaded for the moment.
bool XDisplayOpens(std::string& why)
{
    const std::string display = Env("DISPLAY");
    if (display.empty()) {
        why = "no X display (DISPLAY is not set)";
        return false;
    }
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) {
        why = "libxcb.so.1 cannot be loaded";
        return false;
    }
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    // libxcb stays loaded: Qt's platform plug-in uses it next.
    const TAnswer answer = connect && hasError && disconnect ? AnswerInTime([=] {
        void* connection = connect(display.c_str(), nullptr);
        const bool ok = connection && hasError(connection) == 0;
        if (connection) disconnect(connection);
        return ok;
    })
                                                             : TAnswer::No;
    if (answer == TAnswer::Silent) why = "X display '" + display + "' does not answer";
    if (answer == TAnswer::No) why = "cannot open X display '" + display + "'";
    return answer == TAnswer::Yes;
}

// Connects to the Wayland compositor as Qt's wayland platform will (WAYLAND_DISPLAY, or libwayland's
// default socket) and waits for one answer.
bool WaylandCompositorAnswers(std::string& why)
{
    const std::string name = Env("WAYLAND_DISPLAY").empty() ? "wayland-0" : Env("WAYLAND_DISPLAY");
    if (!Env("WAYLAND_SOCKET").empty()) return true;  // a socket handed over: probing would use it up
    // The socket first, so that libwayland prints nothing of its own on the host's stderr.
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (name.front() != '/' && runtime.empty()) {
        why = "no Wayland compositor: XDG_RUNTIME_DIR is not set";
        return false;
    }
    const std::string socket = name.front() == '/' ? name : runtime + "/" + name;
    struct stat status {};
    if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        why = "no Wayland compositor answers on '" + name + "'";
        return false;
    }
    void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!wayland) {
        why = "libwayland-client.so.0 cannot be loaded";
        return false;
    }
    using Connect = void* (*)(const char*);
    using Roundtrip = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(wayland, "wl_display_connect"));
    auto roundtrip = reinterpret_cast<Roundtrip>(dlsym(wayland, "wl_display_roundtrip"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(wayland, "wl_display_disconnect"));
    // The socket found above by its full name: the probe's thread reads no environment.
    const TAnswer answer = connect && roundtrip && disconnect ? AnswerInTime([=] {
        void* display = connect(socket.c_str());
        const bool ok = display && roundtrip(display) >= 0;
        if (display) disconnect(display);
        return ok;
    })
                                                              : TAnswer::No;
    if (answer == TAnswer::Silent) why = "the Wayland compositor on '" + name + "' does not answer";
    if (answer == TAnswer::No) why = "no Wayland compositor answers on '" + name + "'";
    return answer == TAnswer::Yes;
}

// The value of option `key` in "name:key=value:...", or the fallback.
std::string Option(const std::string& platform, const std::string& key, const std::string& fallback)
{
    const std::vector<std::string> parts = Split(platform, ':');
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i].rfind(key + "=", 0) == 0) return parts[i].substr(key.size() + 1);
    return fallback;
}

bool FramebufferOpens(const std::string& device, std::string& why)
{
    const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    fb_fix_screeninfo info{};
    const bool ok = fd >= 0 && ioctl(fd, FBIOGET_FSCREENINFO, &info) == 0;
    if (fd >= 0) close(fd);
    if (!ok) why = "no frame buffer device at " + device;
    return ok;
}

bool DrmCardOpens(std::string& why)
{
    const QDir dri("/dev/dri");
    for (const QString& card : dri.entryList({"card*"}, QDir::System)) {
        const int fd = open(dri.filePath(card).toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            return true;
        }
    }
    why = "no graphics device in /dev/dri";
    return false;
}

bool EglLoads(std::string& why)
{
    if (dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL)) return true;
    why = "libEGL.so.1 cannot be loaded";
    return false;
}

// A platform's name without its options, in lower case: Qt finds a platform's plug-in by its name in
// any case ("XCB" starts xcb).
std::string PlatformKey(const std::string& platform)
{
    const std::string name = platform.substr(0, platform.find(':'));  // "xcb:option=..." carries options
    return QString::fromStdString(name).toLower().toStdString();
}

constexpr const char* OffscreenPlatform = "offscreen";

bool PlatformStarts(const std::string& platform, std::string& why)
{
    const std::string name = platform.substr(0, platform.find(':'));
    if (!PluginInstalled(name)) {
        why = "no Qt platform plug-in '" + name + "' is installed";
        return false;
    }
    const std::string key = PlatformKey(platform);
    if (key == "xcb") return XDisplayOpens(why);
    if (key.rfind("wayland", 0) == 0) return WaylandCompositorAnswers(why);
    if (key == "linuxfb") {
        if (!Env("QT_QPA_FB_DRM").empty()) return DrmCardOpens(why);
        return FramebufferOpens(Option(platform, "fb", "/dev/fb0"), why);
    }
    if (key == "eglfs" || key == "minimalegl") {
        if (!EglLoads(why)) return false;
        std::string noCard;
        if (DrmCardOpens(noCard)) return true;
        std::string noFramebuffer;
        if (FramebufferOpens(Option(platform, "fb", "/dev/fb0"), noFramebuffer)) return true;
        why = name + ": " + noCard + " and " + noFramebuffer;
        return false;
    }
    if (key == "vkkhrdisplay") return DrmCardOpens(why);
    return true;  // offscreen, minimal, vnc: nothing to connect to first
}

// The candidates when QT_QPA_PLATFORM names none: the session's kind first, then the other.
std::vector<std::string> SessionCandidates()
{
    const std::string session = Env("XDG_SESSION_TYPE");
    const bool waylandNamed = !Env("WAYLAND_DISPLAY").empty() || !Env("WAYLAND_SOCKET").empty();
    std::vector<std::string> candidates;
    if (session == "wayland") {
        candidates = {"wayland", "xcb"};
    } else {
        candidates = {"xcb"};
        if (waylandNamed) candidates.push_back("wayland");
    }
    return candidates;
}
}  // namespace

TPlatformChoice ChoosePlatform()
{
    std::vector<std::string> candidates = Split(Env("QT_QPA_PLATFORM"), ';');
    if (candidates.empty()) candidates = SessionCandidates();
    TPlatformChoice choice;
    for (size_t i = 0; i < candidates.size(); ++i) {
        std::string why;
        if (!PlatformStarts(candidates[i], why)) {
            choice.Why += (choice.Why.empty() ? "" : "; ") + why;
            continue;
        }
        choice.Platform = candidates[i];
        choice.Why.clear();
        const std::string key = PlatformKey(candidates[i]);
        if ((key == "xcb" || key.rfind("wayland", 0) == 0) && PluginInstalled(OffscreenPlatform)) {
            choice.Fallback = OffscreenPlatform;
            choice.FallbackWanted =
                std::any_of(candidates.begin() + static_cast<std::ptrdiff_t>(i) + 1, candidates.end(),
                            [](const std::string& later) { return PlatformKey(later) == OffscreenPlatform; });
        }
        return choice;
    }
    return choice;
}

namespace {
struct THeldMessage {
    QtMsgType Type;
    std::string File, Function, Category;
    int Line;
    QString Text;
};
std::mutex HeldLock;
std::vector<THeldMessage> Held;
QtMessageHandler HandlerBeforeHolding = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const auto text = [](const char* value) { return std::string(value ? value : ""); };
    const std::lock_guard lock(HeldLock);
    Held.push_back({type, text(context.file), text(context.function), text(context.category), context.line, message});
}
}  // namespace

void HoldQtMessages()
{
    HandlerBeforeHolding = qInstallMessageHandler(&HoldMessage);
}

void EndHoldingQtMessages(bool drop)
{
    const QtMessageHandler before = HandlerBeforeHolding;
    qInstallMessageHandler(before);
    HandlerBeforeHolding = nullptr;
    std::vector<THeldMessage> held;
    {
        const std::lock_guard lock(HeldLock);
        held.swap(Held);
    }
    if (drop) return;
    for (const THeldMessage& message : held) {
        const QMessageLogContext context(message.File.c_str(), message.Line, message.Function.c_str(),
                                         message.Category.c_str());
        if (before) {
            before(message.Type, context, message.Text);
        } else {
            std::fprintf(stderr, "%s\n",
                         qFormatLogMessage(message.Type, context, message.Text).toLocal8Bit().constData());
            std::fflush(stderr);
        }
    }
}

TQtCommandLine QtCommandLineFor(const char* program, const std::string& platform)
{
    static std::string name, platformName;
    static char option[] = "-platform";
    static std::array<char*, 4> words{};
    static int count = 0;
    name = program;
    platformName = platform;
    words = {name.data(), option, platformName.data(), nullptr};
    count = 3;
    return {count, words.data()};
}

TRuntimeFolderNoteDropped::TRuntimeFolderNoteDropped()
{
    PreviousHandler = qInstallMessageHandler(&DropRuntimeFolderNote);
}

TRuntimeFolderNoteDropped::~TRuntimeFolderNoteDropped()
{
    qInstallMessageHandler(PreviousHandler);
    PreviousHandler = nullptr;
}
