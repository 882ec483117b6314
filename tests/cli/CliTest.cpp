// The built kavandb-cli as a process: usage and exit codes, the settings written at start,
// "HATA: " on a failed start, and the cipher commands over standard input and output.
#include "common/TextFile.h"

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

    // Created and filled; a step that reported a failure (the tariff update where it is not
    // built in) makes the status 1, and only then.
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("olustur")}));
    QStringList satirlar = s.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(satirlar.isEmpty()) << s.err.toStdString();
    EXPECT_EQ(satirlar.mid(0, 3),
              (QStringList{"KavanDB veritabanı oluşturuldu...",
                           "KavanDB veritabanı tabloları başarılı bir şekilde oluşturuldu...",
                           "UYARI: Tablo veri aktarım işlemleri uzun sürebilir.Lütfen İŞLEM TAMAM a kadar bekleyiniz..."}));
    EXPECT_EQ(satirlar.last(),
              QStringLiteral("İŞLEM TAMAM: KavanDB veritabanı kullanıma hazırlanmıştır. İyi günlerde kullanın..."));
    EXPECT_TRUE(satirlar.contains(QStringLiteral("Serbest format yazıları yüklendi...")));
    EXPECT_FALSE(s.out.contains(QStringLiteral("Kavane.exe"))) << "no Kavan.Exe in this folder: no upload line";
    const bool hataVar = s.out.contains(QStringLiteral("\nHATA"));
    EXPECT_EQ(s.kod, hataVar ? 1 : 0) << s.err.toStdString();
    EXPECT_EQ(s.err.contains(QStringLiteral("HATA: ")), hataVar);
    EXPECT_TRUE(QFile::exists(hedef.filePath(QStringLiteral("data/KavanDB_Dat.mdf"))));
    s = calistir(klasorle({QStringLiteral("sorgu"), QStringLiteral("SELECT COUNT(*) FROM YAZILAR")}));
    EXPECT_EQ(s.out, QStringLiteral("\n3\n"));

    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("olustur")}));
    EXPECT_EQ(s.kod, 1) << "an existing database is refused";
    EXPECT_EQ(s.out, QStringLiteral("HATA: KavanDB veritabanı daha önceden oluşturulmuş! Tekrar oluşturulamaz...\n"));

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

// The supplementary information and the templates through the built program, and a population
// that stops at a failed step.
TEST_F(CliTest, SupplementaryTemplatesAndAFailedPopulation) {
    const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
    QDir hedef(dir.path());
    ASSERT_TRUE(hedef.mkdir(QStringLiteral("Tablolar")));
    for (const QString& ad : QDir(kaynak).entryList(QDir::Files)) {
        if (ad == QLatin1String("BirlikKodlari.txt")) continue;
        ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, hedef.filePath(QStringLiteral("Tablolar/") + ad)));
    }

    Sonuc s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("olustur")}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.contains(QStringLiteral("BirlikKodlari.txt"))) << s.err.toStdString();
    EXPECT_FALSE(s.out.contains(QStringLiteral("İŞLEM TAMAM: ")));

    s = calistir(klasorle({QStringLiteral("tamamlayici")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_EQ(s.out, QStringLiteral("Tamamlayıcı bilgi istenen GTIP ler yükleniyor...\n"
                                    "6 Adet tamamlayıcı bilgi istenen GTIP kodu yüklendi...\n"
                                    "Tamamlayıcı bilgi tabloları yükleniyor...\n"
                                    "4 Adet tamamlayıcı tablo bilgisi yüklendi...\n"));

    s = calistir(klasorle({QStringLiteral("yazilar")}));  // no terminal, no --evet: Cancel
    EXPECT_EQ(s.kod, 3);
    EXPECT_TRUE(s.out.isEmpty());
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("yazilar")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_EQ(s.out, QStringLiteral("Serbest format yazıları yüklendi...\n"));
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("yazilar"),
                           hedef.filePath(QStringLiteral("Tablolar/Vekaletname.rtf"))}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_EQ(s.out, QStringLiteral("1 Adet serbest yazı format dosyası yüklendi!\n"));
    s = calistir(klasorle({QStringLiteral("sorgu"), QStringLiteral("SELECT COUNT(*) FROM YAZILAR")}));
    EXPECT_EQ(s.out, QStringLiteral("\n3\n")) << "overwritten, not added";

    // Every run left its lines and outcome in the kept log beside the tool.
    const QDir log(hedef.filePath(QStringLiteral("log")));
    const QStringList dosyalar = log.entryList(QDir::Files);
    ASSERT_EQ(dosyalar.size(), 1);
    const QString kayit = common::readLines(log.filePath(dosyalar.first())).join(u'\n');
    EXPECT_TRUE(kayit.contains(QStringLiteral("==== Başladı: kavandb-cli olustur")));
    EXPECT_TRUE(kayit.contains(QStringLiteral("Durduğu yer: Toplu aktarım / BIRLIKKODLARI (BirlikKodlari.txt)")));
    EXPECT_TRUE(kayit.contains(QStringLiteral("==== Sonuç: iptal edildi")));
}
