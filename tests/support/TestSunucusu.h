// The switch between the two ways the fixtures reach their databases. By default the embedded
// engine runs in the test's own process ("Data Source=(gömülü)"). Under KAVAN_TEST_SURUCU=odbc
// every fixture starts a kavandb-sunucu on its tool folder (so the databases sit in the same
// "data" folder) and reaches it through unixODBC and FreeTDS, as a real SQL Server would be.
#pragma once

#include <QProcess>
#include <QString>

namespace testortam {

// True under KAVAN_TEST_SURUCU=odbc.
bool odbcUzerinden();

// The server of one fixture; does nothing in the in-process mode.
class TestSunucusu {
public:
    TestSunucusu() = default;
    ~TestSunucusu();
    TestSunucusu(const TestSunucusu&) = delete;
    TestSunucusu& operator=(const TestSunucusu&) = delete;

    // Starts the server on klasor with the login "sa" and password (not empty). Points the
    // ODBC driver setting at FreeTDS's library. Returns an error text, empty on success.
    QString baslat(const QString& klasor, const QString& sifre);
    // For a test that runs the built programs: baslat() and then the settings file of the
    // tool folder pointing at this server's database KavanDB. In process: nothing, so the
    // programs write their default settings (the embedded engine) themselves.
    QString aracIcinBaslat(const QString& klasor, const QString& sifre);
    // SIGTERM and wait; the connections of the test should be closed first.
    void durdur();

    // "(gömülü)" in process, "127.0.0.1,port" over ODBC: the Data Source of the settings.
    QString veriKaynagi() const;
    bool calisiyor() const { return port_ > 0; }
    // The folder it was last started on.
    const QString& klasor() const { return klasor_; }
    // What the server logged (for a failing test's message).
    QString gunluk() const;

private:
    QProcess process_;
    QString klasor_;
    int port_ = 0;
};

}  // namespace testortam
