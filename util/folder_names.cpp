/*
 * Lists a folder through a descriptor the caller holds, so the names come from that very folder
 * even if its path changes meanwhile.
 */
#include "util/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

std::vector<std::string> NamesIn(int folderFd)
{
    std::vector<std::string> names;
    // A descriptor of its own: the listing closes what it reads from.
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* folder = ::fdopendir(fd);
    // A failed fdopendir leaves the descriptor ours to close; otherwise closedir closes it.
    if (folder == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    return names;
}
