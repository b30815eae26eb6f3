// What of the host's process our code or Qt's creation may change, kept so that a run gives it back:
// the C locale's categories, the actions of every signal, the calling thread's signal mask and the
// environment. (Creating a QApplication calls setlocale(LC_ALL, "") for the whole process, and Qt's
// xcb platform takes DESKTOP_STARTUP_ID out of the environment.)
#pragma once

#include <array>
#include <signal.h>
#include <string>
#include <vector>

class TProcessState {
public:
    // The state as it is now.
    static TProcessState Take();
    // Puts back every part that differs now from this state; leaves the rest alone.
    void RestoreChanges() const;

private:
    static constexpr int SignalCount = NSIG;

    std::vector<std::string> FLocale;  // one per category, in the order of the category table
    std::array<struct sigaction, SignalCount> FActions{};
    sigset_t FBlocked{};
    std::vector<std::string> FEnvironment;  // "NAME=value", sorted
};

// Gives back on leaving its scope what changed of the process since it was made, on every way out.
// Around code of the host's own (its callbacks) the keeper hands the state back first and takes it
// again afterwards, so that what the host changes itself stays as it left it.
class TProcessStateKeeper {
public:
    TProcessStateKeeper() : FKept(TProcessState::Take()) {}
    ~TProcessStateKeeper() { FKept.RestoreChanges(); }
    TProcessStateKeeper(const TProcessStateKeeper&) = delete;
    TProcessStateKeeper& operator=(const TProcessStateKeeper&) = delete;

    // Before the host's own code runs.
    void HandBack() const { FKept.RestoreChanges(); }
    // After it: the host's state as it stands now is what is given back at the end.
    void TakeAgain() { FKept = TProcessState::Take(); }

private:
    TProcessState FKept;
};
