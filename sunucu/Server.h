// kavandb-sunucu's listener: one socket on the given address, one thread per client,
// a bounded number of clients, and a clean stop (SIGTERM/SIGINT or stop()) that closes
// the listener, shuts every client socket and waits for their threads.
#pragma once

#include "sunucu/ClientConnection.h"

#include <QString>
#include <list>
#include <mutex>
#include <thread>

namespace sunucu {

class Server {
public:
    explicit Server(ServerSettings settings);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens; port 0 lets the system choose. Throws std::runtime_error with a
    // Turkish message when the address cannot be used.
    void listen(const QString& address, int port);
    int port() const { return port_; }
    // Accepts clients until stop() or a handled signal; returns after every client thread ended.
    void run();
    // Safe from a signal handler and from any thread.
    void stop();
    // Routes SIGTERM and SIGINT to stop() of this server.
    void stopOnSignals();

private:
    struct Client {
        int fd = -1;
        std::thread thread;
        bool finished = false;
    };
    void reapFinished();

    ServerSettings settings_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::list<Client> clients_;
};

constexpr int kMaxClients = 256;

}  // namespace sunucu
