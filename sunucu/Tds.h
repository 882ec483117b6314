// The TDS wire format, as SQL Server speaks it to its clients: a bounds-checked reader for
// what clients send (LOGIN7, PRELOGIN, batches, RPC parameters) and a writer for the
// server's token stream. Nothing here touches a socket or the engine; the connection
// (ClientConnection) puts the two together.
#pragma once

#include "embedded/Engine.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <stdexcept>

namespace sunucu::tds {

// Packet types (header byte 0).
enum PacketType : uint8_t {
    kSqlBatch = 0x01,
    kRpc = 0x03,
    kTabularResult = 0x04,
    kAttention = 0x06,
    kBulkLoad = 0x07,
    kTransactionManager = 0x0E,
    kLogin7 = 0x10,
    kSspi = 0x11,
    kPrelogin = 0x12,
};

constexpr int kHeaderSize = 8;
constexpr uint8_t kStatusEndOfMessage = 0x01;
constexpr uint8_t kStatusIgnore = 0x02;
constexpr uint8_t kStatusResetConnection = 0x08;
constexpr uint8_t kStatusResetConnectionSkipTran = 0x10;

// TDS 7.4, the version of SQL Server 2012 and later, as LOGIN7 carries it (little-endian).
constexpr uint32_t kTds74 = 0x74000004;
// 7.3 (its first revision, A) brought date, time and datetime2 onto the wire.
constexpr uint32_t kTds73 = 0x730A0003;
constexpr uint32_t kTds72 = 0x72090002;

// DONE status bits.
enum DoneStatus : uint16_t {
    kDoneFinal = 0x00,
    kDoneMore = 0x01,
    kDoneError = 0x02,
    kDoneInTransaction = 0x04,
    kDoneCount = 0x10,
    kDoneAttention = 0x20,
};

// Anything a client sent that does not follow the protocol. The connection that sent it
// is closed; the message says why, in Turkish, for the server's log.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads little-endian fields from a message; every read past the end throws ProtocolError.
class Reader {
public:
    explicit Reader(const QByteArray& data, int start = 0) : data_(data), pos_(start) {}
    uint8_t u8();
    uint16_t u16();
    uint16_t u16be();
    uint32_t u32();
    uint64_t u64();
    QByteArray bytes(qint64 n);
    QString ucs2(qint64 characters);
    QString bVarchar() { return ucs2(u8()); }
    QString usVarchar() { return ucs2(u16()); }
    void skip(qint64 n) { bytes(n); }
    int position() const { return pos_; }
    void seek(int position);
    int remaining() const { return int(data_.size()) - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }

private:
    const QByteArray& data_;
    int pos_ = 0;
};

// PRELOGIN: what the client asks for. encryption: 0 off, 1 on, 2 not supported, 3 required.
struct Prelogin {
    int encryption = 2;
    bool mars = false;
};
Prelogin readPrelogin(const QByteArray& payload);
// The server's answer: version, no encryption offered, no MARS.
QByteArray preloginResponse();

struct Login7 {
    uint32_t tdsVersion = 0;
    uint32_t packetSize = 4096;
    bool integratedSecurity = false;
    QString hostName;
    QString userName;
    QString password;  // decoded; never logged
    QString appName;
    QString database;
};
Login7 readLogin7(const QByteArray& payload);

// Skips the ALL_HEADERS block that TDS 7.2+ puts before a batch or an RPC.
void skipAllHeaders(Reader& in);

// One RPC parameter: its name ("" when positional), whether it is an output parameter,
// the type its TYPE_INFO declares (size -1 for (max)), and its value in the engine's API form
// for that type (null = invalid QVariant). refusal names a type the engine cannot hold.
struct RpcParameter {
    QString name;
    bool output = false;
    embedded::ColumnInfo type;
    QVariant value;
    QString refusal;
};

// One procedure call of an RPC request: its name (lower case, brackets and schema dropped)
// or the name of the well-known procedure it called by id, the name as the client wrote
// it ("" for an id), and its parameters.
struct RpcCall {
    QString procedure;
    QString written;
    QList<RpcParameter> parameters;
};
// Reads the calls of one RPC request message (several may follow each other).
QList<RpcCall> readRpc(const QByteArray& payload);

// A BULK LOAD message (what follows an INSERT BULK batch): the client's column metadata and
// its rows, each value in the engine's API form for the column's type. refusal names what the
// engine cannot take (text, ntext and image columns, datetimeoffset values); rows are then empty.
struct BulkColumn {
    QString name;
    embedded::ColumnInfo type;
};
struct BulkRows {
    QList<BulkColumn> columns;
    QList<QVector<QVariant>> rows;
    QString refusal;
};
BulkRows readBulkLoad(const QByteArray& payload);

// The server's token stream for one response, built up in memory.
class Writer {
public:
    void u8(uint8_t v) { out_.append(char(v)); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void ucs2(const QString& s);
    void bVarchar(const QString& s);
    void usVarchar(const QString& s);

    void envChangeDatabase(const QString& newName, const QString& oldName);
    void envChangePacketSize(int newSize, int oldSize);
    void envChangeCollation();
    void envChangeLanguage(const QString& language);
    // The acknowledgement of a connection reset, first in the answer to the message that asked.
    void envChangeResetAck();
    // INFO for severity <= 10, ERROR above, as SQL Server does.
    void message(const embedded::ServerMessage& m, int line);
    void loginAck(uint32_t tdsVersion);
    void done(uint8_t token, uint16_t status, uint16_t command, uint64_t rowCount);
    // date, time and datetime2 go as DATEN, TIMEN and DATETIME2N to a TDS 7.3 client, as text
    // to an older one.
    void resultSet(const embedded::ResultSet& rs, bool dateTypes);
    void returnStatus(int32_t value);
    // An OUTPUT parameter's value with its type, as the procedure left it.
    void returnValue(uint16_t ordinal, const QString& name, const embedded::ColumnInfo& type, const QVariant& value,
                     bool dateTypes);
    // ENVCHANGE 8 (begin), 9 (commit) or 10 (rollback) with the transaction's descriptor.
    void envChangeTransaction(uint8_t type, uint64_t descriptor);
    void raw(const QByteArray& bytes) { out_.append(bytes); }
    // Clears DONE_MORE on the last DONE written: it ends the response.
    void markLastDoneFinal();
    bool hasDone() const { return lastDoneAt_ >= 0; }
    // True when the last token written is a DONE.
    bool endsWithDone() const { return lastDoneAt_ >= 0 && lastDoneAt_ + 13 == out_.size(); }

    const QByteArray& data() const { return out_; }
    bool isEmpty() const { return out_.isEmpty(); }
    void clear() { out_.clear(); }

private:
    QByteArray out_;
    int lastDoneAt_ = -1;
};

// Token bytes.
constexpr uint8_t kTokenDone = 0xFD;
constexpr uint8_t kTokenDoneProc = 0xFE;
constexpr uint8_t kTokenDoneInProc = 0xFF;

// CurCmd values of DONE tokens.
constexpr uint16_t kCmdSelect = 0xC1;
constexpr uint16_t kCmdInsert = 0xC3;
constexpr uint16_t kCmdDelete = 0xC4;
constexpr uint16_t kCmdUpdate = 0xC5;
constexpr uint16_t kCmdExecute = 0xE0;

// The server's name in messages.
QString serverName();

}  // namespace sunucu::tds
