// One client on one socket, served on its own thread from PRELOGIN to the end: packet
// framing, login, batches, RPC calls and ATTENTION, with one engine Session. Anything that
// breaks the protocol closes this connection only; the server goes on serving the others.
#pragma once

#include "sunucu/BulkLoad.h"
#include "sunucu/Logins.h"
#include "sunucu/Tds.h"
#include "sunucu/Throttle.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace sunucu {

struct ServerSettings {
    QString serverFolder;  // the engine's server folder (master.db)
    const Logins* logins = nullptr;
    LoginThrottle* throttle = nullptr;  // failed logins slow down and then hold back their source
    int maxMessageBytes = 64 * 1024 * 1024;
    int partialMessageTimeoutMs = 10000;  // a client silent this long inside a message is dropped
    int stopGraceMs = 10000;  // on SIGTERM, how long running batches may go on before they are stopped
    std::function<void(const QString&)> log;
};

// A client's names reach the log as text it chose: a line break in one must not start a
// line of its own, so control characters are written as \xNN / \uNNNN.
QString escapedForLog(const QString& text);

class ClientConnection {
public:
    // Takes over fd (closed at the end of run(), else by the destructor).
    ClientConnection(int fd, QString peer, const ServerSettings& settings);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // Serves the client until it leaves, breaks the protocol or the server stops; closes the
    // socket before it returns.
    void run();
    // From any thread: take no new request; a batch that runs finishes and gets its answer
    // first, then the connection closes.
    void requestStop();
    // From any thread, after requestStop(): the running batch is stopped and rolled back as an
    // attention would stop it, and its client told so with an error.
    void abandonRunningBatch();
    // From any thread, last of all: a client that does not take its answer (a send that
    // blocks) is cut off, so that the server can end.
    void cutOff();

private:
    struct Message {
        uint8_t type = 0;
        QByteArray payload;
        bool ignored = false;  // sent with the IGNORE status bit
        bool reset = false;    // RESETCONNECTION: the session goes back to the login's state first
        bool keepTransaction = false;  // RESETCONNECTIONSKIPTRAN: ... but its transaction stays
    };
    struct Prepared {
        QString statement;
        QString declarations;
    };

    void serve();
    bool readMessage(Message& message);
    bool readExactly(char* buffer, int size, bool mayEndHere);
    void send(const tds::Writer& out);
    bool attentionArrived();
    // The session's interrupt check: the client's ATTENTION or its leaving, seen by looking at
    // the socket now and then while a batch runs, or the server's stop that ran out of time.
    bool interruptWanted();
    // Sends a response whose batch may have been stopped: an interrupted one as it stands,
    // then the attention's acknowledgement in a message of its own (clients read it from the
    // next message: tedious discards the one it was reading).
    void finishResponse(tds::Writer& out);
    void startRequest();

    bool handshake();
    void serveBatch(const QByteArray& payload);
    void serveRpc(const QByteArray& payload);
    void serveTransactionRequest(const QByteArray& payload);
    // INSERT BULK: the target is checked against the engine and kept for the rows that follow.
    void serveInsertBulk(const InsertBulk& request);
    void serveBulkLoad(const QByteArray& payload);
    void sendAttentionAck();
    void resetSession(bool keepTransaction);

    // Runs one batch and writes its results with a DONE per statement; for a procedure call
    // (an RPC) DONEINPROC for the statements of what it called, and no final DONE. Returns
    // false when the batch failed.
    bool execute(const QString& text, const QList<QVariant>& values, tds::Writer& out, bool procedure,
                 const QList<embedded::Session::Variable>& variables = {});
    void callProcedure(const tds::RpcCall& call, tds::Writer& out, bool last);
    // The rows sp_pkeys gives for a table of the current database (none when it has no key).
    embedded::ResultSet primaryKeyRows(const QString& table);
    uint16_t transactionFlag() const;
    void log(const QString& text) const;

    int fd_;
    QString peer_;
    const ServerSettings& settings_;
    std::unique_ptr<embedded::Session> session_;
    QString login_;
    QString loginDatabase_;  // as the login asked for it, empty = master
    QString clientHost_, clientProgram_;  // as the login named them: HOST_NAME(), APP_NAME()
    bool resetAcknowledged_ = true;  // false until the next answer carries the acknowledgement
    uint32_t tdsVersion_ = tds::kTds74;
    int packetSize_ = 4096;
    uint8_t packetId_ = 1;
    bool havePending_ = false;
    Message pending_;
    QHash<int, Prepared> prepared_;
    int nextHandle_ = 1;
    uint64_t transactionDescriptor_ = 0;
    std::optional<BulkTarget> pendingBulk_;  // the last INSERT BULK, until its rows come

    // While a batch runs (reset at each request).
    enum class Stop { None, Attention, ClientGone, ServerStopping };
    bool inBatch_ = false;        // the interrupt check answers only while a batch runs
    Stop stopped_ = Stop::None;   // what stopped the running request
    bool attention_ = false;      // an ATTENTION came while it ran
    bool socketWatched_ = true;   // false once another request came in behind it
    bool lookingForAttention_ = false;  // reading the socket inside a batch, not between requests
    std::chrono::steady_clock::time_point nextLook_{};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> abandon_{false};
    int wakeFd_ = -1;  // readable once stop was requested: ends a wait for the next request
    std::mutex socketMutex_;  // cutOff() against the close at the end of run()
};

}  // namespace sunucu
