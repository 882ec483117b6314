// The kept log on real files: every log line with its date and time behind a byte-order mark,
// notes for the file only, the outcome of a run, nothing secret, and the days it is kept.
// Also a run stopped at the person's request, and the run-mode words, compared exactly.
#include "core/CalismaKipi.h"
#include "core/Durdurma.h"
#include "core/Gunluk.h"
#include "core/Modul.h"
#include "common/TextFile.h"
#include "tests/support/TestPenceresi.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class GunlukTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestPenceresi pencere;

    QByteArray ham(const Gunluk& g) {
        QFile f(g.bugununDosyasi());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList satirlar(const Gunluk& g) { return common::readLines(g.bugununDosyasi()); }
    void eskiDosya(int gunOnce) {
        QDir().mkpath(dir.filePath(QStringLiteral("log")));
        QFile f(dir.filePath(QStringLiteral("log/kavandb-") +
                             QDate::currentDate().addDays(-gunOnce).toString(QStringLiteral("yyyy-MM-dd")) +
                             QStringLiteral(".log")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    bool eskiVar(int gunOnce) {
        return QFile::exists(dir.filePath(
            QStringLiteral("log/kavandb-") +
            QDate::currentDate().addDays(-gunOnce).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log")));
    }
};

TEST_F(GunlukTest, EveryLogLineOfTheModulGoesIntoTodaysFileWithItsTime) {
    Modul modul(dir.path(), pencere);
    Gunluk& g = modul.gunluk();
    g.basla(QStringLiteral("Pencere: Tüm Tabloları Güncelle"));
    modul.pencere.appendLog(QStringLiteral("GÜMRÜKLER tablosu verileri işleniyor..."));
    g.dosyaNotu(QStringLiteral("Gumrukler.txt: 3 satır okundu"));
    modul.pencere.confirm(QStringLiteral("Emin misiniz?"));
    g.bitir(modul.sonuc);

    EXPECT_EQ(pencere.log, QStringList{QStringLiteral("GÜMRÜKLER tablosu verileri işleniyor...")})
        << "the window's log is unchanged";
    EXPECT_TRUE(ham(g).startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
    const QStringList s = satirlar(g);
    ASSERT_EQ(s.size(), 5);
    static const QRegularExpression zaman(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  "));
    for (const QString& satir : s) EXPECT_TRUE(zaman.match(satir).hasMatch()) << satir.toStdString();
    EXPECT_TRUE(s[0].endsWith(QStringLiteral("==== Başladı: Pencere: Tüm Tabloları Güncelle")));
    EXPECT_TRUE(s[1].endsWith(QStringLiteral("  GÜMRÜKLER tablosu verileri işleniyor...")));
    EXPECT_TRUE(s[2].endsWith(QStringLiteral("[Gumrukler.txt: 3 satır okundu]")));
    EXPECT_TRUE(s[3].endsWith(QStringLiteral("[Soru: Emin misiniz? -> İptal]")));
    EXPECT_TRUE(s[4].contains(QStringLiteral("==== Sonuç: tamamlandı, süre: ")));

    // A second Modul (the next run) appends; a quiet run leaves nothing.
    Modul ikinci(dir.path(), pencere);
    ikinci.gunluk().basla(QStringLiteral("Ayarları Kaydet"));
    ikinci.gunluk().bitir(ikinci.sonuc);
    ikinci.gunluk().basla(QStringLiteral("KavanDB Kontrol"));
    ikinci.pencere.appendLog(QStringLiteral("KavanDB daha önceden oluşturulmamış"));
    ikinci.sonuc.hata(QStringLiteral("bir neden"));
    ikinci.gunluk().bitir(ikinci.sonuc);
    const QStringList t = satirlar(g);
    ASSERT_EQ(t.size(), 8);
    EXPECT_TRUE(t[5].endsWith(QStringLiteral("Başladı: KavanDB Kontrol")));
    EXPECT_TRUE(t[7].contains(QStringLiteral("==== Sonuç: HATA (bir neden), süre: ")));
}

TEST_F(GunlukTest, PasswordsAndConnectionStringsNeverReachTheFile) {
    Modul modul(dir.path(), pencere);
    modul.Sifre = QStringLiteral("Çok;Gizli");
    modul.Edit4 = QStringLiteral("YeniParola");
    const struct {
        QString satir;
        QString beklenen;
    } durumlar[] = {
        {"parola Çok;Gizli burada", "parola **** burada"},
        {"kutudaki YeniParola", "kutudaki ****"},
        {"Bağlanılamadı: Provider=SQLOLEDB.1;Password=x;Data Source=SRV", "Bağlanılamadı: (bağlantı bilgisi gizlendi)"},
        {"HATA: user id = sa; pwd=1", "HATA: (bağlantı bilgisi gizlendi)"},
        {"GUMRUKLER tablosu verileri işleniyor...", "GUMRUKLER tablosu verileri işleniyor..."},
    };
    for (const auto& d : durumlar) EXPECT_EQ(modul.gunluk().temizle(d.satir), d.beklenen) << d.satir.toStdString();
    modul.pencere.appendLog(QStringLiteral("Password=Çok;Gizli"));
    EXPECT_FALSE(QString::fromUtf8(ham(modul.gunluk())).contains(QStringLiteral("Gizli")));
}

TEST_F(GunlukTest, AFailureInsideNestedSequencesSaysWhereItStoppedAndWhatWasNotReached) {
    Modul modul(dir.path(), pencere);
    Gunluk& g = modul.gunluk();
    g.basla(QStringLiteral("KavanDB Oluştur"));
    try {
        Gunluk::Sira dis(g, QStringLiteral("Doldurma"), {"aktarım", "tarife", "yazılar"});
        dis.adim(0);
        Gunluk::Sira ic(g, QStringLiteral("Toplu aktarım"), {"A", "B", "C", "D"});
        ic.adim(0);
        ic.adim(1);
        throw std::runtime_error("B.txt bulunamadı");
    } catch (const std::exception& e) {
        g.bitir(modul.sonuc, QString::fromUtf8(e.what()));
    }
    const QStringList s = satirlar(g);
    ASSERT_EQ(s.size(), 6);
    EXPECT_TRUE(s[1].endsWith(QStringLiteral("[Durduğu yer: Toplu aktarım / B (2. adım / 4)]")));
    EXPECT_TRUE(s[2].endsWith(QStringLiteral("[Ulaşılmayan (Toplu aktarım): C, D]")));
    EXPECT_TRUE(s[3].endsWith(QStringLiteral("[Durduğu yer: Doldurma / aktarım (1. adım / 3)]")));
    EXPECT_TRUE(s[4].endsWith(QStringLiteral("[Ulaşılmayan (Doldurma): tarife, yazılar]")));
    EXPECT_TRUE(s[5].contains(QStringLiteral("==== Sonuç: HATA (B.txt bulunamadı), süre: ")));

    // A sequence left normally reports nothing.
    g.basla(QStringLiteral("ikinci"));
    {
        Gunluk::Sira sira(g, QStringLiteral("x"), {"a"});
        sira.adim(0);
    }
    g.bitir(modul.sonuc);
    EXPECT_EQ(satirlar(g).size(), 6);
}

// A stop asked through the front's Pencere (the window's close question): the kept log says
// where the run stopped and that it did not complete.
TEST_F(GunlukTest, AStopAskedThroughThePencereSaysWhereAndNeverCompleted) {
    struct Durduran : TestPenceresi {
        bool durdurulsunMu() override { return true; }
    } durduran;
    Modul modul(dir.path(), durduran);
    Gunluk& g = modul.gunluk();
    g.basla(QStringLiteral("Pencere: Tüm Tabloları Güncelle"));
    try {
        Gunluk::Sira sira(g, QStringLiteral("Tüm tablolar"), {"A", "B"});
        sira.adim(1);
        durmaNoktasi(modul.pencere);
        ADD_FAILURE() << "the stop point did not stop";
    } catch (const KomutDurduruldu&) {
        g.durduruldu();
    }
    const QStringList s = satirlar(g);
    ASSERT_EQ(s.size(), 4);
    EXPECT_TRUE(s[1].endsWith(QStringLiteral("[Durduğu yer: Tüm tablolar / B (2. adım / 2)]")));
    EXPECT_TRUE(s[2].endsWith(QStringLiteral("[Ulaşılmayan (Tüm tablolar): yok]")));
    EXPECT_TRUE(s[3].contains(QStringLiteral("==== Sonuç: kullanıcı isteğiyle durduruldu, tamamlanmadı, süre: ")));
}

TEST_F(GunlukTest, OldFilesAreKeptForTheSetNumberOfDays) {
    eskiDosya(89);
    eskiDosya(91);
    {
        Gunluk g(dir.path());
        EXPECT_EQ(g.saklamaGunu(), 90);
        g.satir(QStringLiteral("bir"));
    }
    EXPECT_TRUE(eskiVar(89));
    EXPECT_FALSE(eskiVar(91));

    common::writeLines(dir.filePath(QStringLiteral("gunluk.ini")), {"# gün", "saklama_gunu = 7"});
    eskiDosya(8);
    Gunluk g(dir.path());
    EXPECT_EQ(g.saklamaGunu(), 7);
    g.satir(QStringLiteral("iki"));
    EXPECT_FALSE(eskiVar(8));
    EXPECT_FALSE(eskiVar(89));
    EXPECT_TRUE(QFile::exists(g.bugununDosyasi()));

    common::writeLines(dir.filePath(QStringLiteral("gunluk.ini")), {"saklama_gunu=sıfır"});
    EXPECT_EQ(Gunluk(dir.path()).saklamaGunu(), 90);
}

TEST(CalismaKipi, WordsAreComparedExactly) {
    const struct {
        const char* kelime;
        KipKomutu komut;
    } durumlar[] = {
        {"GTIP", KipKomutu::Tarife},
        {"GTIPKAPAT", KipKomutu::Tarife},
        {"DEGISEN", KipKomutu::Degisen},
        {"DEGISENKAPAT", KipKomutu::Degisen},
        {"TUM", KipKomutu::Tum},
        {"TAMAMLAYICI", KipKomutu::Tamamlayici},
        {"gtip", KipKomutu::Yok},
        {"Degisen", KipKomutu::Yok},
        {"TÜM", KipKomutu::Yok},
        {" TUM", KipKomutu::Yok},
        {"", KipKomutu::Yok},
        {"TUMU", KipKomutu::Yok},
    };
    for (const auto& d : durumlar) EXPECT_EQ(kipKomutu(QString::fromUtf8(d.kelime)), d.komut) << d.kelime;
}

TEST(CalismaKipi, AnUnsetTariffHookRefusesAndRecordsTheFailure) {
    QTemporaryDir dir;
    TestPenceresi pencere;
    Modul modul(dir.path(), pencere);
    TarifeKomutu(modul);
    EXPECT_EQ(pencere.log,
              QStringList{QStringLiteral("HATA: GTIP tablosu güncellemesi bu sürümde henüz desteklenmiyor.")});
    EXPECT_EQ(modul.sonuc.durum(), Sonuc::Durum::Hata);
    EXPECT_FALSE(pencere.quitRequested);

    // Under GTIPKAPAT: then the changed tables, the pause (on the test's clock), and the end.
    modul.PARAMETRE = QStringLiteral("GTIPKAPAT");
    QStringList sira;
    modul.kancalar.GTIP2002Guncelle = [&](Modul&) { sira << "tarife"; };
    modul.kancalar.DegisenTablolariGuncelle = [&](Modul& m) {
        sira << "degisen";
        EXPECT_FALSE(pencere.quitRequested);
        m.pencere.appendLog(QStringLiteral("İşlem tamamlandı..."));
    };
    modul.bekle = [&](int ms) {
        EXPECT_FALSE(pencere.quitRequested) << "the pause comes before the end";
        sira << QStringLiteral("bekle %1").arg(ms);
    };
    TarifeKomutu(modul);
    EXPECT_EQ(sira, (QStringList{"tarife", "degisen", "bekle 2000"}));
    EXPECT_TRUE(pencere.quitRequested);
}

}  // namespace
