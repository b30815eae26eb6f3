/*
 * Keeps a fixed table of file names, each slot guarded by its own atomic state. A name is written
 * or cleared only while its slot is Changing, and RemovePendingFiles passes over slots that are
 * not Held, so a half-copied name is not picked up.
 */
#include "util/pending_files.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

enum TSlotState : int { Free, Changing, Held };

struct TSlot {
    std::atomic<int> State{Free};
    int FolderFd = AT_FDCWD;
    char Name[NAME_MAX + 1] = {};
};

// A command makes one or two files at a time; a few more slots are for threads that write at once.
constexpr int SlotCount = 16;
TSlot Slots[SlotCount];

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states without a lock");

}  // namespace

void TPendingFile::Hold(int folderFd, const std::string& name)
{
    Release();
    // What was held before is already let go, so a refused name leaves this object holding
    // nothing.
    if (name.empty() || name.size() > NAME_MAX) return;
    for (int slot = 0; slot < SlotCount; ++slot) {
        int expected = Free;
        // The exchange claims the slot in one step, so two threads cannot both take it.
        if (!Slots[slot].State.compare_exchange_strong(expected, Changing)) continue;
        Slots[slot].FolderFd = folderFd;
        std::memcpy(Slots[slot].Name, name.c_str(), name.size() + 1);
        Slots[slot].State.store(Held);
        FSlot = slot;
        return;
    }
}

void TPendingFile::Release()
{
    if (FSlot < 0) return;
    Slots[FSlot].State.store(Changing);
    Slots[FSlot].Name[0] = '\0';
    Slots[FSlot].State.store(Free);
    FSlot = -1;
}

void RemovePendingFiles()
{
    for (TSlot& slot : Slots)
        if (slot.State.load() == Held) ::unlinkat(slot.FolderFd, slot.Name, 0);
}
