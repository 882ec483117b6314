// The update commands end to end: the single-table command's answers, the changed-tables and
// bulk sequences over the sample delivery (scrambled here with the cipher), their log lines,
// progress and deviations, and a sequence stopping at a missing file.
#include "tests/support/Ortam.h"

#include "db/DbError.h"
#include "common/Paths.h"
#include "common/TextFile.h"
#include "reftables/Komutlar.h"
#include "reftables/Semalar.h"
#include "provisioning/Veritabani.h"

#include <QDir>
#include <QFile>

using namespace reftables;

namespace {

// Runs the update commands end to end against a database set up by the ReftablesOrtami base.
// ornekTeslimat puts the sample delivery into the tool folder's Tablolar, and tablolariKur creates
// the tables the catalogue imports but the schema step does not. The tests then call
// TekTabloGuncelle, DegisenTablolariGuncelle, TopluAktar and TumTablolariGuncelle. Results are
// read back from the test window's log, questions and progress records, from the module's Sonuc
// state, and from the tables by SQL. Tables and files must be in place before a command runs, and
// a question with no queued answer counts as declined, as the cancel test shows.
QString q(const char16_t* s) { return QString::fromUtf16(s); }

class Komutlar : public ReftablesOrtami {
protected:
    // The sample delivery's plain sources, scrambled into this tool folder's Tablolar.
    void ornekTeslimat() {
        // KAVAN_ORNEK_ACIK is a macro path to the plain sample files; an empty folder fails at
        // once instead of letting later checks pass on no data.
        const QDir acik(QStringLiteral(KAVAN_ORNEK_ACIK));
        const QStringList adlar = acik.entryList({QStringLiteral("*.txt")}, QDir::Files);
        ASSERT_FALSE(adlar.isEmpty());
        for (const QString& ad : adlar) veriDosyasi(ad, common::readLines(acik.filePath(ad)));
    }

    // Every table the catalogue imports that the schema step does not create, with its slot
    // columns as text; DRV_ tables only when asked.
    void tablolariKur(bool drvDahil = false) {
        // Names of tables that a schema create action makes, which this helper must not create
        // again.
        QSet<QString> semadaOlusan;
        for (const SemaEylemi& e : semaEylemleri())
            if (e.tur == SemaEylemTuru::Olustur) semadaOlusan.insert(q(e.tablo));
        // kurulan keeps a table named by several rows from being created twice.
        QSet<QString> kurulan;
        for (const KatalogSatiri& s : TabloKatalogu::satirlar()) {
            const QString tablo = q(s.tablo);
            if (s.tur == GirisTuru::Tarife || semadaOlusan.contains(tablo) || kurulan.contains(tablo)) continue;
            if (s.tur == GirisTuru::Kosullu && !drvDahil) continue;
            // Columns follow slots 1 to 4: KODU is varchar(30), each named slot except ADRES
            // becomes varchar(255), then IPTAL and a primary key on KODU; a row with KODU and ADI
            // slots gives KODU, ADI and IPTAL.
            QString metin = QStringLiteral("create table [%1] (KODU varchar(30) not null").arg(tablo);
            for (int i = 1; i < 5; ++i)
                if (*s.dilimler[i].FieldName && q(s.dilimler[i].FieldName) != QLatin1String("ADRES"))
                    metin += QStringLiteral(", [%1] varchar(255) null").arg(q(s.dilimler[i].FieldName));
            metin += QStringLiteral(", IPTAL bit null, constraint PK_%1 primary key (KODU))").arg(tablo);
            sql(metin);
            kurulan.insert(tablo);
        }
    }

    // Reads the count back through deger as a number.
    int satirSayisi(const QString& tablo) { return deger(QStringLiteral("SELECT COUNT(*) FROM ") + tablo).toInt(); }

    // Takes the first word of each 'tablosu verileri işleniyor...' line, the table name, so the
    // order of imports can be compared.
    QStringList islenenTablolar() const {
        QStringList out;
        for (const QString& satir : pencere.log)
            if (satir.endsWith(QStringLiteral(" tablosu verileri işleniyor..."))) out.append(satir.section(u' ', 0, 0));
        return out;
    }

    // Catalogue positions of Gümrükler Tablosu and DRV_Plant, passed with their captions.
    static constexpr int kGumrukler = 8;
    static constexpr int kDrvPlant = 49;
};

}  // namespace

// A blank caption at position -1 matches no entry: nothing is asked, and the earlier log line
// stays.
TEST_F(Komutlar, SingleTableWithNoEntryDoesNothing) {
    pencere.appendLog(QStringLiteral("önceki satır"));
    TekTabloGuncelle(*modul, QStringLiteral(" \t"), -1);
    EXPECT_EQ(pencere.log, QStringList{"önceki satır"});
    EXPECT_TRUE(pencere.questions.isEmpty());
}

// The database check comes before the question: the log is replaced by one error line, which also
// becomes the Sonuc reason.
TEST_F(Komutlar, SingleTableWithoutTheDatabaseSaysSoAndAsksNothing) {
    pencere.appendLog(QStringLiteral("önceki satır"));
    modul->ActiveDatabaseName = QStringLiteral("YOKDB");
    TekTabloGuncelle(*modul, QStringLiteral("Gümrükler Tablosu"), kGumrukler);
    EXPECT_EQ(pencere.log, QStringList{"YOKDB veritabanı oluşturulmamış! Tablo güncelleme yapılamaz..."});
    EXPECT_TRUE(pencere.questions.isEmpty());
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Hata);
    EXPECT_EQ(modul->sonuc.neden(), pencere.log.first());
}

// No answer is queued, so the question is declined: the log is cleared, the table stays empty and
// Sonuc records a cancel.
TEST_F(Komutlar, SingleTableCancelledLeavesAnEmptyLogAndTheTable) {
    tablolariKur();
    ornekTeslimat();
    pencere.appendLog(QStringLiteral("önceki satır"));
    TekTabloGuncelle(*modul, QStringLiteral("Gümrükler Tablosu"), kGumrukler);
    EXPECT_EQ(pencere.questions, QStringList{"Gümrükler Tablosu' nu güncellemek istiyor musunuz?"});
    EXPECT_TRUE(pencere.log.isEmpty());
    EXPECT_EQ(satirSayisi("GUMRUKLER"), 0);
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Iptal);
}

// Once accepted, the entry imports GUMRUKLER from the scrambled sample, with Turkish letters
// intact.
TEST_F(Komutlar, SingleTableImportsTheChosenEntry) {
    tablolariKur();
    ornekTeslimat();
    pencere.answers = {true};
    TekTabloGuncelle(*modul, QStringLiteral("Gümrükler Tablosu"), kGumrukler);
    EXPECT_EQ(pencere.log, (QStringList{"GUMRUKLER tablosu verileri işleniyor...", "Aktarım işlemi tamamlandı..."}));
    EXPECT_EQ(deger("SELECT ADI FROM GUMRUKLER WHERE KODU = '340100'").toString(),
              QStringLiteral("İstanbul Gümrük Müdürlüğü"));
}

// A conditional DRV_ entry needs both its table and its file; otherwise it logs the refusal and
// then the completion line, and records an error.
TEST_F(Komutlar, SingleTableRefusesAConditionalEntryUnlessTableAndFileAreThere) {
    const QStringList ret{"HATA: (DRV_PLANT) Bu tabloyu yükleyemezsiniz! Sadece Dorvel kullanıcıları içindir.",
                          "Aktarım işlemi tamamlandı..."};
    // No table: refused, whether or not the file is there.
    ornekTeslimat();
    pencere.answers = {true};
    TekTabloGuncelle(*modul, QStringLiteral("DRV_Plant"), kDrvPlant);
    EXPECT_EQ(pencere.log, ret);
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Hata);
    // Resets Sonuc; the second refusal below records the error again, and the later success does
    // not clear it.
    modul->sonuc.sifirla();

    // Table there, file missing: refused the same way.
    tablolariKur(true);
    // Removes any DRV_Plant file under Tablolar so that only the table is present.
    QFile::remove(klasor.filePath(QStringLiteral("Tablolar/DRV_Plant.txt")));
    pencere.answers = {true};
    TekTabloGuncelle(*modul, QStringLiteral("DRV_Plant"), kDrvPlant);
    EXPECT_EQ(pencere.log, ret);

    // Both there: imported.
    veriDosyasi("drv_plant.TXT", {"TR01 İstanbul merkez tesis"});
    pencere.answers = {true};
    TekTabloGuncelle(*modul, QStringLiteral("DRV_Plant"), kDrvPlant);
    EXPECT_EQ(pencere.log, (QStringList{"DRV_PLANT tablosu verileri işleniyor...", "Aktarım işlemi tamamlandı..."}));
    EXPECT_EQ(satirSayisi("DRV_PLANT"), 1);
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Hata) << "the earlier refusal stays recorded";
}

// Without the tariff update the entry refuses and never logs a completion it did not do.
TEST_F(Komutlar, SingleTableTariffEntryRunsTheTariffUpdateOrSaysItIsMissing) {
    // Without a GTIP2002Guncelle hook the tariff entry logs that it is unsupported and records an
    // error, with no completion line.
    pencere.answers = {true};
    TekTabloGuncelle(*modul, QStringLiteral("GTIP Tablosu"), 26);
    EXPECT_EQ(pencere.log, QStringList{"HATA: GTIP tablosu güncellemesi bu sürümde henüz desteklenmiyor."});
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Hata);

    int tarife = 0;
    // With the hook set it runs exactly once, and the completion line follows.
    modul->kancalar.GTIP2002Guncelle = [&](Modul&) { ++tarife; };
    pencere.answers = {true};
    TekTabloGuncelle(*modul, QStringLiteral("GTIP Tablosu"), 26);
    EXPECT_EQ(tarife, 1);
    EXPECT_EQ(pencere.log, QStringList{"Aktarım işlemi tamamlandı..."});
}

// The first answer confirms the entry and the second declines the hook's own question; Sonuc ends
// as cancelled, yet the completion line is still logged.
TEST_F(Komutlar, SingleTableTariffEntryRunsTheTariffUpdateEvenWhenItIsDeclined) {
    int cagri = 0;
    modul->kancalar.GTIP2002Guncelle = [&](Modul& m) {
        ++cagri;
        if (!m.pencere.confirm(QStringLiteral("tarife sorusu"))) m.sonuc.iptal();
    };
    pencere.answers = {true, false};
    TekTabloGuncelle(*modul, QStringLiteral("GTIP Tablosu"), 26);
    EXPECT_EQ(cagri, 1);
    EXPECT_EQ(pencere.questions, (QStringList{"GTIP Tablosu' nu güncellemek istiyor musunuz?", "tarife sorusu"}));
    EXPECT_EQ(pencere.log, QStringList{"Aktarım işlemi tamamlandı..."});
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Iptal);
}

// Both code columns start one character wide; the pre-steps widen both to 2 and keep the primary
// key, so the two-character code '10' can be stored.
TEST_F(Komutlar, OdemeSekilleriPreStepsWidenBothColumnsAndKeepTheKey) {
    sql("create table ODEMESEKILLERI (KODU varchar(1) not null, ADI varchar(60) null, IPTAL bit null, "
        "constraint PK_ODEMESEKILLERI primary key (KODU))");
    sql("create table DOSYALAR (DOSYANO varchar(20) not null, ODEMESEKLIKODU varchar(1) null)");
    ornekTeslimat();
    pencere.answers = {true};
    TekTabloGuncelle(*modul, QStringLiteral("Ödeme Şekilleri Tablosu"), 14);
    EXPECT_EQ(kolonBoyu("ODEMESEKILLERI", "KODU"), 2);
    EXPECT_EQ(kolonBoyu("DOSYALAR", "ODEMESEKLIKODU"), 2);
    EXPECT_TRUE(anahtarVar("PK_ODEMESEKILLERI"));
    EXPECT_EQ(deger("SELECT ADI FROM ODEMESEKILLERI WHERE KODU = '10'").toString(),
              QStringLiteral("FİNANSAL KİRALAMA"));
}

// The changed-tables command imports its three tables in order and ends with İşlem tamamlandı...;
// it asks the window to quit only when PARAMETRE is DEGISENKAPAT.
TEST_F(Komutlar, ChangedTablesImportsThreeTablesAndEndsTheToolOnlyWhenAsked) {
    tablolariKur();
    ornekTeslimat();
    DegisenTablolariGuncelle(*modul);
    EXPECT_EQ(pencere.log,
              (QStringList{"BELGEKODLARI tablosu verileri işleniyor...", "GUMRUKLER tablosu verileri işleniyor...",
                           "MUAFIYETLER tablosu verileri işleniyor...", "İşlem tamamlandı..."}));
    EXPECT_FALSE(pencere.quitRequested);
    EXPECT_GT(satirSayisi("MUAFIYETLER"), 0);

    modul->PARAMETRE = QStringLiteral("DEGISENKAPAT");
    DegisenTablolariGuncelle(*modul);
    EXPECT_TRUE(pencere.quitRequested);
}

// The range is set once to 0..39, the bar visits every position from 0 to 39 with one repaint
// each, and each of the 39 entries logs exactly one line.
TEST_F(Komutlar, BulkImportWalksItsSequenceWithTheProgressBar) {
    tablolariKur();
    ornekTeslimat();
    TopluAktar(*modul);
    EXPECT_EQ(pencere.progressRanges, (QList<QPair<int, int>>{{0, 39}}));
    QList<int> yerler;
    for (int i = 0; i <= 39; ++i) yerler.append(i);
    EXPECT_EQ(pencere.progressPositions, yerler);
    EXPECT_EQ(pencere.repaintCount, 40);
    QStringList beklenen;
    for (const KatalogGirisi& g : TabloKatalogu::dizi(KatalogKomutu::Yigin)) beklenen.append(g.TableName);
    EXPECT_EQ(islenenTablolar(), beklenen);
    EXPECT_EQ(pencere.log.size(), 39);
    // Bulk deviations: a one-character payment means key, the names from column 9 on.
    EXPECT_EQ(deger("SELECT ADI FROM ODEMEARACLARI WHERE KODU = '3'").toString(), QStringLiteral("KREDİ KARTI"));
    EXPECT_EQ(deger("SELECT ADI FROM OZETBEYANTURLERI WHERE KODU = 'COB001'").toString(),
              QStringLiteral("Çıkış özet beyanı"));
    EXPECT_GT(satirSayisi("LIMANLAR"), 0);
    EXPECT_GT(satirSayisi("OLCUBIRIMLERI"), 0);
    // Every imported EKKODLAR row leaves IPTAL NULL.
    EXPECT_EQ(deger("SELECT COUNT(*) FROM EKKODLAR WHERE IPTAL IS NULL").toInt(), satirSayisi("EKKODLAR"));
    // ADRES reads back as an empty QVariant for this bank row.
    EXPECT_EQ(deger("SELECT ADRES FROM BANKALAR WHERE KODU = '001000000018'"), QVariant());
}

// The all-tables run processes 49 tables, imports BIRLIKKODLARI once, leaves EKKODLAR out, and
// skips conditional entries whose tables are missing without a log line; the TamamlayiciBilgiYukle
// hook logs just before the final line.
TEST_F(Komutlar, AllTablesSkipsMissingConditionalEntriesSilently) {
    tablolariKur();
    ornekTeslimat();
    modul->kancalar.TamamlayiciBilgiYukle = [](Modul& m) { m.pencere.appendLog(QStringLiteral("tamamlayıcı")); };
    TumTablolariGuncelle(*modul);
    EXPECT_EQ(islenenTablolar().size(), 49);
    EXPECT_EQ(pencere.log.mid(pencere.log.size() - 2), (QStringList{"tamamlayıcı", "İşlem tamamlandı..."}));
    EXPECT_EQ(islenenTablolar().count(QStringLiteral("BIRLIKKODLARI")), 1);
    EXPECT_FALSE(islenenTablolar().contains(QStringLiteral("EKKODLAR")));
    // The all-tables layout of OZELLIKLER cuts the name from column 4.
    EXPECT_EQ(deger("SELECT ADI FROM OZELLIKLER WHERE KODU = '01'").toString(), QStringLiteral("Normal beyan"));
}

// With BirlikKodlari.txt gone the bulk run throws FileError at index 36: the bar stopped at 36
// after 36 tables, and rows already stored, such as GENELSEKRETERLIKLER, remain.
TEST_F(Komutlar, SequenceStopsAtAMissingFileAndKeepsWhatWasStored) {
    tablolariKur();
    ornekTeslimat();
    QFile::remove(klasor.filePath(QStringLiteral("Tablolar/BirlikKodlari.txt")));
    EXPECT_THROW(TopluAktar(*modul), common::FileError);
    EXPECT_EQ(pencere.progressPosition, 36);
    EXPECT_EQ(islenenTablolar().size(), 36);
    EXPECT_GT(satirSayisi("GENELSEKRETERLIKLER"), 0);
    EXPECT_EQ(satirSayisi("BIRLIKKODLARI"), 0);

    pencere.clearLog();
    modul->kancalar.TamamlayiciBilgiYukle = [](Modul& m) { m.pencere.appendLog(QStringLiteral("tamamlayıcı")); };
    // The all-tables run stops the same way, after 27 tables, before the completion hook and the
    // final line.
    EXPECT_THROW(TumTablolariGuncelle(*modul), common::FileError);
    EXPECT_EQ(islenenTablolar().size(), 27);
    EXPECT_FALSE(pencere.log.contains(QStringLiteral("tamamlayıcı")));
    EXPECT_NE(pencere.log.last(), QStringLiteral("İşlem tamamlandı..."));
}

// Builds the schema from the sample SQL script with CreateTables, then runs the bulk and
// all-tables imports over the sample delivery; both must finish, with MUAFIYETLER.KODU 10 wide and
// 20 GUMRUKLER rows with IPTAL 0.
TEST_F(Komutlar, SampleDeliveryFitsTheSampleSchema) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVAN_ORNEK_SEMA), klasor.filePath(QStringLiteral("Tablolar/KavanDB.sql"))));
    ASSERT_TRUE(provisioning::CreateTables(*modul)) << pencere.log.join(u'\n').toStdString();
    ornekTeslimat();
    // Clears the schema step's log, so the last line checked belongs to the imports.
    pencere.clearLog();
    TopluAktar(*modul);
    TumTablolariGuncelle(*modul);
    EXPECT_EQ(pencere.log.last(), QStringLiteral("İşlem tamamlandı..."));
    EXPECT_EQ(kolonBoyu("MUAFIYETLER", "KODU"), 10);
    EXPECT_EQ(deger("SELECT ADI FROM MUAFIYETLER WHERE KODU = 'KKDF-HARIC'").toString(),
              QStringLiteral("Kaynak kullanımı destekleme fonundan muaf"));
    EXPECT_EQ(deger("SELECT COUNT(*) FROM GUMRUKLER WHERE IPTAL = 0").toInt(), 20);
}
