/* Runs a command with a display number that certainly has no X server, for tests of what a run does
 * when the display it is given is not there.
 *
 *   hold-free-display NAME COMMAND [ARGUMENTS...]
 *
 * The number is held for as long as the command runs, as X servers hold theirs: its abstract socket
 * is bound (but never listens, so a client is refused at once) and its lock file holds our process
 * id. A server started with -displayfd skips a number whose socket is bound, one started on a
 * number of its own choosing refuses a locked one, and a client finds no socket to talk to. The
 * command gets NAME=:N in its environment; the exit code is the command's. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

enum { FIRST_NUMBER = 7000, LAST_NUMBER = 7999 };

static char lock_path[64];
static pid_t command_pid = -1;

/* A lock file left by a process that has ended is stale: X servers remove those too. */
static int remove_if_stale(const char *path)
{
    char text[32] = "";
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return 0;
    text[length] = '\0';
    long pid = strtol(text, NULL, 10);
    if (pid <= 0 || kill((pid_t)pid, 0) == 0 || errno != ESRCH) return 0;
    return unlink(path) == 0;
}

static int take_lock(int number)
{
    snprintf(lock_path, sizeof lock_path, "/tmp/.X%d-lock", number);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(lock_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd >= 0) {
            char text[16];
            int length = snprintf(text, sizeof text, "%10d\n", (int)getpid());
            int written = write(fd, text, (size_t)length) == length;
            close(fd);
            if (written) return 1;
            unlink(lock_path);
            return 0;
        }
        if (errno != EEXIST || !remove_if_stale(lock_path)) return 0;
    }
    return 0;
}

/* Binds display NUMBER's abstract socket and takes its lock; the socket's descriptor, or -1. */
static int hold(int number)
{
    char socket_path[64];
    snprintf(socket_path, sizeof socket_path, "/tmp/.X11-unix/X%d", number);
    if (access(socket_path, F_OK) == 0) return -1; /* a server without an abstract socket has it */
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    size_t length = strlen(socket_path);
    memcpy(address.sun_path + 1, socket_path, length); /* abstract: a leading NUL */
    if (bind(fd, (struct sockaddr *)&address, (socklen_t)(offsetof(struct sockaddr_un, sun_path) + 1 + length)) != 0) {
        close(fd);
        return -1;
    }
    if (!take_lock(number)) {
        close(fd);
        return -1;
    }
    return fd;
}

static void pass_on(int signal_number)
{
    if (command_pid > 0) kill(command_pid, signal_number);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: hold-free-display NAME COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    int held = -1, number = FIRST_NUMBER;
    for (; number <= LAST_NUMBER && held < 0; ++number) held = hold(number);
    if (held < 0) {
        fprintf(stderr, "hold-free-display: no display number from %d to %d could be held\n", FIRST_NUMBER, LAST_NUMBER);
        return 1;
    }
    char display[16];
    snprintf(display, sizeof display, ":%d", number - 1);
    setenv(argv[1], display, 1);

    struct sigaction action = {.sa_handler = pass_on};
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGHUP, &action, NULL);

    command_pid = fork();
    if (command_pid == 0) {
        execvp(argv[2], argv + 2);
        fprintf(stderr, "hold-free-display: cannot run %s: %s\n", argv[2], strerror(errno));
        _exit(127);
    }
    int status = 0, result = 1;
    if (command_pid < 0) {
        fprintf(stderr, "hold-free-display: cannot start %s: %s\n", argv[2], strerror(errno));
    } else {
        while (waitpid(command_pid, &status, 0) < 0 && errno == EINTR) {
        }
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    unlink(lock_path);
    close(held);
    return result;
}
