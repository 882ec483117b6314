// The order of tokens in each response copies what SQL Server sends, because clients
// (FreeTDS above all) decide on the outcome of a call from it: result sets each closed by
// a DONE with its row count, messages before the DONE they belong to, and DONE_MORE on
// every DONE but the last one of the response.
#include "sunucu/ClientConnection.h"

#include "sunucu/Parameters.h"

#include <QScopeGuard>
#include <cerrno>
#include <chrono>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace sunucu {

namespace {

using namespace tds;

// The client closed its end in the middle of a request: nothing to answer, nothing to log.
struct ClientGone {};

embedded::ServerMessage serverMessage(int number, int severity, int state, const QString& text) {
    embedded::ServerMessage m;
    m.number = number;
    m.severity = severity;
    m.state = state;
    m.text = text;
    return m;
}

constexpr int kMaxPrepared = 65536;
constexpr int kMaxLoginMessageBytes = 128 * 1024;
constexpr uint16_t kServerProcessId = 51;

}  // namespace

ClientConnection::ClientConnection(int fd, QString peer, const ServerSettings& settings)
    : fd_(fd), peer_(std::move(peer)), settings_(settings), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ClientConnection::~ClientConnection() {
    if (fd_ >= 0) ::close(fd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void ClientConnection::requestStop() {
    stopRequested_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void ClientConnection::abandonRunningBatch() { abandon_ = true; }

void ClientConnection::cutOff() {
    std::lock_guard lock(socketMutex_);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

QString escapedForLog(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
        if (!control)
            out += c;
        else if (u < 0x100)
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

void ClientConnection::log(const QString& text) const {
    if (settings_.log) settings_.log(peer_ + QStringLiteral(": ") + escapedForLog(text));
}

void ClientConnection::run() {
    serve();
    // The session's transaction and locks go now, not when the server gets round to the
    // thread; the socket closes here too, on this thread, so the server never touches it.
    session_.reset();
    std::lock_guard lock(socketMutex_);
    ::close(fd_);
    fd_ = -1;
}

void ClientConnection::serve() {
    try {
        if (!handshake()) return;
        Message m;
        while (readMessage(m)) {
            if (m.reset && m.type != kAttention) resetSession(m.keepTransaction);
            if (m.ignored) {
                Writer out;
                out.done(kTokenDone, kDoneError | transactionFlag(), 0, 0);
                send(out);
                continue;
            }
            switch (m.type) {
            case kSqlBatch: serveBatch(m.payload); break;
            case kRpc: serveRpc(m.payload); break;
            case kAttention: sendAttentionAck(); break;
            case kTransactionManager: serveTransactionRequest(m.payload); break;
            case kBulkLoad: serveBulkLoad(m.payload); break;
            default:
                throw ProtocolError(
                    QStringLiteral("desteklenmeyen paket türü 0x%1").arg(m.type, 2, 16, QChar(u'0')).toStdString());
            }
        }
        log(stopRequested_ ? QStringLiteral("sunucu duruyor; bağlantı kapatıldı") : QStringLiteral("bağlantı kapandı"));
    } catch (const ProtocolError& e) {
        log(QStringLiteral("protokol hatası: %1; bağlantı kapatıldı").arg(QString::fromUtf8(e.what())));
    } catch (const ClientGone&) {
        log(QStringLiteral("istemci ayrıldı"));
    } catch (const std::exception& e) {
        log(QStringLiteral("beklenmeyen hata: %1; bağlantı kapatıldı").arg(QString::fromUtf8(e.what())));
    }
}

// ---- Packets -------------------------------------------------------------------------------

bool ClientConnection::readExactly(char* buffer, int size, bool mayEndHere) {
    int got = 0;
    while (got < size) {
        // A stopping server takes no new request (nor login); a message already begun is read whole.
        const bool atStart = mayEndHere && got == 0 && !lookingForAttention_;
        if (atStart && stopRequested_) return false;
        pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // Between requests a logged-in client may stay silent as long as it likes; before
        // login, silence would only hold a thread, so it ends the connection.
        const bool idle = atStart && session_;
        const int timeout = idle ? -1 : settings_.partialMessageTimeoutMs;
        // Before login a stop ends the connection even inside a message: nothing of it can run.
        const bool stoppable = (atStart || !session_) && !lookingForAttention_;
        const int ready = ::poll(p, stoppable ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) throw ProtocolError("ileti yarıda kaldı (zaman aşımı)");
        if (ready < 0) throw ProtocolError("soket beklenirken hata");
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (!atStart && stopRequested_) throw ProtocolError("sunucu duruyor; giriş yarıda kaldı");
            continue;
        }
        const ssize_t n = ::recv(fd_, buffer + got, size_t(size - got), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (mayEndHere && got == 0) return false;
            if (n == 0) throw ProtocolError("bağlantı ileti ortasında kapandı");
            throw ProtocolError("soketten okunamadı");
        }
        got += int(n);
    }
    return true;
}

bool ClientConnection::readMessage(Message& message) {
    if (havePending_) {
        havePending_ = false;
        message = std::move(pending_);
        return true;
    }
    message = Message();
    bool first = true;
    for (;;) {
        char header[kHeaderSize];
        if (!readExactly(header, kHeaderSize, first)) return false;
        const uint8_t type = uint8_t(header[0]);
        const uint8_t status = uint8_t(header[1]);
        const int length = uint8_t(header[2]) << 8 | uint8_t(header[3]);
        if (length < kHeaderSize) throw ProtocolError("paket uzunluğu başlıktan kısa");
        if (first)
            message.type = type;
        else if (type != message.type && type != kAttention)
            throw ProtocolError("iletinin paketleri farklı türde");
        // Before login only PRELOGIN and LOGIN7 (at most 128 KiB) can come.
        const int limit = session_ ? settings_.maxMessageBytes : kMaxLoginMessageBytes;
        if (message.payload.size() + (length - kHeaderSize) > limit)
            throw ProtocolError(QStringLiteral("ileti boyutu sınırı (%1 bayt) aşıldı").arg(limit).toStdString());
        if (type == kAttention && !first) {
            // The client gave up on the message it was sending.
            QByteArray rest(length - kHeaderSize, '\0');
            readExactly(rest.data(), int(rest.size()), false);
            message = Message{kAttention, {}};
            return true;
        }
        if (status & kStatusResetConnection) message.reset = true;
        if (status & kStatusResetConnectionSkipTran) message.reset = message.keepTransaction = true;
        const int start = int(message.payload.size());
        message.payload.resize(start + length - kHeaderSize);
        readExactly(message.payload.data() + start, length - kHeaderSize, false);
        first = false;
        if (status & kStatusEndOfMessage) {
            // The client gave up on the message: nothing of it runs, and the answer says so.
            if (status & kStatusIgnore) message = Message{message.type, {}, true, message.reset, message.keepTransaction};
            return true;
        }
    }
}

void ClientConnection::resetSession(bool keepTransaction) {
    // What pools expect of the server's own reset: the login's database, no transaction, SET
    // options and variables as at login. A transaction the client keeps keeps its session.
    if (keepTransaction && session_->inTransaction()) {
        session_->execute(QStringLiteral("USE [%1]").arg(
            (loginDatabase_.isEmpty() ? QStringLiteral("master") : loginDatabase_).replace(u']', QStringLiteral("]]"))));
    } else {
        session_.reset();
        session_ = std::make_unique<embedded::Session>(settings_.serverFolder, loginDatabase_);
        session_->setClient(login_, clientHost_, clientProgram_);
        session_->setInterruptCheck([this] { return interruptWanted(); });
    }
    resetAcknowledged_ = false;
}

void ClientConnection::send(const Writer& out) {
    QByteArray data = out.data();
    if (!resetAcknowledged_) {
        Writer ack;
        ack.envChangeResetAck();
        data.prepend(ack.data());
        resetAcknowledged_ = true;
    }
    const int room = packetSize_ - kHeaderSize;
    int offset = 0;
    uint8_t packetId = 1;
    do {
        const int chunk = std::min(room, int(data.size()) - offset);
        const bool last = offset + chunk >= data.size();
        QByteArray packet;
        packet.reserve(kHeaderSize + chunk);
        packet.append(char(kTabularResult));
        packet.append(char(last ? kStatusEndOfMessage : 0));
        packet.append(char((kHeaderSize + chunk) >> 8)).append(char((kHeaderSize + chunk) & 0xFF));
        packet.append(char(kServerProcessId >> 8)).append(char(kServerProcessId & 0xFF));
        packet.append(char(packetId++));
        packet.append(char(0));
        packet.append(data.constData() + offset, chunk);
        int sent = 0;
        while (sent < packet.size()) {
            const ssize_t n = ::send(fd_, packet.constData() + sent, size_t(packet.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw ClientGone();
            sent += int(n);
        }
        offset += chunk;
    } while (offset < data.size());
}

bool ClientConnection::interruptWanted() {
    if (!inBatch_) return false;
    if (abandon_) {
        if (stopped_ == Stop::None) stopped_ = Stop::ServerStopping;
        return true;
    }
    if (stopped_ != Stop::None) return true;
    if (!socketWatched_) return false;
    // The engine asks often; the socket is looked at every few milliseconds.
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLook_) return false;
    nextLook_ = now + std::chrono::milliseconds(5);
    try {
        if (attentionArrived()) {
            attention_ = true;
            stopped_ = Stop::Attention;
        } else if (havePending_) {
            socketWatched_ = false;  // a request behind this one; it waits its turn
        }
    } catch (...) {
        stopped_ = Stop::ClientGone;
    }
    return stopped_ != Stop::None;
}

bool ClientConnection::attentionArrived() {
    if (havePending_) {
        if (pending_.type != kAttention) return false;
        havePending_ = false;
        return true;
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    Message m;
    lookingForAttention_ = true;
    const auto done = qScopeGuard([this] { lookingForAttention_ = false; });
    if (!readMessage(m)) throw ClientGone();
    if (m.type == kAttention) return true;
    pending_ = std::move(m);
    havePending_ = true;
    return false;
}

void ClientConnection::sendAttentionAck() {
    Writer out;
    out.done(kTokenDone, kDoneAttention, 0, 0);
    send(out);
}

// ---- Login -----------------------------------------------------------------------------------

bool ClientConnection::handshake() {
    Message m;
    if (!readMessage(m)) return false;
    if (m.type == kPrelogin) {
        const Prelogin prelogin = readPrelogin(m.payload);
        Writer answer;
        answer.raw(preloginResponse());
        send(answer);
        if (prelogin.encryption == 1 || prelogin.encryption == 3) {
            log(QStringLiteral("istemci şifreli bağlantı istedi; bu sunucu şifreleme sunmaz, bağlantı reddedildi"));
            return false;
        }
        if (!readMessage(m)) return false;
    }
    if (m.type != kLogin7) throw ProtocolError("LOGIN7 bekleniyordu");
    Login7 login = readLogin7(m.payload);
    Writer out;
    auto refuse = [&](const QList<embedded::ServerMessage>& messages, const QString& reason) {
        for (const auto& msg : messages) out.message(msg, 1);
        out.done(kTokenDone, kDoneError, 0, 0);
        send(out);
        log(QStringLiteral("giriş reddedildi: '%1' (%2)").arg(login.userName, reason));
        return false;
    };
    const auto loginFailed =
        serverMessage(18456, 14, 1, QStringLiteral("Login failed for user '%1'.").arg(login.userName));
    if (login.tdsVersion < kTds72)
        return refuse({serverMessage(4002, 16, 1, QStringLiteral("Bu sunucu TDS 7.2 ve üstüyle konuşur."))},
                      QStringLiteral("eski TDS sürümü"));
    if (login.integratedSecurity)
        return refuse({serverMessage(18452, 14, 1,
                                     QStringLiteral("Login failed. The login is from an untrusted domain and cannot be "
                                                    "used with Integrated authentication."))},
                      QStringLiteral("tümleşik kimlik doğrulama desteklenmez"));
    const QString address = peer_.section(u':', 0, 0);
    if (settings_.throttle && settings_.throttle->heldBack(address, login.userName)) {
        login.password.fill(u'\0');
        return refuse({loginFailed}, QStringLiteral("çok sayıda başarısız giriş; geçici olarak engellendi"));
    }
    bool accepted = settings_.logins->verify(login.userName, login.password);
    if (!accepted) {
        // As typed, when a narrow ODBC client garbled the name or the password on the way.
        const QString name = Logins::typedAsUtf8(login.userName);
        QString password = Logins::typedAsUtf8(login.password);
        if (!name.isNull() || !password.isNull()) {
            accepted = settings_.logins->verify(name.isNull() ? login.userName : name,
                                                password.isNull() ? login.password : password);
            if (accepted && !name.isNull()) login.userName = name;
        }
        password.fill(u'\0');
    }
    login.password.fill(u'\0');
    if (!accepted) {
        if (settings_.throttle) {
            bool startedHold = false;
            const int delayMs = settings_.throttle->failed(address, login.userName, &startedHold);
            if (startedHold)
                log(QStringLiteral("'%1' girişi ya da bu adres %2 başarısız denemeden sonra %3 dakika engellendi")
                        .arg(login.userName)
                        .arg(LoginThrottle::kFailuresBeforeHold)
                        .arg(LoginThrottle::kHoldMs / 60000));
            if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        }
        return refuse({loginFailed}, QStringLiteral("giriş adı ya da şifre yanlış"));
    }
    if (settings_.throttle) settings_.throttle->succeeded(address, login.userName);
    try {
        session_ = std::make_unique<embedded::Session>(settings_.serverFolder, login.database);
        session_->setInterruptCheck([this] { return interruptWanted(); });
    } catch (const embedded::EngineError& e) {
        QList<embedded::ServerMessage> messages = e.messages();
        messages.append(loginFailed);
        return refuse(messages, QStringLiteral("veritabanı açılamadı"));
    }
    login_ = login.userName;
    loginDatabase_ = login.database;
    clientHost_ = login.hostName;
    clientProgram_ = login.appName;
    session_->setClient(login_, clientHost_, clientProgram_);

    const QString database = session_->currentDatabase();
    out.envChangeDatabase(database, QStringLiteral("master"));
    out.message(serverMessage(5701, 0, 2, QStringLiteral("Changed database context to '%1'.").arg(database)), 1);
    out.envChangeCollation();
    out.envChangeLanguage(QStringLiteral("us_english"));
    out.message(serverMessage(5703, 0, 1, QStringLiteral("Changed language setting to us_english.")), 1);
    tdsVersion_ = std::min(login.tdsVersion, kTds74);
    out.loginAck(tdsVersion_);
    const int requested = login.packetSize == 0 ? 4096 : int(std::min<uint32_t>(login.packetSize, 32767));
    const int agreed = std::max(512, requested);
    out.envChangePacketSize(agreed, 4096);
    out.done(kTokenDone, kDoneFinal, 0, 0);
    send(out);
    packetSize_ = agreed;
    log(QStringLiteral("giriş: '%1', veritabanı '%2'").arg(login_, database));
    return true;
}

// ---- Requests ---------------------------------------------------------------------------------

uint16_t ClientConnection::transactionFlag() const {
    return session_->inTransaction() ? uint16_t(kDoneInTransaction) : uint16_t(0);
}

namespace {

uint16_t commandOf(embedded::StatementEnd::Command command) {
    switch (command) {
    case embedded::StatementEnd::Select: return kCmdSelect;
    case embedded::StatementEnd::Insert: return kCmdInsert;
    case embedded::StatementEnd::Update: return kCmdUpdate;
    case embedded::StatementEnd::Delete: return kCmdDelete;
    case embedded::StatementEnd::Other: break;
    }
    return 0;
}

}  // namespace

bool ClientConnection::execute(const QString& text, const QList<QVariant>& values, Writer& out, bool procedure,
                               const QList<embedded::Session::Variable>& variables) {
    const QString before = session_->currentDatabase();
    const bool wasInTransaction = session_->inTransaction();
    QList<embedded::ResultSet> sets;
    bool failed = false;
    inBatch_ = true;
    const auto batchEnded = qScopeGuard([this] { inBatch_ = false; });
    try {
        sets = session_->execute(text, variables, values);
    } catch (const embedded::BatchInterrupted& e) {
        // What ran before the stop goes out as it would have; the stop itself is told by
        // finishResponse.
        sets = e.results();
    } catch (const embedded::EngineError& e) {
        sets = e.results();
        failed = true;
    }
    // Result sets, messages (PRINT, RAISERROR, errors) and a DONE per statement go out in
    // the order the batch made them; the engine does not say which line failed, SQL Server's
    // own count starts at 1.
    const QList<embedded::ServerMessage>& messages = session_->messages();
    const QList<embedded::StatementEnd>& ends = session_->statementEnds();
    qsizetype sentSets = 0, sentMessages = 0;
    const auto sendUpTo = [&](qsizetype setCount, qsizetype messageCount) {
        setCount = std::min(setCount, sets.size());
        messageCount = std::min(messageCount, messages.size());
        for (;;) {
            if (sentMessages < messageCount &&
                (messages.at(sentMessages).afterResults <= sentSets || sentSets >= setCount)) {
                out.message(messages.at(sentMessages++), 1);
                continue;
            }
            if (sentSets >= setCount) break;
            const embedded::ResultSet& rs = sets.at(sentSets++);
            out.resultSet(rs, tdsVersion_ >= kTds73);
            // A set no statement end of its own closes (the engine's ends skip none today).
            if (sentSets < setCount)
                out.done(kTokenDoneInProc, kDoneMore | kDoneCount | transactionFlag(), kCmdSelect,
                         uint64_t(rs.rows.size()));
        }
    };
    bool errorReported = false;
    for (const embedded::StatementEnd& end : ends) {
        // An RPC reports the statements of what it called; the batch that made the call is ours.
        if (procedure && !end.nested && !end.error) continue;
        sendUpTo(end.afterResults, end.afterMessages);
        uint16_t status = kDoneMore | transactionFlag();
        if (end.rows >= 0) status |= kDoneCount;
        if (end.error) status |= kDoneError;
        errorReported = errorReported || end.error;
        out.done(procedure || end.nested ? kTokenDoneInProc : kTokenDone, status, commandOf(end.command),
                 uint64_t(std::max<qlonglong>(end.rows, 0)));
    }
    sendUpTo(sets.size(), messages.size());
    if (failed && !errorReported) out.done(procedure ? kTokenDoneInProc : kTokenDone, kDoneMore | kDoneError, 0, 0);
    // Clients keep the transaction descriptor from these ENVCHANGEs and send it back.
    const bool inTransaction = session_->inTransaction();
    bool changed = false;
    if (!wasInTransaction && inTransaction) {
        out.envChangeTransaction(8, ++transactionDescriptor_);
        changed = true;
    }
    if (wasInTransaction && !inTransaction) {
        out.envChangeTransaction(9, transactionDescriptor_);
        changed = true;
    }
    const QString after = session_->currentDatabase();
    if (after != before) {
        out.envChangeDatabase(after, before);
        out.message(serverMessage(5701, 0, 1, QStringLiteral("Changed database context to '%1'.").arg(after)), 1);
        changed = true;
    }
    // A batch ends with a DONE without DONE_MORE: the last statement's, or one of its own.
    if (!procedure && (changed || !out.endsWithDone())) out.done(kTokenDone, kDoneMore | transactionFlag(), 0, 0);
    return !failed;
}

void ClientConnection::serveBatch(const QByteArray& payload) {
    Reader in(payload);
    skipAllHeaders(in);
    if (in.remaining() % 2 != 0) throw ProtocolError("SQL metninin uzunluğu tek sayı");
    const QString text = in.ucs2(in.remaining() / 2);
    pendingBulk_.reset();
    if (const std::optional<InsertBulk> bulk = parseInsertBulk(text)) {
        serveInsertBulk(*bulk);
        return;
    }
    Writer out;
    startRequest();
    execute(text, {}, out, false);
    finishResponse(out);
}

void ClientConnection::serveInsertBulk(const InsertBulk& request) {
    Writer out;
    const auto refuse = [&](const embedded::ServerMessage& m) {
        out.message(m, 1);
        out.done(kTokenDone, kDoneError | transactionFlag(), 0, 0);
        send(out);
    };
    if (!request.syntaxNear.isEmpty())
        return refuse(serverMessage(102, 15, 1, QStringLiteral("Incorrect syntax near '%1'.").arg(request.syntaxNear)));
    // The engine names a missing table or column with the server's own 208 and 207.
    QStringList columns;
    for (const QString& c : request.target.columns) columns.append(u'[' + QString(c).replace(u']', QStringLiteral("]]")) + u']');
    try {
        session_->execute(QStringLiteral("SELECT TOP 0 %1 FROM %2").arg(columns.join(QStringLiteral(", ")),
                                                                        quotedTable(request.target)));
    } catch (const embedded::EngineError& e) {
        return refuse(e.messages().value(0));
    }
    pendingBulk_ = request.target;
    out.done(kTokenDone, transactionFlag(), 0, 0);
    send(out);
}

void ClientConnection::serveBulkLoad(const QByteArray& payload) {
    const BulkRows bulk = readBulkLoad(payload);
    Writer out;
    const auto refuse = [&](const embedded::ServerMessage& m) {
        out.message(m, 1);
        out.done(kTokenDone, kDoneError | transactionFlag(), 0, 0);
        send(out);
    };
    if (!pendingBulk_)
        return refuse(serverMessage(4804, 16, 1,
                                    QStringLiteral("While reading current row from host, a premature end-of-message was "
                                                   "encountered--an incoming data stream was interrupted when the server "
                                                   "expected to see more data. The host program may have terminated. "
                                                   "Ensure that you are using a supported client application programming "
                                                   "interface (API).")));
    const BulkTarget target = *pendingBulk_;
    pendingBulk_.reset();
    if (!bulk.refusal.isEmpty())
        return refuse(serverMessage(50000, 16, 1, QStringLiteral("Gömülü motor bunu desteklemiyor: %1").arg(bulk.refusal)));
    // Identity columns take their values from the rows only with KEEP_IDENTITY, or when the
    // session has set IDENTITY_INSERT ON for the table itself (as freebcp -E does).
    QList<bool> kept;
    bool identityGiven = false;
    const std::optional<embedded::TableInfo> table = session_->describeTable(quotedTable(target));
    const bool alreadyOn = session_->identityInsertOn(quotedTable(target));
    for (const BulkColumn& c : bulk.columns) {
        bool identity = false;
        if (table)
            for (const embedded::ColumnInfo& t : table->columns)
                if (t.identity && t.name.compare(c.name, Qt::CaseInsensitive) == 0) identity = true;
        kept.append(!identity || target.keepIdentity || alreadyOn);
        identityGiven = identityGiven || (identity && target.keepIdentity && !alreadyOn);
    }
    // One transaction for the whole load, or a save point inside the client's own.
    const bool own = !session_->inTransaction();
    qlonglong written = 0;
    try {
        if (own)
            session_->beginTransaction();
        else
            session_->saveTransaction(QStringLiteral("kv_toplu"));
        if (identityGiven) session_->execute(QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(quotedTable(target)));
        for (const QVector<QVariant>& row : bulk.rows) {
            const BulkInsert insert = bulkRowInsert(target, bulk.columns, kept, row);
            session_->execute(insert.text, insert.variables, {});
            ++written;
        }
        if (identityGiven) session_->execute(QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(quotedTable(target)));
        if (own) session_->commit();
    } catch (const embedded::EngineError& e) {
        try {
            if (identityGiven) session_->execute(QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(quotedTable(target)));
            if (own && session_->inTransaction())
                session_->rollback();
            else if (!own && session_->inTransaction())
                session_->rollback(QStringLiteral("kv_toplu"));
        } catch (const embedded::EngineError&) {
            // The error that stopped the load is the one the client hears.
        }
        embedded::ServerMessage m = e.messages().value(0);
        // Without CHECK_CONSTRAINTS the server writes a row that breaks a CHECK or a foreign key
        // and leaves the constraint untrusted; the engine cannot leave one untrusted.
        if (m.number == 547 && !target.checkConstraints)
            m = serverMessage(50000, 16, 1,
                              QStringLiteral("Gömülü motor bunu desteklemiyor: CHECK_CONSTRAINTS seçeneği olmadan bir "
                                             "kısıtlamayı çiğneyen toplu yükleme (%1. satır: %2)")
                                  .arg(written + 1)
                                  .arg(m.text));
        return refuse(m);
    }
    out.done(kTokenDone, kDoneCount | transactionFlag(), kCmdInsert, uint64_t(written));
    send(out);
}

void ClientConnection::serveRpc(const QByteArray& payload) {
    const QList<RpcCall> calls = readRpc(payload);
    Writer out;
    startRequest();
    for (int i = 0; i < calls.size() && stopped_ == Stop::None; ++i)
        callProcedure(calls.at(i), out, i + 1 == calls.size());
    finishResponse(out);
}

void ClientConnection::startRequest() {
    stopped_ = Stop::None;
    attention_ = false;
    socketWatched_ = true;
    nextLook_ = {};
}

void ClientConnection::finishResponse(Writer& out) {
    switch (stopped_) {
    case Stop::ClientGone:
        log(QStringLiteral("istemci çalışan toplu iş sürerken ayrıldı; iş durduruldu ve geri alındı"));
        throw ClientGone();
    case Stop::ServerStopping:
        log(QStringLiteral("sunucu duruyor; bitmeyen toplu iş durduruldu ve geri alındı"));
        out.message(serverMessage(6005, 14, 1, QStringLiteral("SHUTDOWN is in progress.")), 1);
        out.done(kTokenDone, kDoneError | transactionFlag(), 0, 0);
        send(out);
        return;
    case Stop::Attention:
    case Stop::None: break;
    }
    // An ATTENTION that came after the batch had ended still gets its acknowledgement.
    if (!attention_ && stopped_ == Stop::None) {
        try {
            attention_ = attentionArrived();
        } catch (const ClientGone&) {
            throw;
        } catch (...) {
            throw ClientGone();
        }
    }
    if (stopped_ == Stop::None) out.markLastDoneFinal();
    else if (!out.endsWithDone())
        out.done(kTokenDone, kDoneMore | transactionFlag(), 0, 0);
    send(out);
    if (attention_) sendAttentionAck();
}

void ClientConnection::callProcedure(const RpcCall& call, Writer& out, bool last) {
    const QList<RpcParameter>& params = call.parameters;
    const QString& proc = call.procedure;
    bool ok = true;
    std::optional<int32_t> status;
    QList<int> outputs;  // parameters whose values go back
    int handle = -1;     // the handle of sp_prepare and sp_prepexec, parameter 0
    auto fail = [&](const embedded::ServerMessage& m) {
        out.message(m, 1);
        ok = false;
    };
    auto run = [&](const QString& target, const QList<QVariant>& leading, int first) {
        for (int i = first; i < params.size(); ++i)
            if (!params.at(i).refusal.isEmpty()) {
                fail(serverMessage(50000, 16, 1,
                                   QStringLiteral("Gömülü motor bunu desteklemiyor: %1").arg(params.at(i).refusal)));
                return;
            }
        const std::optional<CallBatch> batch = callBatch(target, leading, params, first);
        if (!batch) {
            fail(serverMessage(2812, 16, 62, QStringLiteral("Could not find stored procedure '%1'.").arg(target)));
            return;
        }
        ok = execute(batch->text, batch->values, out, true, batch->variables);
        if (stopped_ != Stop::None) return;
        const QVariant returned = session_->variable(statusVariable());
        if (!returned.isNull()) status = int32_t(returned.toLongLong());
        for (int i = first; i < params.size(); ++i)
            if (params.at(i).output) outputs.append(i);
    };
    auto prepare = [&](int declarationsAt, int statementAt) {
        if (prepared_.size() >= kMaxPrepared) {
            fail(serverMessage(50000, 16, 1, QStringLiteral("Bağlantı başına hazırlanmış deyim sınırı aşıldı.")));
            return false;
        }
        handle = nextHandle_++;
        prepared_.insert(handle, {params.value(statementAt).value.toString(),
                                  params.value(declarationsAt).value.toString()});
        return true;
    };
    auto runPrepared = [&](const Prepared& p, int first) {
        if (p.declarations.isEmpty())
            run(QStringLiteral("sp_executesql"), {p.statement}, first);
        else
            run(QStringLiteral("sp_executesql"), {p.statement, p.declarations}, first);
    };
    auto handleParameterMissing = [&](int needed) {
        if (params.size() >= needed) return false;
        fail(serverMessage(
            201, 16, 4,
            QStringLiteral("Procedure or function '%1' expects parameter which was not supplied.").arg(proc)));
        return true;
    };

    if (proc == u"sp_executesql") {
        if (!handleParameterMissing(1)) {
            QList<QVariant> leading{params.at(0).value};
            if (params.size() > 1) leading.append(params.at(1).value);
            run(QStringLiteral("sp_executesql"), leading, 2);
        }
    } else if (proc == u"sp_prepare") {
        if (!handleParameterMissing(3)) prepare(1, 2);
    } else if (proc == u"sp_prepexec") {
        if (!handleParameterMissing(3) && prepare(1, 2)) runPrepared(prepared_.value(handle), 3);
    } else if (proc == u"sp_execute") {
        if (!handleParameterMissing(1)) {
            const int wanted = params.at(0).value.toInt();
            if (!prepared_.contains(wanted))
                fail(serverMessage(8179, 16, 4,
                                   QStringLiteral("Could not find prepared statement with handle %1.").arg(wanted)));
            else
                runPrepared(prepared_.value(wanted), 1);
        }
    } else if (proc == u"sp_unprepare") {
        if (!handleParameterMissing(1)) prepared_.remove(params.at(0).value.toInt());
    } else if (proc == u"sp_pkeys") {
        // An ODBC driver's SQLPrimaryKeys: the key's columns in key order, as the catalog has them.
        if (!handleParameterMissing(1)) {
            QString table = params.at(0).value.toString();
            for (const RpcParameter& p : params)
                if (p.name.compare(u"@table_name", Qt::CaseInsensitive) == 0) table = p.value.toString();
            try {
                out.resultSet(primaryKeyRows(table), tdsVersion_ >= kTds73);
                out.done(kTokenDoneInProc, kDoneMore | kDoneCount | transactionFlag(), kCmdSelect, 0);
            } catch (const embedded::EngineError& e) {
                for (const auto& m : e.messages()) out.message(m, 1);
                ok = false;
            }
        }
    } else if (call.written.isEmpty()) {
        fail(serverMessage(2812, 16, 62, QStringLiteral("Could not find stored procedure '%1'.").arg(proc)));
    } else {
        run(call.written, {}, 0);
    }
    if (stopped_ != Stop::None) return;

    out.returnStatus(status.value_or(ok ? 0 : -6));
    if (handle >= 0) {
        embedded::ColumnInfo type;
        type.type = embedded::SqlType::Int;
        out.returnValue(0, params.at(0).name, type, qlonglong(handle), tdsVersion_ >= kTds73);
    }
    for (int i : std::as_const(outputs))
        out.returnValue(uint16_t(i), params.at(i).name, params.at(i).type, session_->variable(parameterVariable(i)),
                        tdsVersion_ >= kTds73);
    out.done(kTokenDoneProc, uint16_t((last ? 0 : kDoneMore) | (ok ? 0 : kDoneError) | transactionFlag()), kCmdExecute,
             0);
}

embedded::ResultSet ClientConnection::primaryKeyRows(const QString& table) {
    using embedded::SqlType;
    embedded::ResultSet rs;
    const auto column = [](const char* name, SqlType type, int size) {
        embedded::ColumnInfo c;
        c.name = QString::fromLatin1(name);
        c.type = type;
        c.size = size;
        c.length = type == SqlType::NVarChar ? 2 * size : (type == SqlType::SmallInt ? 2 : size);
        c.nullable = type != SqlType::SmallInt;
        return c;
    };
    rs.columns = {column("TABLE_QUALIFIER", SqlType::NVarChar, 128), column("TABLE_OWNER", SqlType::NVarChar, 128),
                  column("TABLE_NAME", SqlType::NVarChar, 128),      column("COLUMN_NAME", SqlType::NVarChar, 128),
                  column("KEY_SEQ", SqlType::SmallInt, 0),           column("PK_NAME", SqlType::NVarChar, 128)};
    const auto info = session_->describeTable(table);
    if (!info) return rs;
    for (qsizetype i = 0; i < info->primaryKey.size(); ++i)
        rs.rows.append({session_->currentDatabase(), QStringLiteral("dbo"), info->name, info->primaryKey.at(i),
                        qlonglong(i + 1), info->primaryKeyName});
    return rs;
}

void ClientConnection::serveTransactionRequest(const QByteArray& payload) {
    Reader in(payload);
    skipAllHeaders(in);
    const uint16_t request = in.u16();
    Writer out;
    // Names travel with their length in bytes of UTF-16 (BYTELEN), not in characters.
    auto name = [&] {
        if (in.atEnd()) return QString();
        const int bytes = in.u8();
        if (bytes % 2 != 0) throw ProtocolError("işlem adının uzunluğu tek sayı");
        return in.ucs2(bytes / 2);
    };
    const bool wasInTransaction = session_->inTransaction();
    auto begin = [&] {
        if (!in.atEnd()) in.u8();  // isolation level: the engine has one
        session_->beginTransaction(name());
    };
    try {
        switch (request) {
        case 5:  // begin
            begin();
            break;
        case 7:    // commit
        case 8: {  // rollback, of everything or back to a save point of that name
            const QString target = name();
            const uint8_t flags = in.atEnd() ? 0 : in.u8();
            if (request == 7)
                session_->commit();
            else
                session_->rollback(target);
            // ODBC with autocommit off asks for the next transaction in the same request.
            if (flags & 0x01) {
                if (wasInTransaction && !session_->inTransaction())
                    out.envChangeTransaction(request == 7 ? 9 : 10, transactionDescriptor_);
                begin();
                out.envChangeTransaction(8, ++transactionDescriptor_);
                out.done(kTokenDone, transactionFlag(), 0, 0);
                send(out);
                return;
            }
            break;
        }
        case 9:  // save point
            session_->saveTransaction(name());
            break;
        default: {
            // 0 and 1 (the coordinator's address, a propagated transaction) and 6 (promotion)
            // belong to distributed transactions, which one process over one file has not.
            static const char* const kinds[] = {"dağıtık işlem koordinatörünün adresi", "dağıtık işleme katılma",
                                                "", "", "", "", "işlemin dağıtık işleme yükseltilmesi"};
            const QString what = request < std::size(kinds) && kinds[request][0] != 0
                                     ? QString::fromUtf8(kinds[request])
                                     : QStringLiteral("işlem yöneticisi isteği %1").arg(request);
            out.message(serverMessage(50000, 16, 1, QStringLiteral("Gömülü motor bunu desteklemiyor: %1").arg(what)),
                        1);
            out.done(kTokenDone, kDoneError | transactionFlag(), 0, 0);
            send(out);
            return;
        }
        }
    } catch (const embedded::EngineError& e) {
        for (const auto& m : e.messages()) out.message(m, 1);
        if (wasInTransaction && !session_->inTransaction()) out.envChangeTransaction(10, transactionDescriptor_);
        out.done(kTokenDone, kDoneError | transactionFlag(), 0, 0);
        send(out);
        return;
    }
    const bool inTransaction = session_->inTransaction();
    if (!wasInTransaction && inTransaction) out.envChangeTransaction(8, ++transactionDescriptor_);
    if (wasInTransaction && !inTransaction) out.envChangeTransaction(request == 7 ? 9 : 10, transactionDescriptor_);
    out.done(kTokenDone, transactionFlag(), 0, 0);
    send(out);
}

}  // namespace sunucu
