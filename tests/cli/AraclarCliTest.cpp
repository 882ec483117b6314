// The maintenance tools through the built kavandb-cli: sifrele-dosya and its refusals, banka in
// the current folder, ozel-izinler on a database made by the program itself.
#include "cipher/Sifre.h"
#include "common/TextFile.h"
#include "tests/support/TestSunucusu.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Exit code (-1 when the process did not exit normally), standard output and standard error as
// UTF-8.
struct Cikis {
    int kod = -1;
    QString out;
    QString err;
};

class AraclarCli : public ::testing::Test {
protected:
    // Two separate folders show which command works in the tool's folder and which in the current
    // folder.
    QTemporaryDir arac;     // the tool's folder
    QTemporaryDir calisma;  // the process's current folder
    testortam::TestSunucusu sunucu;

    void SetUp() override { ASSERT_TRUE(arac.isValid() && calisma.isValid()); }

    Cikis calistir(const QStringList& komut) {
        QProcess p;
        p.setWorkingDirectory(calisma.path());
        // No input is written and the channel is closed at once, so no command here can wait for
        // standard input.
        p.start(QStringLiteral(KAVANDB_CLI), QStringList{"--klasor", arac.path()} + komut);
        EXPECT_TRUE(p.waitForStarted());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Creates the source folder "Tablolar/Acik" and the second target folder,
    // "Velkora.exe/Tablolar", inside the tool's folder.
    void klasorler() {
        ASSERT_TRUE(QDir(arac.path()).mkpath("Tablolar/Acik"));
        ASSERT_TRUE(QDir(arac.path()).mkpath("Velkora.exe/Tablolar"));
    }
};

TEST_F(AraclarCli, SifreleDosyaWritesBothPlacesAndPrintsTheLogLine) {
    klasorler();
    // The blank middle line must not reach either target.
    common::writeLines(arac.filePath("Tablolar/Acik/Gumrukler.txt"), {"010100İstanbul ", "", "020100Ankara"});
    const Cikis c = calistir({"sifrele-dosya", "Gumrukler.txt"});
    ASSERT_EQ(c.kod, 0) << c.err.toStdString();
    EXPECT_EQ(c.out, "Gumrukler.txt çevrimi tamamlandı\n");
    // Both targets must decrypt with the same key to the two non-blank source lines, spaces kept.
    for (const QString& yer : {QString("Tablolar/Gumrukler.txt"), QString("Velkora.exe/Tablolar/Gumrukler.txt")}) {
        QStringList duz;
        for (const QString& s : common::readLines(arac.filePath(yer)))
            duz.append(cipher::MetinSifrele(s, "MELVI", false));
        EXPECT_EQ(duz, (QStringList{"010100İstanbul ", "020100Ankara"})) << yer.toStdString();
    }
}

TEST_F(AraclarCli, SifreleDosyaRefusesFolderPartsAndReportsMissingPlaces) {
    klasorler();
    common::writeLines(arac.filePath("Tablolar/Acik/Gumrukler.txt"), {"010100Bir"});
    // Names with folder parts are refused with exit code 1, and the message repeats the name in
    // quotes.
    for (const QString& ad : {QString("../Acik/Gumrukler.txt"), QString("Acik/Gumrukler.txt"), QString("..")}) {
        const Cikis c = calistir({"sifrele-dosya", ad});
        EXPECT_EQ(c.kod, 1) << ad.toStdString();
        EXPECT_TRUE(c.err.startsWith("HATA: Geçersiz dosya adı: \"" + ad + "\".")) << c.err.toStdString();
        EXPECT_TRUE(c.out.isEmpty());
    }
    // A missing file name is a usage error, code 2, and not a failure, code 1.
    EXPECT_EQ(calistir({"sifrele-dosya"}).kod, 2);
    // None of the refused runs wrote anything into "Tablolar".
    EXPECT_EQ(QDir(arac.filePath("Tablolar")).entryList(QDir::Files), QStringList{});

    Cikis c = calistir({"sifrele-dosya", "Yok.txt"});
    EXPECT_EQ(c.kod, 1);
    EXPECT_TRUE(c.err.startsWith("HATA: Dosya bulunamadı: ")) << c.err.toStdString();

    // With the second target folder removed, the first write still happens, as the check below
    // shows. The command then fails and prints no completion line.
    ASSERT_TRUE(QDir(arac.filePath("Velkora.exe")).removeRecursively());
    c = calistir({"sifrele-dosya", "Gumrukler.txt"});
    EXPECT_EQ(c.kod, 1);
    EXPECT_TRUE(c.err.startsWith("HATA: Klasör bulunamadı: ")) << c.err.toStdString();
    EXPECT_TRUE(c.out.isEmpty()) << "no completion line after a failed second write";
    EXPECT_TRUE(QFile::exists(arac.filePath("Tablolar/Gumrukler.txt")));
}

TEST_F(AraclarCli, BankaWorksInTheCurrentFolder) {
    // Bankalar.txt is placed in the current folder, not the tool's folder.
    common::writeLines(calisma.filePath("Bankalar.txt"), {"000000000020Yapı Kredi-Levent", "000000000010Halk-Şişli"});
    Cikis c = calistir({"banka"});
    ASSERT_EQ(c.kod, 0) << c.err.toStdString();
    // Each name part is padded to 35 characters: 4 + 31 for "HALK", 10 + 25 for "YAPI KREDİ", 5 +
    // 30 for "ŞİŞLİ", 6 + 29 for "LEVENT". The parts are split at '-' and upper-cased with the
    // Turkish dotted İ. The 010 line comes before the 020 line, the reverse of the input order.
    const QStringList beklenen = {"000000000010HALK" + QString(31, u' ') + "ŞİŞLİ" + QString(30, u' '),
                                  "000000000020YAPI KREDİ" + QString(25, u' ') + "LEVENT" + QString(29, u' ')};
    EXPECT_EQ(c.out, beklenen.join(u'\n') + u'\n');
    // The same lines go to Bankalar2.txt in the current folder, and none to the tool's folder.
    EXPECT_EQ(common::readLines(calisma.filePath("Bankalar2.txt")), beklenen);
    EXPECT_FALSE(QFile::exists(arac.filePath("Bankalar2.txt")));

    QFile::remove(calisma.filePath("Bankalar.txt"));
    // Once the input file is gone, the command fails with exit code 1.
    c = calistir({"banka"});
    EXPECT_EQ(c.kod, 1);
    EXPECT_TRUE(c.err.startsWith("HATA: Dosya bulunamadı: ")) << c.err.toStdString();
}

TEST_F(AraclarCli, OzelIzinlerEmptiesBothTables) {
    // The test treats an empty returned string as a successful start of the server for the tool's
    // folder.
    ASSERT_EQ(sunucu.aracIcinBaslat(arac.path(), QStringLiteral("Araç;Şifre=1")), QString());
    // "--master" runs the statement against the master database, so the database can be created
    // before tables go into it.
    Cikis c = calistir({"sorgu", "--master", "CREATE DATABASE [KavanDB]"});
    ASSERT_EQ(c.kod, 0) << c.err.toStdString();
    // Creates both tables with identity keys and inserts 1 row into OZELBASLIK and 2 rows into
    // OZEL. These counts must reappear in the log line below.
    c = calistir({"sorgu",
                  "create table OZELBASLIK (ID int identity(1,1) not null, ADI varchar(20) null, "
                  "constraint PK_OZELBASLIK primary key (ID)) "
                  "create table OZEL (ID int identity(1,1) not null, GTIP varchar(16) null, "
                  "constraint PK_OZEL primary key (ID)) "
                  "insert into OZELBASLIK (ADI) values ('a') insert into OZEL (GTIP) values ('0101') "
                  "insert into OZEL (GTIP) values ('0102')"});
    ASSERT_EQ(c.kod, 0) << c.err.toStdString();
    c = calistir({"ozel-izinler"});
    ASSERT_EQ(c.kod, 0) << c.err.toStdString();
    EXPECT_EQ(c.out, "ÖZEL İZİNLER tablosu verileri işleniyor...\n");
    c = calistir({"sorgu", "SELECT COUNT(*) FROM OZELBASLIK"});
    // The count is on the second output line. value(1) gives an empty string instead of failing
    // when there is no such line.
    EXPECT_EQ(c.out.split(u'\n').value(1), "0") << c.out.toStdString();
    c = calistir({"sorgu", "SELECT COUNT(*) FROM OZEL"});
    EXPECT_EQ(c.out.split(u'\n').value(1), "0") << c.out.toStdString();
    // What went is counted in the kept log, as for the reference tables.
    QFile gunluk(arac.filePath(QStringLiteral("log/kavandb-%1.log").arg(QDate::currentDate().toString("yyyy-MM-dd"))));
    ASSERT_TRUE(gunluk.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(gunluk.readAll())
                    .contains(QStringLiteral("[Özel izinler: OZELBASLIK tablosundan 1 satır, OZEL tablosundan 2 satır "
                                             "silindi]")));
}

}  // namespace
