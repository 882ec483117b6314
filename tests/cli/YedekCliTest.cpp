// kavandb-cli yedekle / geri-yukle and the automatic backup before an update, end to end on the
// built program, the sample delivery and the folder's server.
#include "common/TextFile.h"
#include "tests/support/TestSunucusu.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Cikti {
    int kod = -1;
    QString out;
    QString err;
};

class YedekCli : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testortam::TestSunucusu sunucu;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Tablolar"))));
        for (const QString& ad : QDir(kaynak).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, dir.filePath(QStringLiteral("Tablolar/") + ad)));
        ASSERT_EQ(sunucu.aracIcinBaslat(dir.path(), QStringLiteral("Yedek=Şifre1")), QString());
        const Cikti olustur = calistir({QStringLiteral("--evet"), QStringLiteral("olustur")});
        ASSERT_TRUE(olustur.out.contains(QStringLiteral("KavanDB veritabanı tabloları başarılı"))) << olustur.err.toStdString();
    }

    Cikti calistir(const QStringList& arguments) {
        QProcess p;
        p.start(QStringLiteral(KAVANDB_CLI), QStringList{QStringLiteral("--klasor"), dir.path()} + arguments);
        EXPECT_TRUE(p.waitForStarted());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(300000));
        Cikti c;
        c.kod = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        c.out = QString::fromUtf8(p.readAllStandardOutput());
        c.err = QString::fromUtf8(p.readAllStandardError());
        return c;
    }
    int yazilar() {
        return calistir({QStringLiteral("sorgu"), QStringLiteral("SELECT COUNT(*) FROM YAZILAR")}).out.split(u'\n').value(1).toInt();
    }
    QString yedekKlasoru() const { return dir.filePath(QStringLiteral("data/yedek")); }
    void ayarYaz(const QByteArray& metin) {
        QFile f(dir.filePath(QStringLiteral("yedek.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(metin);
    }
    QString kayit() {
        const QDir log(dir.filePath(QStringLiteral("log")));
        QString hepsi;
        for (const QString& ad : log.entryList(QDir::Files)) hepsi += common::readLines(log.filePath(ad)).join(u'\n');
        return hepsi;
    }
};

TEST_F(YedekCli, BackupThenRestoreBringsTheRowsBackAfterAQuestion) {
    const int once = yazilar();
    ASSERT_GT(once, 0);
    Cikti c = calistir({QStringLiteral("yedekle"), QStringLiteral("ilk.bak")});
    ASSERT_EQ(c.kod, 0) << c.err.toStdString();
    const QStringList satirlar = c.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(satirlar.size(), 4) << c.out.toStdString();
    EXPECT_EQ(satirlar[0], QStringLiteral("KavanDB veritabanı yedekleniyor: ilk.bak"));
    EXPECT_TRUE(satirlar[1].startsWith(QStringLiteral("Processed "))) << satirlar[1].toStdString();
    EXPECT_TRUE(satirlar[2].startsWith(QStringLiteral("BACKUP DATABASE successfully processed "))) << satirlar[2].toStdString();
    EXPECT_EQ(satirlar[3], QStringLiteral("Yedek alındı: ilk.bak"));
    EXPECT_TRUE(QFile::exists(yedekKlasoru() + QStringLiteral("/ilk.bak")));

    ASSERT_EQ(calistir({QStringLiteral("sorgu"), QStringLiteral("DELETE FROM YAZILAR")}).kod, 0);
    ASSERT_EQ(yazilar(), 0);

    // No terminal and no --evet: the question is answered Cancel before anything is done.
    c = calistir({QStringLiteral("geri-yukle"), QStringLiteral("ilk.bak")});
    EXPECT_EQ(c.kod, 3) << c.err.toStdString();
    EXPECT_TRUE(c.out.isEmpty()) << c.out.toStdString();
    EXPECT_EQ(yazilar(), 0);

    c = calistir({QStringLiteral("--evet"), QStringLiteral("geri-yukle"), QStringLiteral("ilk.bak")});
    EXPECT_EQ(c.kod, 0) << c.err.toStdString();
    EXPECT_TRUE(c.out.startsWith(QStringLiteral("KavanDB veritabanı geri yükleniyor: ilk.bak\n"))) << c.out.toStdString();
    EXPECT_TRUE(c.out.contains(QStringLiteral("RESTORE DATABASE successfully processed ")));
    EXPECT_TRUE(c.out.endsWith(QStringLiteral("Geri yüklendi: ilk.bak\n")));
    EXPECT_EQ(yazilar(), once);

    // A failed restore leaves the database as it was and open to everyone.
    c = calistir({QStringLiteral("--evet"), QStringLiteral("geri-yukle"), QStringLiteral("yok.bak")});
    EXPECT_EQ(c.kod, 1);
    EXPECT_TRUE(c.err.startsWith(QStringLiteral("HATA: Cannot open backup device 'yok.bak'"))) << c.err.toStdString();
    EXPECT_EQ(yazilar(), once);

    c = calistir({QStringLiteral("yedekle"), QStringLiteral("../disari.bak")});
    EXPECT_EQ(c.kod, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("data/disari.bak"))));

    // Without a name: the database's name and the time.
    c = calistir({QStringLiteral("yedekle")});
    EXPECT_EQ(c.kod, 0) << c.err.toStdString();
    EXPECT_EQ(QDir(yedekKlasoru()).entryList({QStringLiteral("KavanDB_*.bak")}).size(), 1);
    EXPECT_TRUE(kayit().contains(QStringLiteral("Yedek alındı: ilk.bak")));
}

TEST_F(YedekCli, UpdatesBackUpFirstKeepingTheLastNAndAFailedBackupStopsThem) {
    // Off by default.
    Cikti c = calistir({QStringLiteral("tamamlayici")});
    ASSERT_EQ(c.kod, 0) << c.err.toStdString();
    EXPECT_FALSE(c.out.contains(QStringLiteral("yedek")));
    EXPECT_TRUE(QDir(yedekKlasoru()).entryList({QStringLiteral("*.bak")}).isEmpty());

    ayarYaz("yedek=guncellemeden-once\nyedek_sayisi=2\n");
    const char* const beklenen[] = {"KavanDB_oto_1.bak", "KavanDB_oto_2.bak", "KavanDB_oto_1.bak", "KavanDB_oto_2.bak"};
    for (const char* dosya : beklenen) {
        c = calistir({QStringLiteral("tamamlayici")});
        ASSERT_EQ(c.kod, 0) << c.err.toStdString();
        const QStringList satirlar = c.out.split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(satirlar.value(0), QStringLiteral("kavandb-cli tamamlayici öncesi yedek alınıyor: ") + QLatin1String(dosya));
        EXPECT_TRUE(satirlar.contains(QStringLiteral("Yedek alındı: ") + QLatin1String(dosya))) << dosya;
        EXPECT_EQ(satirlar.last(), QStringLiteral("1500 Adet tamamlayıcı tablo bilgisi yüklendi..."));
    }
    EXPECT_EQ(QDir(yedekKlasoru()).entryList({QStringLiteral("*.bak")}),
              (QStringList{QStringLiteral("KavanDB_oto_1.bak"), QStringLiteral("KavanDB_oto_2.bak")}));
    EXPECT_TRUE(kayit().contains(QStringLiteral("Yedek alındı: KavanDB_oto_2.bak")));
    const QDateTime enYeni = QFileInfo(QDir(yedekKlasoru()).filePath(QStringLiteral("KavanDB_oto_2.bak"))).lastModified();
    c = calistir({QStringLiteral("--dene"), QStringLiteral("tum")});
    EXPECT_FALSE(c.out.contains(QStringLiteral("yedek alınıyor"))) << c.out.toStdString();
    EXPECT_LT(QFileInfo(QDir(yedekKlasoru()).filePath(QStringLiteral("KavanDB_oto_1.bak"))).lastModified(), enYeni);

    // The backup folder cannot be written: the command stops before it reads or writes anything.
    ASSERT_TRUE(QDir(yedekKlasoru()).removeRecursively());
    QFile engel(yedekKlasoru());
    ASSERT_TRUE(engel.open(QIODevice::WriteOnly));
    engel.close();
    ASSERT_EQ(calistir({QStringLiteral("sorgu"), QStringLiteral("DELETE FROM YAZILAR")}).kod, 0);
    c = calistir({QStringLiteral("--evet"), QStringLiteral("yazilar")});
    EXPECT_EQ(c.kod, 1);
    EXPECT_TRUE(c.err.startsWith(QStringLiteral("HATA: Güncelleme öncesi yedek alınamadı; kavandb-cli yazilar"))) << c.err.toStdString();
    EXPECT_FALSE(c.out.contains(QStringLiteral("Serbest format yazıları yüklendi"))) << c.out.toStdString();
    EXPECT_EQ(yazilar(), 0);

    ayarYaz("yedek=evet\n");
    c = calistir({QStringLiteral("tamamlayici")});
    EXPECT_EQ(c.kod, 1);
    EXPECT_TRUE(c.err.contains(QStringLiteral("yedek.ini dosyasının 1. satırı okunamadı"))) << c.err.toStdString();
}

}  // namespace
