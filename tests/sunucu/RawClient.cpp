#include "RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sunucu_test {

namespace {

void le16(QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void le32(QByteArray& b, uint32_t v) {
    le16(b, int(v & 0xFFFF));
    le16(b, int(v >> 16));
}
QByteArray ucs2(const QString& s) { return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }

}  // namespace

RawClient::RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawClient::sendBytes(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

bool RawClient::sendPacket(uint8_t type, const QByteArray& payload, bool last) {
    QByteArray p;
    const int length = int(payload.size()) + 8;
    p.append(char(type)).append(char(last ? 1 : 0)).append(char(length >> 8)).append(char(length & 0xFF));
    p.append(4, '\0');
    return sendBytes(p + payload);
}

void RawClient::finishSending() { ::shutdown(fd_, SHUT_WR); }

bool RawClient::readExactly(char* buffer, int size, int timeoutMs) {
    int got = 0;
    while (got < size) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        const ssize_t n = ::recv(fd_, buffer + got, size_t(size - got), 0);
        if (n <= 0) return false;
        got += int(n);
    }
    return true;
}

QByteArray RawClient::readMessage(int timeoutMs) {
    QByteArray message;
    for (;;) {
        char header[8];
        if (!readExactly(header, 8, timeoutMs)) return {};
        const int length = uint8_t(header[2]) << 8 | uint8_t(header[3]);
        QByteArray body(length - 8, '\0');
        if (length > 8 && !readExactly(body.data(), length - 8, timeoutMs)) return {};
        message += body;
        if (header[1] & 1) return message;
    }
}

bool RawClient::closedByServer(int timeoutMs) {
    char buffer[4096];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
}

QByteArray RawClient::batch(const QString& sql) {
    QByteArray b;
    le32(b, 22);  // ALL_HEADERS: one transaction descriptor header
    le32(b, 18);
    le16(b, 2);
    b.append(8, '\0');
    le32(b, 1);
    return b + ucs2(sql);
}

QByteArray RawClient::login7(const QString& user, const QString& password) {
    QByteArray pw = ucs2(password);
    for (char& c : pw) {
        const uint8_t v = uint8_t(c);
        c = char(uint8_t((v << 4) | (v >> 4)) ^ 0xA5);
    }
    const QByteArray host = ucs2(QStringLiteral("test")), name = ucs2(user), app = ucs2(QStringLiteral("raw"));
    QByteArray fixed;
    le32(fixed, 0);  // length, patched below
    le32(fixed, 0x74000004);
    le32(fixed, 4096);
    fixed.append(12, '\0');
    fixed.append(char(0xE0)).append(char(0x03)).append(char(0)).append(char(0));
    fixed.append(8, '\0');
    QByteArray data;
    auto field = [&](const QByteArray& bytes) {
        le16(fixed, 94 + int(data.size()));
        le16(fixed, int(bytes.size() / 2));
        data += bytes;
    };
    field(host);
    field(name);
    field(pw);
    field(app);
    field({});              // server name
    field({});              // extension
    field({});              // library
    field({});              // language
    field({});              // database
    fixed.append(6, '\0');  // client id
    field({});              // SSPI
    field({});              // attach file
    field({});              // change password
    le32(fixed, 0);
    QByteArray all = fixed + data;
    const uint32_t len = uint32_t(all.size());
    for (int i = 0; i < 4; ++i) all[i] = char((len >> (8 * i)) & 0xFF);
    return all;
}

bool RawClient::login(const QString& user, const QString& password, uint8_t encryption) {
    QByteArray pre;
    pre.append(char(0)).append(char(0)).append(char(11)).append(char(0)).append(char(6));
    pre.append(char(1)).append(char(0)).append(char(17)).append(char(0)).append(char(1));
    pre.append(char(0xFF));
    pre.append(6, '\0');
    pre.append(char(encryption));
    if (!sendPacket(0x12, pre) || readMessage().isEmpty()) return false;
    if (!sendPacket(0x10, login7(user, password))) return false;
    const QByteArray answer = readMessage();
    return answer.contains(ucs2(QStringLiteral("Microsoft SQL Server")));
}

bool endsWithDone(const QByteArray& message, uint16_t statusBit) {
    if (message.size() < 13) return false;
    const QByteArray done = message.right(13);
    const uint16_t status = uint16_t(uint8_t(done[1]) | uint8_t(done[2]) << 8);
    return uint8_t(done[0]) == 0xFD && (status & statusBit) != 0;
}

}  // namespace sunucu_test
