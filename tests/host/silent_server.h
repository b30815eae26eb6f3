// A server on this machine that takes connections and never answers: what a load that must not wait
// on the network is tried against.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

class TSilentServer {
public:
    TSilentServer()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (FSocket < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(FSocket, 16) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
    }
    ~TSilentServer()
    {
        if (FSocket >= 0) ::close(FSocket);
    }
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    // Whether it listens: its socket made, bound and listening.
    bool Listening() const { return FPort != 0; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(FPort) + path; }
    // Ends every connection it holds, once: what frees a load stuck on it.
    void Shut()
    {
        if (!FShut.exchange(true)) ::shutdown(FSocket, SHUT_RDWR);
    }
    // Whether a connection reached it that nobody took yet.
    bool Connected() const
    {
        ::fcntl(FSocket, F_SETFL, O_NONBLOCK);
        const int connection = ::accept(FSocket, nullptr, nullptr);
        if (connection >= 0) ::close(connection);
        return connection >= 0;
    }

private:
    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FShut{false};
};
