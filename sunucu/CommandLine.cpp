#include "sunucu/CommandLine.h"

#include "sunucu/Logins.h"
#include "sunucu/Server.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <termios.h>
#include <unistd.h>

namespace sunucu {

namespace {

struct Options {
    QString folder;
    QString address = QStringLiteral("127.0.0.1");
    int port = 1433;
    int stopGraceSeconds = 10;
    QString command;
    QStringList commandArguments;
};

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

Options parse(const QStringList& arguments) {
    Options o;
    bool folderGiven = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size()) throw UsageError(QStringLiteral("%1 için değer verilmedi").arg(a));
            return arguments.at(++i);
        };
        if (!o.command.isEmpty()) {
            o.commandArguments.append(a);
        } else if (a == u"--klasor") {
            o.folder = value();
            folderGiven = true;
        } else if (a == u"--adres") {
            o.address = value();
        } else if (a == u"--port") {
            const QString text = value();
            bool ok = false;
            o.port = text.toInt(&ok);
            if (!ok || o.port < 0 || o.port > 65535) throw UsageError(QStringLiteral("geçersiz port: %1").arg(text));
        } else if (a == u"--durma-suresi") {
            const QString text = value();
            bool ok = false;
            o.stopGraceSeconds = text.toInt(&ok);
            if (!ok || o.stopGraceSeconds < 0 || o.stopGraceSeconds > 3600)
                throw UsageError(QStringLiteral("geçersiz durma süresi (0..3600 saniye): %1").arg(text));
        } else if (a.startsWith(u"--")) {
            throw UsageError(QStringLiteral("bilinmeyen seçenek: %1").arg(a));
        } else {
            o.command = a;
        }
    }
    if (!folderGiven || o.folder.isEmpty())
        throw UsageError(
            QStringLiteral("--klasor verilmedi (kullanım: kavandb-sunucu --klasor KLASÖR "
                           "[--adres 127.0.0.1] [--port 1433] [--durma-suresi 10] | giris-ekle GİRİŞ | giris-sil GİRİŞ)"));
    if (!QFileInfo(o.folder).isDir()) throw UsageError(QStringLiteral("klasör yok: %1").arg(o.folder));
    if (!o.command.isEmpty() && o.command != u"giris-ekle" && o.command != u"giris-sil")
        throw UsageError(QStringLiteral("bilinmeyen komut: %1").arg(o.command));
    if (!o.command.isEmpty() && o.commandArguments.size() != 1)
        throw UsageError(QStringLiteral("%1 bir giriş adı bekler").arg(o.command));
    return o;
}

// One line from standard input, without echo when it is a terminal.
QString readPassword(QTextStream& in, QTextStream& err) {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        err << "Şifre: " << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QString line = in.readLine();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        err << "\n" << Qt::flush;
    }
    if (line.endsWith(u'\r')) line.chop(1);
    return line;
}

int serve(const Options& o, QTextStream& out, QTextStream& err) {
    const QString folder = QDir(o.folder).absolutePath();
    const Logins logins(QDir(folder).filePath(QStringLiteral("sunucu.ini")));
    if (logins.names().isEmpty())
        throw UsageError(
            QStringLiteral("sunucu.ini içinde giriş yok; önce 'kavandb-sunucu --klasor %1 giris-ekle GİRİŞ' "
                           "ile bir giriş ekleyin")
                .arg(o.folder));
    static QMutex logMutex;
    ServerSettings settings;
    settings.serverFolder = QDir(folder).filePath(QStringLiteral("data"));
    settings.logins = &logins;
    LoginThrottle throttle;
    settings.throttle = &throttle;
    settings.stopGraceMs = o.stopGraceSeconds * 1000;
    settings.log = [&err](const QString& line) {
        QMutexLocker lock(&logMutex);
        err << line << "\n" << Qt::flush;
    };
    Server server(settings);
    server.listen(o.address, o.port);
    server.stopOnSignals();
    out << QStringLiteral("kavandb-sunucu dinliyor: %1:%2 (klasör %3)").arg(o.address).arg(server.port()).arg(folder)
        << "\n"
        << Qt::flush;
    server.run();
    out << "kavandb-sunucu durdu\n" << Qt::flush;
    return 0;
}

}  // namespace

int runCommandLine(const QStringList& arguments, QTextStream& in, QTextStream& out, QTextStream& err) {
    try {
        const Options o = parse(arguments);
        if (o.command.isEmpty()) return serve(o, out, err);
        Logins logins(QDir(o.folder).filePath(QStringLiteral("sunucu.ini")));
        const QString login = o.commandArguments.first();
        if (o.command == u"giris-ekle") {
            const QString password = readPassword(in, err);
            logins.add(login, password);
            out << QStringLiteral("giriş eklendi: %1").arg(login) << "\n" << Qt::flush;
        } else {
            logins.remove(login);
            out << QStringLiteral("giriş silindi: %1").arg(login) << "\n" << Qt::flush;
        }
        return 0;
    } catch (const UsageError& e) {
        err << "HATA: " << QString::fromStdString(e.what()) << "\n" << Qt::flush;
    } catch (const LoginError& e) {
        err << "HATA: " << e.message() << "\n" << Qt::flush;
    } catch (const std::exception& e) {
        err << "HATA: " << QString::fromStdString(e.what()) << "\n" << Qt::flush;
    }
    return 1;
}

}  // namespace sunucu
