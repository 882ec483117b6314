// Run modes and the window's supplementary information and template commands, on the
// offscreen platform: in this process for what stays open, and the built kavandb as a
// process of its own for the words that end it.
#include "gui/TForm1.h"

#include "core/Ayarlar.h"
#include "common/TextFile.h"
#include "db/Command.h"
#include "provisioning/Veritabani.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kTarifeSorusu = QStringLiteral("GTIP2026 Tablosunu güncellemek istiyor musunuz?");

class CalismaKipiTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QList<QPair<TForm1::Kutu, QString>> kutular;
    QList<bool> yanitlar;
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        TForm1::kutuKancasi = [this](TForm1::Kutu tur, const QString& metin) {
            kutular.append({tur, metin});
            return tur == TForm1::Kutu::Onay ? (!yanitlar.isEmpty() && yanitlar.takeFirst()) : true;
        };
    }
    void TearDown() override {
        form.reset();
        TForm1::kutuKancasi = nullptr;
        TForm1::dosyaKancasi = nullptr;
    }
    TForm1& ac(const QStringList& arguments = {}) {
        form = std::make_unique<TForm1>(dir.path(), arguments);
        return *form;
    }
    void goster(TForm1& f) {
        f.show();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    // The sample delivery in Tablolar and a database with the sample schema on the tool's
    // embedded server.
    void veritabaniHazirla() {
        const QDir kaynak(QStringLiteral(KAVANDB_SAMPLE));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Tablolar")));
        for (const QString& ad : kaynak.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kaynak.filePath(ad), dir.filePath(QStringLiteral("Tablolar/") + ad)));
        TForm1 hazirlik(dir.path(), {});
        masterBaglantisiniKur(hazirlik.modul());
        db::Command c(hazirlik.modul().DBMaster);
        c.setText(QStringLiteral("CREATE DATABASE [KavanDB]"));
        c.execute();
        hazirlik.modul().DBMaster.close();
        ASSERT_TRUE(provisioning::CreateTables(hazirlik.modul()));
    }
};

TEST_F(CalismaKipiTest, AWordWithOtherCapitalsStartsNothing) {
    for (const char* kelime : {"degisenkapat", "Tum", "gtip", "TAMAMLAYICI "}) {
        TForm1& f = ac({QString::fromUtf8(kelime)});
        goster(f);
        EXPECT_EQ(f.logSatirlari(), QStringList{QString()}) << kelime;
        EXPECT_TRUE(f.isVisible());
    }
    EXPECT_TRUE(kutular.isEmpty());
}

TEST_F(CalismaKipiTest, TamamlayiciRunsOnceAtTheFirstActivationAndStaysOpen) {
    veritabaniHazirla();
    TForm1& f = ac({QStringLiteral("TAMAMLAYICI")});
    EXPECT_EQ(f.logSatirlari(), QStringList{QString()}) << "nothing before the window is activated";
    goster(f);
    const QStringList beklenen = {"", "Tamamlayıcı bilgi istenen GTIP ler yükleniyor...",
                                  "3878 Adet tamamlayıcı bilgi istenen GTIP kodu yüklendi...",
                                  "Tamamlayıcı bilgi tabloları yükleniyor...",
                                  "1500 Adet tamamlayıcı tablo bilgisi yüklendi..."};
    EXPECT_EQ(f.logSatirlari(), beklenen);
    EXPECT_TRUE(kutular.isEmpty());

    QWidget baska;
    baska.show();
    baska.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&baska));
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(f.logSatirlari(), beklenen) << "a later activation starts nothing";
    EXPECT_TRUE(f.isVisible());
}

// Under yedek=guncellemeden-once the unattended word backs up first, and the log names the file.
TEST_F(CalismaKipiTest, AnUnattendedUpdateBacksUpFirstWhenAsked) {
    veritabaniHazirla();
    QFile ayar(dir.filePath(QStringLiteral("yedek.ini")));
    ASSERT_TRUE(ayar.open(QIODevice::WriteOnly));
    ayar.write("yedek=guncellemeden-once\n");
    ayar.close();
    TForm1& f = ac({QStringLiteral("TAMAMLAYICI")});
    goster(f);
    const QStringList satirlar = f.logSatirlari();
    ASSERT_GE(satirlar.size(), 3);
    EXPECT_TRUE(satirlar[1].endsWith(QStringLiteral("öncesi yedek alınıyor: KavanDB_oto_1.bak"))) << satirlar[1].toStdString();
    EXPECT_TRUE(satirlar.contains(QStringLiteral("Yedek alındı: KavanDB_oto_1.bak")));
    EXPECT_EQ(satirlar.last(), QStringLiteral("1500 Adet tamamlayıcı tablo bilgisi yüklendi..."));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data/yedek/KavanDB_oto_1.bak"))));
    EXPECT_TRUE(kutular.isEmpty());
}

// The tariff update the window installs asks its own question; Cancel (no answer given).
TEST_F(CalismaKipiTest, GtipAsksTheTariffQuestionAndCancelLeavesTheToolIdle) {
    TForm1& f = ac({QStringLiteral("GTIP")});
    goster(f);
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].second, kTarifeSorusu);
    EXPECT_EQ(f.logSatirlari(), QStringList{QString()});
    EXPECT_TRUE(f.isVisible());
}

TEST_F(CalismaKipiTest, WithoutTheTariffUpdateTheWordSaysItIsNotSupported) {
    TForm1& f = ac({QStringLiteral("GTIP")});
    f.modul().kancalar.GTIP2002Guncelle = {};
    goster(f);
    EXPECT_EQ(f.logSatirlari(), (QStringList{"", "HATA: GTIP tablosu güncellemesi bu sürümde henüz desteklenmiyor."}));
    EXPECT_TRUE(kutular.isEmpty());
}

TEST_F(CalismaKipiTest, AnErrorUnderDegisenIsShownAndTheWindowStaysOpen) {
    TForm1& f = ac({QStringLiteral("DEGISEN")});  // no database, no files
    goster(f);
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].first, TForm1::Kutu::Hata);
    EXPECT_FALSE(f.logSatirlari().contains(QStringLiteral("İşlem tamamlandı...")));
    EXPECT_TRUE(f.isVisible());
}

// The buttons and menu items of the supplementary information and the templates.
TEST_F(CalismaKipiTest, SupplementaryAndTemplateControlsRunTheirCommands) {
    veritabaniHazirla();
    TForm1& f = ac();
    f.Button9->click();
    EXPECT_EQ(f.logSatirlari().last(), QStringLiteral("1500 Adet tamamlayıcı tablo bilgisi yüklendi..."));
    f.clearLog();
    // The menu's own items cannot be chosen; their handlers are what the buttons share.
    f.TamamlaycBilgiYkle1Click();
    EXPECT_EQ(f.logSatirlari().size(), 4);

    f.Button10->click();  // Cancel
    ASSERT_EQ(kutular.size(), 1);
    EXPECT_EQ(kutular[0].second, QStringLiteral("Tüm serbest yazılar veritabanına yüklenecektir. Onaylıyor musunuz?"));
    EXPECT_EQ(f.logSatirlari().size(), 4);

    TForm1::dosyaKancasi = [this] { return QStringList{dir.filePath(QStringLiteral("Tablolar/Vekaletname.rtf"))}; };
    f.SerbestYazYkle1Click();
    EXPECT_EQ(f.logSatirlari(), QStringList{QStringLiteral("1 Adet serbest yazı format dosyası yüklendi!")});
    EXPECT_EQ(f.OpenDialog1->directory().absolutePath(), QDir(dir.filePath(QStringLiteral("Tablolar"))).absolutePath());

    yanitlar = {true};
    f.Button10->click();
    EXPECT_EQ(f.logSatirlari().last(), QStringLiteral("Serbest format yazıları yüklendi..."));
    EXPECT_EQ(kutular.size(), 2);
}

// The built window as a process: the words that end it.
class KapatanKelimeTest : public CalismaKipiTest {
protected:
    QString kavandb;
    void SetUp() override {
        CalismaKipiTest::SetUp();
        veritabaniHazirla();
        kavandb = dir.filePath(QStringLiteral("kavandb"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVANDB_GUI), kavandb));
    }
    void baslat(QProcess& p, const QString& kelime) {
        QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
        ortam.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(ortam);
        p.start(kavandb, {kelime});
        ASSERT_TRUE(p.waitForStarted());
    }
    QString kayit() {
        const QDir log(dir.filePath(QStringLiteral("log")));
        QString hepsi;
        for (const QString& ad : log.entryList(QDir::Files)) hepsi += common::readLines(log.filePath(ad)).join(u'\n');
        return hepsi;
    }
};

TEST_F(KapatanKelimeTest, DegisenkapatEndsTheProcessRightAfterItsLastLine) {
    QProcess p;
    baslat(p, QStringLiteral("DEGISENKAPAT"));
    ASSERT_TRUE(p.waitForFinished(60000)) << kayit().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString k = kayit();
    EXPECT_TRUE(k.contains(QStringLiteral("Başladı: Pencere: En Son Değişen Tabloları Güncelle [DEGISENKAPAT]")))
        << k.toStdString();
    EXPECT_TRUE(k.contains(QStringLiteral("GUMRUKLER tablosu verileri işleniyor...")));
    EXPECT_TRUE(k.contains(QStringLiteral("İşlem tamamlandı...")));
    EXPECT_TRUE(k.contains(QStringLiteral("==== Sonuç: tamamlandı")));
}

TEST_F(KapatanKelimeTest, DegisenkapatThatFailsLeavesTheWindowOpen) {
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Tablolar/Gumrukler.txt"))));
    QProcess p;
    baslat(p, QStringLiteral("DEGISENKAPAT"));
    QElapsedTimer sure;
    sure.start();
    while (!kayit().contains(QStringLiteral("==== Sonuç: HATA")) && sure.elapsed() < 60000) QTest::qWait(100);
    EXPECT_TRUE(kayit().contains(QStringLiteral("Durduğu yer: En son değişen tablolar / GUMRUKLER (Gumrukler.txt)")))
        << kayit().toStdString();
    EXPECT_FALSE(p.waitForFinished(1500)) << "the error box waits for a person";
    EXPECT_EQ(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished();
}

// The pause before the end is the product's own; its length and place are checked on a test
// clock (tests/core), not by timing this process.
TEST_F(KapatanKelimeTest, GtipkapatRunsTheChangedTablesAndEnds) {
    QProcess p;
    baslat(p, QStringLiteral("GTIPKAPAT"));
    ASSERT_TRUE(p.waitForFinished(60000)) << kayit().toStdString();
    EXPECT_EQ(p.exitCode(), 0);
    const QString k = kayit();
    const qsizetype tarife = k.indexOf(QStringLiteral("GTIP2026 tablosu aktarılıyor. Lütfen bekleyiniz..."));
    ASSERT_GE(tarife, 0) << k.toStdString();
    EXPECT_GT(k.indexOf(QStringLiteral("İşlem tamamlandı...")), tarife);
    EXPECT_TRUE(k.contains(QStringLiteral("==== Sonuç: tamamlandı"))) << k.toStdString();
}

}  // namespace
