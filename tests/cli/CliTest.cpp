// The built kavandb-cli as a process: usage and exit codes, the settings written at start,
// "HATA: " on a failed start, and the cipher commands over standard input and output.
#include "common/TextFile.h"
#include "tests/support/GtipDosyasi.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Sonuc {
    int kod = -1;
    QString out;
    QString err;
};

class CliTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    Sonuc calistir(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess p;
        p.start(QStringLiteral(KAVANDB_CLI), arguments);
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        Sonuc s;
        s.kod = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        s.out = QString::fromUtf8(p.readAllStandardOutput());
        s.err = QString::fromUtf8(p.readAllStandardError());
        return s;
    }
    QStringList klasorle(const QStringList& rest) const {
        return QStringList{QStringLiteral("--klasor"), dir.path()} + rest;
    }
};

TEST_F(CliTest, WrongUsageExitsTwoWithTheUsageTextAndTouchesNothing) {
    const QList<QStringList> durumlar = {
        {},
        {"bilinmeyen"},
        {"--bilinmez", "sifrele", "k"},
        {"sifrele"},
        {"sifrele", "a", "b"},
        {"--evet"},
        {"SIFRELE", "k"},
    };
    for (const QStringList& args : durumlar) {
        const Sonuc s = calistir(klasorle(args));
        EXPECT_EQ(s.kod, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(s.err.startsWith(QStringLiteral("Kullanım: kavandb-cli"))) << s.err.toStdString();
        EXPECT_TRUE(s.out.isEmpty());
    }
    EXPECT_EQ(calistir({QStringLiteral("--klasor")}).kod, 2);
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "usage errors write no settings";
}

TEST_F(CliTest, CipherCommandsRoundTripEveryLineInUtf8) {
    const QStringList lines = {"", "Merhaba Dünya", "  iki  boşluk ", "a\tb", "İĞÜŞÖÇığüşöç",
                               "~!@#$%^&*()_+{}|:\"<>?"};
    const QByteArray input = lines.join('\n').toUtf8() + '\n';

    const Sonuc sifreli = calistir(klasorle({"sifrele", "QNUM47"}), input);
    ASSERT_EQ(sifreli.kod, 0) << sifreli.err.toStdString();
    QStringList encrypted = sifreli.out.split('\n');
    ASSERT_EQ(encrypted.takeLast(), QString());
    ASSERT_EQ(encrypted.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(encrypted[i].size(), lines[i].size() + 9) << i;
        if (!lines[i].trimmed().isEmpty() && i != 4) {
            EXPECT_FALSE(encrypted[i].contains(lines[i])) << i;  // Turkish letters pass unchanged
        }
    }

    const Sonuc cozulmus = calistir(klasorle({"--evet", "coz", "QNUM47"}), sifreli.out.toUtf8());
    ASSERT_EQ(cozulmus.kod, 0) << cozulmus.err.toStdString();
    EXPECT_EQ(cozulmus.out, QString::fromUtf8(input));

    const Sonuc yanlisAnahtar = calistir(klasorle({"coz", "QNUM48"}), sifreli.out.toUtf8());
    EXPECT_NE(yanlisAnahtar.out, QString::fromUtf8(input));
}

TEST_F(CliTest, AnyCommandInAnEmptyFolderWritesTheDefaultSettings) {
    const Sonuc s = calistir(klasorle({"sifrele", "k"}));
    ASSERT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.isEmpty());
    const QStringList ayar = common::readLines(dir.filePath(QStringLiteral("imcconnect.fle")));
    ASSERT_EQ(ayar.size(), 4);
    EXPECT_EQ(ayar.mid(0, 3), (QStringList{"(gömülü)", "KavanDB", "sa"}));
}

TEST_F(CliTest, FailedStartPrintsHataAndExitsOne) {
    QFile dosya(dir.filePath(QStringLiteral("dosya")));
    ASSERT_TRUE(dosya.open(QIODevice::WriteOnly));
    dosya.close();
    const Sonuc s = calistir({"--klasor", dir.filePath(QStringLiteral("dosya/arac")), "coz", "k"}, "x\n");
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.startsWith(QStringLiteral("HATA: Dosya yazılamadı"))) << s.err.toStdString();
    EXPECT_TRUE(s.out.isEmpty());
}

}  // namespace

// A fresh folder holding only the prepared sample delivery: create, check, update one table,
// then read it back, all through the built program.
TEST_F(CliTest, CreatesChecksAndUpdatesOnTheSampleDelivery) {
    const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
    QDir hedef(dir.path());
    ASSERT_TRUE(hedef.mkdir(QStringLiteral("Tablolar")));
    for (const QString& ad : QDir(kaynak).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, hedef.filePath(QStringLiteral("Tablolar/") + ad)));

    Sonuc s = calistir(klasorle({QStringLiteral("kontrol")}));
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.out, QStringLiteral("KavanDB daha önceden oluşturulmamış\n"));

    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("olustur")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_EQ(s.out, QStringLiteral("KavanDB veritabanı oluşturuldu...\n"
                                    "KavanDB veritabanı tabloları başarılı bir şekilde oluşturuldu...\n"));
    EXPECT_TRUE(QFile::exists(hedef.filePath(QStringLiteral("data/KavanDB_Dat.mdf"))));

    s = calistir(klasorle({QStringLiteral("kontrol")}));
    EXPECT_EQ(s.out, QStringLiteral("KavanDB daha önceden oluşturulmuş\n"));

    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("tablo"), QStringLiteral("Gümrükler Tablosu")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_EQ(s.out, QStringLiteral("GUMRUKLER tablosu verileri işleniyor...\nAktarım işlemi tamamlandı...\n"));

    s = calistir(klasorle({QStringLiteral("sorgu"), QStringLiteral("SELECT COUNT(*) FROM GUMRUKLER WHERE IPTAL = 0")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_NE(s.out.split(u'\n').value(1).toInt(), 0);

    // Without --evet and without a terminal the question is answered Cancel: nothing happens.
    s = calistir(klasorle({QStringLiteral("tablo"), QStringLiteral("Gümrükler Tablosu")}));
    EXPECT_EQ(s.kod, 0);
    EXPECT_TRUE(s.out.isEmpty()) << s.out.toStdString();

    s = calistir(klasorle({QStringLiteral("tablo"), QStringLiteral("Olmayan Tablo")}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.startsWith(QStringLiteral("HATA: "))) << s.err.toStdString();
}

// The tariff refill of the sample delivery, and exit 1 for each way it can fail to happen; the
// refilled tariff stays whole through every failure.
TEST_F(CliTest, GtipRefillsTheSampleTariffAndExitsOneWhenItDidNotHappen) {
    const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
    QDir hedef(dir.path());
    ASSERT_TRUE(hedef.mkdir(QStringLiteral("Tablolar")));
    for (const QString& ad : QDir(kaynak).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, hedef.filePath(QStringLiteral("Tablolar/") + ad)));
    ASSERT_EQ(calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("olustur")})).kod, 0);
    const auto kodSayisi = [&] {
        return calistir(klasorle({QStringLiteral("sorgu"), QStringLiteral("SELECT COUNT(*) FROM GTIP2002")}))
            .out.split(u'\n').value(1);
    };

    Sonuc s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("gtip")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.startsWith(QStringLiteral("GTIP2026 tablosu aktarılıyor. Lütfen bekleyiniz...\n")));
    EXPECT_TRUE(s.out.endsWith(QStringLiteral("\nGTIP2026 tablosu başarılı bir şekilde yüklenmiştir...\n\n")));
    const QString tamSayi = kodSayisi();
    EXPECT_GE(tamSayi.toInt(), 200);

    // A row the tariff cannot hold: the update stops, the refilled tariff stays.
    const QString mdb = hedef.filePath(QStringLiteral("Tablolar/GTIPDATA.mdb"));
    const QString yedek = hedef.filePath(QStringLiteral("GTIPDATA.yedek"));
    ASSERT_TRUE(QFile::rename(mdb, yedek));
    {
        gtipdosyasi::GtipDosyasi d(mdb);
        d.kod({{QStringLiteral("GTIP"), QStringLiteral("0101")}});
        d.kod({{QStringLiteral("GTIP"), QStringLiteral("0102")}});
        d.izin(QStringLiteral("0102"), qlonglong(99), qlonglong(1));
        d.bitir();
    }
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("gtip")}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.contains(QStringLiteral("HATA: GTIPDATA.mdb: 0102 kodunun özel izin numarası (99)"))) << s.err.toStdString();
    EXPECT_EQ(kodSayisi(), tamSayi);

    // Not an Access file: refused before anything is deleted.
    QFile::remove(mdb);
    QFile bozuk(mdb);
    ASSERT_TRUE(bozuk.open(QIODevice::WriteOnly));
    bozuk.write(QByteArray(8192, 'x'));
    bozuk.close();
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("gtip")}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(s.out, QStringLiteral("HATA: GTIPDATA.mdb tablo bağlantısı kurulamadı!\n"));
    EXPECT_EQ(kodSayisi(), tamSayi);

    // A missing document: the refusal is logged, the exit status says so.
    ASSERT_TRUE(QFile::remove(mdb) && QFile::rename(yedek, mdb));
    ASSERT_TRUE(QFile::remove(hedef.filePath(QStringLiteral("Tablolar/DOC_2026_EK_2_Listesi.htm"))));
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("gtip")}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(s.out, QStringLiteral("HATA: GTIP2026 tablosu gerekli dosyalar bulunamadığı için güncellenemedi!\n"));
    EXPECT_EQ(kodSayisi(), tamSayi);
}
