// A kavandb-sunucu process for one test: a fresh tool folder with the login "sa", the
// server started on a port the system chose, stopped with SIGTERM at the end.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace sunucu_test {

inline const QString kPassword = QStringLiteral("Gizli.Şifre-123");

// Runs kavandb-sunucu with the arguments and stdin text; returns its exit code.
int runTool(const QStringList& arguments, const QByteArray& input, QString* out = nullptr, QString* err = nullptr);

class ServerProcess {
public:
    explicit ServerProcess(const QString& password = kPassword);
    ~ServerProcess();
    bool started() const { return port_ > 0; }
    int port() const { return port_; }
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

}  // namespace sunucu_test
