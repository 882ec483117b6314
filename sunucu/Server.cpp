#include "sunucu/Server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace sunucu {

namespace {

// The write end of the running server's wake-up pipe, for the signal handler.
volatile sig_atomic_t gSignalFd = -1;

void onSignal(int) {
    if (gSignalFd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(gSignalFd, &byte, 1);
    }
}

std::runtime_error failure(const QString& text) {
    return std::runtime_error(
        QStringLiteral("%1: %2").arg(text, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

}  // namespace

Server::Server(ServerSettings settings) : settings_(std::move(settings)) {
    if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) throw failure(QStringLiteral("iç boru açılamadı"));
}

Server::~Server() {
    if (gSignalFd == wakeFds_[1]) gSignalFd = -1;
    if (listenFd_ >= 0) ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void Server::listen(const QString& address, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1)
        throw std::runtime_error(
            QStringLiteral("geçersiz adres: %1 (IPv4 adresi bekleniyor)").arg(address).toStdString());
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw failure(QStringLiteral("soket açılamadı"));
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw failure(QStringLiteral("%1:%2 adresine bağlanılamadı").arg(address).arg(port));
    if (::listen(listenFd_, 64) != 0) throw failure(QStringLiteral("dinlemeye başlanamadı"));
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

void Server::stop() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFds_[1], &byte, 1);
}

void Server::stopOnSignals() {
    gSignalFd = wakeFds_[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

void Server::reapFinished() {
    std::list<Client> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (it->finished)
                done.splice(done.end(), clients_, it++);
            else
                ++it;
        }
    }
    for (Client& c : done) c.thread.join();
}

void Server::run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, 1000);
        reapFinished();
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) break;
        if (ready <= 0 || !(fds[0].revents & POLLIN)) continue;
        sockaddr_in peerAddr{};
        socklen_t len = sizeof peerAddr;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peerAddr), &len, SOCK_CLOEXEC);
        if (fd < 0) continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peerAddr.sin_addr, text, sizeof text);
        const QString peer = QStringLiteral("%1:%2").arg(QString::fromLatin1(text)).arg(ntohs(peerAddr.sin_port));
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(mutex_);
        if (int(clients_.size()) >= kMaxClients) {
            if (settings_.log)
                settings_.log(peer + QStringLiteral(": bağlantı sınırı (%1) dolu; reddedildi").arg(kMaxClients));
            ::close(fd);
            continue;
        }
        clients_.emplace_back();
        Client& client = clients_.back();
        client.connection = std::make_unique<ClientConnection>(fd, peer, settings_);
        client.thread = std::thread([this, &client] {
            client.connection->run();
            std::lock_guard lock(mutex_);
            client.finished = true;
        });
    }
    ::close(listenFd_);
    listenFd_ = -1;
    stopClients();
}

void Server::stopClients() {
    {
        // A client waiting for its next request is let go; one inside a batch finishes it and
        // gets its answer first, so that what it was told is stored is stored, and nothing else.
        std::lock_guard lock(mutex_);
        for (Client& c : clients_) c.connection->requestStop();
        if (!clients_.empty() && settings_.log)
            settings_.log(QStringLiteral("sunucu duruyor: %1 bağlantı kapatılıyor").arg(clients_.size()));
    }
    const auto waitUntil = [this](std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            reapFinished();
            {
                std::lock_guard lock(mutex_);
                if (clients_.empty()) return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    if (waitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.stopGraceMs))) return;
    {
        std::lock_guard lock(mutex_);
        for (Client& c : clients_) c.connection->abandonRunningBatch();
    }
    // A stopped batch answers at once; only a client that does not read its answer is left.
    if (waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(5))) return;
    std::list<Client> all;
    {
        std::lock_guard lock(mutex_);
        for (Client& c : clients_) c.connection->cutOff();
        all.splice(all.end(), clients_);
    }
    for (Client& c : all) c.thread.join();
}

}  // namespace sunucu
