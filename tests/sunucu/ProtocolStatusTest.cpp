// Raw messages for what clients send rarely and the front once got wrong: the IGNORE status
// bit, and transaction-manager requests with names (lengths in bytes), save points and the
// distributed-transaction requests the front refuses without dropping the connection.
#include "RawClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

using sunucu_test::RawClient;
using sunucu_test::ServerProcess;

namespace {

QByteArray ucs2(const QString& s) { return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }

QByteArray header(uint8_t type, uint8_t status, int payloadSize) {
    const int length = 8 + payloadSize;
    QByteArray h;
    h.append(char(type)).append(char(status)).append(char(length >> 8)).append(char(length & 0xFF));
    h.append(4, '\0');
    return h;
}

// A transaction-manager request: ALL_HEADERS, the request type, then its fields.
QByteArray transactionRequest(uint16_t type, const QByteArray& fields) {
    QByteArray b = RawClient::batch(QString());
    b.append(char(type & 0xFF)).append(char(type >> 8));
    return b + fields;
}

// B_VARCHAR-like name with its length in bytes, as the request carries it.
QByteArray name(const QString& n) {
    const QByteArray bytes = ucs2(n);
    return QByteArray(1, char(bytes.size())) + bytes;
}

// The status of the DONE that ends a message, or -1 when it does not end with one.
int doneStatus(const QByteArray& m) {
    if (m.size() < 13 || uint8_t(m.at(m.size() - 13)) != 0xFD) return -1;
    return uint8_t(m.at(m.size() - 12)) | uint8_t(m.at(m.size() - 11)) << 8;
}

class ProtocolStatus : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.log().toStdString();
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.login(QStringLiteral("sa"), sunucu_test::kPassword));
    }
    QByteArray query(const QString& sql) {
        client.sendPacket(0x01, RawClient::batch(sql));
        return client.readMessage();
    }
    ServerProcess server;
    RawClient client{server.port()};
};

TEST_F(ProtocolStatus, IgnoredMessageGetsOneDoneWithError) {
    // The first packet of a batch, then an empty last packet with EOM and IGNORE.
    const QByteArray start = RawClient::batch(QStringLiteral("create table yok_sayilan (n int)"));
    ASSERT_TRUE(client.sendBytes(header(0x01, 0x00, int(start.size())) + start));
    ASSERT_TRUE(client.sendBytes(header(0x01, 0x03, 0)));
    const QByteArray answer = client.readMessage(5000);
    ASSERT_EQ(answer.size(), 13) << answer.toHex().toStdString();
    EXPECT_EQ(doneStatus(answer) & 0x02, 0x02);
    // Nothing of the ignored batch ran, and the connection serves the next one.
    const QByteArray next = query(QStringLiteral("select object_id('yok_sayilan')"));
    EXPECT_EQ(doneStatus(next) & 0x02, 0) << next.toHex().toStdString();
    EXPECT_EQ(next.size(), query(QStringLiteral("select cast(null as int)")).size());
}

TEST_F(ProtocolStatus, NamedTransactionsAndSavePointsOverTheTransactionManager) {
    ASSERT_EQ(doneStatus(query(QStringLiteral("create table tm (n int)"))) & 0x02, 0);
    struct Step {
        const char* what;
        const char* before;  // a batch run first
        QByteArray request;
        bool error;
    };
    const QByteArray isolation(1, '\0');
    const QByteArray noFlags(1, '\0');
    const QString transaction = QStringLiteral("Uzun_işlem_adı");
    // clang-format off
    const Step steps[] = {
        {"adlı BEGIN",            nullptr,                transactionRequest(5, isolation + name(transaction)),               false},
        {"SAVE",                  "insert tm values (1)", transactionRequest(9, name(QStringLiteral("kayıt"))),               false},
        {"PROMOTE reddedilir",    "insert tm values (2)", transactionRequest(6, {}),                                          true},
        {"olmayan kayıt noktası", nullptr,                transactionRequest(8, name(QStringLiteral("yok")) + noFlags),       true},
        {"kayda geri dönüş",      nullptr,                transactionRequest(8, name(QStringLiteral("kayıt")) + noFlags),     false},
        {"adlı COMMIT",           nullptr,                transactionRequest(7, name(transaction) + noFlags),                 false},
    };
    // clang-format on
    for (const Step& step : steps) {
        if (step.before) {
            ASSERT_EQ(doneStatus(query(QString::fromLatin1(step.before))) & 0x02, 0) << step.what;
        }
        ASSERT_TRUE(client.sendPacket(0x0E, step.request)) << step.what;
        const QByteArray answer = client.readMessage(5000);
        ASSERT_GE(doneStatus(answer), 0) << step.what << ": " << server.log().toStdString();
        EXPECT_EQ((doneStatus(answer) & 0x02) != 0, step.error) << step.what << ": " << answer.toHex().toStdString();
    }
    // The row from before the save point stays, the one after it is gone, no transaction is open.
    const QByteArray count = query(QStringLiteral("select count(*) * 1000 + @@trancount from tm"));
    EXPECT_TRUE(count.contains(QByteArray::fromHex("d104e8030000")) || count.contains(QByteArray::fromHex("d1e8030000")))
        << count.toHex().toStdString();
}

}  // namespace
