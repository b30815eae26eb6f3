/*
 * Snapshots parts of the process state and later writes back only what differs. Take merely reads;
 * RestoreChanges reads each part again, compares it with the snapshot and sets it on a mismatch.
 * Locale names are paired with Categories by index, so both methods must walk that table in the
 * same order. The signal mask belongs to the calling thread, so both calls must be made on the
 * same thread.
 */
#include "plugin/process_state.h"

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <clocale>
#include <cstring>
#include <map>

extern char** environ;

namespace {
// Every category of the C library's locale (glibc's full set where it has one).
constexpr int Categories[] = {
    LC_CTYPE, LC_NUMERIC, LC_TIME,    LC_COLLATE,   LC_MONETARY,    LC_MESSAGES,
#ifdef LC_PAPER
    LC_PAPER, LC_NAME,    LC_ADDRESS, LC_TELEPHONE, LC_MEASUREMENT, LC_IDENTIFICATION,
#endif
};

bool SameSignalSet(const sigset_t& a, const sigset_t& b)
{
    for (int sig = 1; sig < NSIG; ++sig)
        if (sigismember(&a, sig) != sigismember(&b, sig)) return false;
    return true;
}

bool SameAction(const struct sigaction& a, const struct sigaction& b)
{
    // On Linux sa_handler and sa_sigaction share storage, so this one comparison covers both kinds
    // of handler.
    return reinterpret_cast<void*>(a.sa_handler) == reinterpret_cast<void*>(b.sa_handler) && a.sa_flags == b.sa_flags &&
           SameSignalSet(a.sa_mask, b.sa_mask);
}

std::vector<std::string> EnvironmentNow()
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    // Sorted so that a mere reordering of environ does not count as a change.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::map<std::string, std::string> ByName(const std::vector<std::string>& entries)
{
    std::map<std::string, std::string> values;
    for (const std::string& entry : entries) {
        const size_t equals = entry.find('=');
        // Entries without a name are skipped; the first '=' splits, so "A=b=c" gives A the value
        // "b=c".
        if (equals == std::string::npos || equals == 0) continue;
        values.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return values;
}
}  // namespace

TProcessState TProcessState::Take()
{
    TProcessState state;
    for (int category : Categories) {
        const char* name = std::setlocale(category, nullptr);
        // Copied at once, because a later setlocale call may overwrite the returned string.
        state.FLocale.emplace_back(name ? name : "");
    }
    for (int sig = 1; sig < SignalCount; ++sig) sigaction(sig, nullptr, &state.FActions[sig]);
    pthread_sigmask(SIG_BLOCK, nullptr, &state.FBlocked);
    state.FEnvironment = EnvironmentNow();
    return state;
}

void TProcessState::RestoreChanges() const
{
    for (size_t i = 0; i < FLocale.size(); ++i) {
        const char* now = std::setlocale(Categories[i], nullptr);
        // An empty name marks a failed query; passing "" to setlocale would pick the locale from
        // the environment instead.
        if (!FLocale[i].empty() && (!now || FLocale[i] != now)) std::setlocale(Categories[i], FLocale[i].c_str());
    }

    for (int sig = 1; sig < SignalCount; ++sig) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0) continue;  // not a signal this system has
        if (!SameAction(now, FActions[sig])) sigaction(sig, &FActions[sig], nullptr);
    }
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    if (!SameSignalSet(blocked, FBlocked)) pthread_sigmask(SIG_SETMASK, &FBlocked, nullptr);

    const std::vector<std::string> environment = EnvironmentNow();
    if (environment == FEnvironment) return;
    // Through Qt's own calls, which hold the lock Qt takes around its reads of the environment.
    const auto before = ByName(FEnvironment);
    for (const auto& [name, value] : ByName(environment))
        if (!before.count(name)) qunsetenv(name.c_str());
    for (const auto& [name, value] : before) {
        const QByteArray now = qgetenv(name.c_str());
        // qgetenv returns an empty value for both an unset and an empty variable, so a removed
        // "A=" is noticed only by the first test.
        if (!qEnvironmentVariableIsSet(name.c_str()) || now.toStdString() != value)
            qputenv(name.c_str(), QByteArray::fromStdString(value));
    }
}
