/*
 * Runs one kavandb-sunucu process per fixture when the ODBC mode is chosen; in the in-process mode
 * every method returns early or reports "not running". baslat() writes sunucu.ini with an "sa"
 * login, starts the server on the folder, and reads the port it prints on standard output.
 * aracIcinBaslat() calls baslat() and then writes the tool folder's imcconnect.fle so the built
 * programs connect to that server. port_ is the only running flag: it is nonzero only after the
 * port was read, and it drives calisiyor() and veriKaynagi(). durdur(), also called by the
 * destructor, clears port_ and stops the process.
 */
#include "tests/support/TestSunucusu.h"

#include "cipher/Anahtarlar.h"
#include "cipher/Sifre.h"
#include "common/TextFile.h"
#include "sunucu/Logins.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace testortam {

namespace {

// The server's own hash takes a quarter of a second per login; a test login need not resist
// guessing, so its record is written with few rounds and the server's first login stays quick.
QByteArray girisDosyasi(const QString& sifre) {
    const QByteArray salt = QByteArrayLiteral("kavan-test-tuzu!");
    constexpr int kTur = 100;
    const QByteArray hash = sunucu::Logins::pbkdf2(sifre.toUtf8(), salt, kTur);
    // The line has the form sa=pbkdf2-sha256$100$<salt hex>$<hash hex> under the [girisler]
    // section; the fixed salt makes the record the same for the same password.
    return "[girisler]\nsa=pbkdf2-sha256$" + QByteArray::number(kTur) + '$' + salt.toHex() + '$' + hash.toHex() + '\n';
}

}  // namespace

// The comparison is exact and case-sensitive, so only "odbc" selects the server; an unset variable
// reads as empty and selects the in-process mode.
bool odbcUzerinden() { return qEnvironmentVariable("KAVAN_TEST_SURUCU").compare(QStringLiteral("odbc")) == 0; }

TestSunucusu::~TestSunucusu() { durdur(); }

QString TestSunucusu::baslat(const QString& klasor, const QString& sifre) {
    if (!odbcUzerinden()) return {};
    klasor_ = klasor;
    // It is set in this process's environment before start(), and QProcess hands the calling
    // process's environment to the server by default.
    qputenv("KAVANDB_ODBC_SURUCU", KAVAN_TDSODBC_DRIVER);
    QFile ini(QDir(klasor).filePath(QStringLiteral("sunucu.ini")));
    // A failed open or a negative write count returns an error built from QFile's errorString,
    // before any process is started.
    if (!ini.open(QIODevice::WriteOnly) || ini.write(girisDosyasi(sifre)) < 0)
        return QStringLiteral("sunucu.ini yazılamadı: ") + ini.errorString();
    ini.close();
    // Only standard error goes to sunucu.log, which gunluk() reads back, so standard output stays
    // free for the port line read below.
    process_.setStandardErrorFile(QDir(klasor).filePath(QStringLiteral("sunucu.log")));
    // Port 0 is passed, so the port is not fixed here; the loop below learns it from the server's
    // output.
    process_.start(QStringLiteral(KAVANDB_SUNUCU),
                   {QStringLiteral("--klasor"), klasor, QStringLiteral("--port"), QStringLiteral("0")});
    if (!process_.waitForStarted(10000)) return QStringLiteral("kavandb-sunucu başlamadı");
    const QRegularExpression dinliyor(QStringLiteral("dinliyor: 127\\.0\\.0\\.1:(\\d+)"));
    QString out;
    // At most 200 rounds of up to 100 ms each, about 20 s in all. The loop stops once a port is
    // found or the process is no longer running. Output builds up in out, so a line split across
    // two reads still matches.
    for (int i = 0; i < 200 && port_ == 0 && process_.state() == QProcess::Running; ++i) {
        if (!process_.canReadLine()) process_.waitForReadyRead(100);
        out += QString::fromUtf8(process_.readAll());
        const auto m = dinliyor.match(out);
        if (m.hasMatch()) port_ = m.captured(1).toInt();
    }
    // On failure the text carries everything read from standard output and the log file, for the
    // test's failure message.
    return port_ > 0 ? QString() : QStringLiteral("kavandb-sunucu dinlemeye başlamadı: ") + out + gunluk();
}

QString TestSunucusu::aracIcinBaslat(const QString& klasor, const QString& sifre) {
    const QString hata = baslat(klasor, sifre);
    // In process mode baslat() returns an empty text and port_ stays 0, so nothing is written and
    // an empty text comes back.
    if (!hata.isEmpty() || !calisiyor()) return hata;
    // The four lines the settings page saves: server, database, login, password encrypted.
    const QString sifreli = cipher::MetinSifrele(sifre, cipher::Anahtarlar::yukle(klasor).ayarlar, true);
    common::writeLines(QDir(klasor).filePath(QStringLiteral("imcconnect.fle")),
                       {veriKaynagi(), QStringLiteral("KavanDB"), QStringLiteral("sa"), sifreli});
    return {};
}

void TestSunucusu::durdur() {
    // It is cleared before the state check, so calisiyor() turns false even when the process has
    // already exited.
    port_ = 0;
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // terminate() gets 20 s; after that kill() is the fallback, and its wait has the default
    // timeout.
    if (!process_.waitForFinished(20000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString TestSunucusu::veriKaynagi() const {
    return port_ > 0 ? QStringLiteral("127.0.0.1,%1").arg(port_) : QStringLiteral("(gömülü)");
}

QString TestSunucusu::gunluk() const {
    QFile file(QDir(klasor_).filePath(QStringLiteral("sunucu.log")));
    // A missing or unreadable log gives an empty text.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace testortam
