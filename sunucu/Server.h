// kavandb-sunucu's listener: one socket on the given address, one thread per client,
// a bounded number of clients, and a clean stop (SIGTERM/SIGINT or stop()): the listener
// closes, waiting clients are let go, running batches finish and are answered (those still
// running after the settings' grace are stopped, rolled back and told so), then every
// thread ends.
#pragma once

#include "sunucu/ClientConnection.h"

#include <QString>
#include <list>
#include <memory>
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
        std::unique_ptr<ClientConnection> connection;
        std::thread thread;
        bool finished = false;
    };
    void reapFinished();
    void stopClients();

    ServerSettings settings_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::list<Client> clients_;
};

constexpr int kMaxClients = 256;

}  // namespace sunucu
