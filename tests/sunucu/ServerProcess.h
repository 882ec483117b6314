// A kavandb-sunucu process for one test: a fresh tool folder with the login "sa", the
// server started on a port the system chose, stopped with SIGTERM at the end. Beside it the
// one place that decides what a test does when a FreeTDS client is not installed.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace sunucu_test {

inline const QString kPassword = QStringLiteral("Gizli.Şifre-123");

// Runs kavandb-sunucu with the arguments and stdin text; returns its exit code.
int runTool(const QStringList& arguments, const QByteArray& input, QString* out = nullptr, QString* err = nullptr);

class ServerProcess {
public:
    // `arguments` go after the folder and port (e.g. --durma-suresi 1).
    explicit ServerProcess(const QString& password = kPassword, const QStringList& arguments = {});
    ~ServerProcess();
    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
    QString folder() const { return dir_.path(); }
    bool running() const { return process_.state() == QProcess::Running; }
    // SIGTERM and wait; the exit code (-1 when it did not end in time or crashed).
    int stop();
    // What the server wrote to its standard error so far.
    QString log();

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

// The FreeTDS clients the tests reach the server through.
enum class Client { OdbcDriver, Tsql, Isql };

// Empty when the client is installed; otherwise what is missing, in Turkish.
QString missingClient(Client client);

// A missing client skips the calling test on a developer's machine and fails it under CI
// (CI=true), where scripts/setup must have installed every client. Returns false when the
// test must stop (skipped or failed); call it first in a test body or SetUp.
[[nodiscard]] bool needClients(const std::vector<Client>& clients);

// The fixture of a test that talks to a started server through the given clients.
class ServerTest : public testing::Test {
protected:
    explicit ServerTest(std::initializer_list<Client> clients, const QString& password = kPassword)
        : clients_(clients), server(password) {}
    void SetUp() override;

private:
    std::vector<Client> clients_;

protected:
    ServerProcess server;
};

}  // namespace sunucu_test
