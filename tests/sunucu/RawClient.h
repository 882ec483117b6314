// A bare TDS client on a socket, for what real clients never send: random bytes, truncated
// packets, huge lengths, and ATTENTION at a chosen moment.
#pragma once

#include <QByteArray>
#include <QString>

namespace sunucu_test {

class RawClient {
public:
    explicit RawClient(int port);
    ~RawClient();
    bool connected() const { return fd_ >= 0; }
    bool sendBytes(const QByteArray& bytes);
    bool sendPacket(uint8_t type, const QByteArray& payload, bool last = true);
    // Ends the client's side of the stream (the server reads end of file).
    void finishSending();
    // One whole response message; empty when the server closed the connection or was silent.
    QByteArray readMessage(int timeoutMs = 10000);
    // True when the server has closed the connection (reads end) within the time.
    bool closedByServer(int timeoutMs = 10000);
    // PRELOGIN and LOGIN7; true when the answer carries LOGINACK.
    bool login(const QString& user, const QString& password, uint8_t encryption = 2);
    // A SQL batch with ALL_HEADERS.
    static QByteArray batch(const QString& sql);
    static QByteArray login7(const QString& user, const QString& password);

private:
    bool readExactly(char* buffer, int size, int timeoutMs);
    int fd_ = -1;
};

// True when the message ends with a DONE token carrying the given status bit.
bool endsWithDone(const QByteArray& message, uint16_t statusBit);

}  // namespace sunucu_test
