// Checking for and creating the database on the embedded server: exact log lines, odd names
// and folders, the refusal of an existing database, failures that must leave what is stored
// alone, and a full creation with the sample schema script.
#include "tests/support/Fixture.h"

#include "provisioning/Kolonlar.h"
#include "provisioning/Veritabani.h"

#include <QFileInfo>

namespace {

const QString kOlusturuldu = QStringLiteral(" veritabanı oluşturuldu...");
const QString kTablolar = QStringLiteral(" veritabanı tabloları başarılı bir şekilde oluşturuldu...");

QString dosyaIcerigi(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

using VeritabaniTest = ProvisioningTest;

TEST_F(VeritabaniTest, CheckLogsExactlyOneLineEitherWay) {
    pencere.appendLog(QStringLiteral("eski satır"));
    provisioning::VeritabaniKontrol(*modul);
    EXPECT_EQ(pencere.log, QStringList{QStringLiteral("KavanDB daha önceden oluşturulmamış")});

    // Without a single table, the creation stopped before its schema script.
    bosVeritabani(QStringLiteral("KavanDB"));
    provisioning::VeritabaniKontrol(*modul);
    EXPECT_EQ(pencere.log, QStringList{QStringLiteral(
                               "KavanDB oluşturulmuş ama kurulumu tamamlanmamış: \"Şema betiği\" adımında kalmış (1/6).")});
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Hata);

    // With tables and no set-up record: made before the record existed, and taken as finished.
    modul->sonuc.sifirla();
    hedefeBaglan();
    calistir(QStringLiteral("create table T (X int)"));
    modul->KavanDB.close();
    provisioning::VeritabaniKontrol(*modul);
    EXPECT_EQ(pencere.log, QStringList{QStringLiteral("KavanDB daha önceden oluşturulmuş")});
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Tamam);
    EXPECT_FALSE(modul->DBMaster.isOpen());
    EXPECT_FALSE(modul->MQuery.isOpen());
}

TEST_F(VeritabaniTest, CreatesOddNamesInAnOddFolderAndRunsTheScriptInThem) {
    kur(QStringLiteral("ara'klasör x"));
    betikYaz("create table T (X int)\ngo\n");
    for (const QString& ad : {QStringLiteral("Kavan DB"), QStringLiteral("Kavan]DB"), QStringLiteral("Kavan'DB")}) {
        const std::string etiket = ad.toStdString();
        veritabaniSec(ad);
        pencere.appendLog(QStringLiteral("önceki"));
        provisioning::VeritabaniOlustur(*modul);

        // The population follows (its steps are not hooked in here).
        EXPECT_EQ(pencere.log.mid(0, 2), (QStringList{ad + kOlusturuldu, ad + kTablolar})) << etiket;
        const QString veri =
            QDir::toNativeSeparators(klasor + QStringLiteral("/data/") + ad + QStringLiteral("_Dat.mdf"));
        EXPECT_TRUE(QFileInfo(veri).isFile()) << etiket;
        EXPECT_TRUE(QFileInfo(klasor + QStringLiteral("/data/") + ad + QStringLiteral("_Log.ldf")).isFile()) << etiket;
        EXPECT_TRUE(provisioning::DbExists(*modul, ad)) << etiket;
        EXPECT_FALSE(modul->DBMaster.isOpen()) << etiket;

        masterBaglantisiniKur(*modul);
        modul->MQuery.setSql(QStringLiteral("select filename from sysdatabases where name = :ad"));
        modul->MQuery.setParameter(QStringLiteral("ad"), ad);
        modul->MQuery.open();
        EXPECT_EQ(modul->MQuery.asString(QStringLiteral("filename")), veri) << etiket;
        modul->MQuery.close();
        modul->DBMaster.close();

        // The script's table went into the new database through its bracketed name.
        hedefeBaglan();
        EXPECT_TRUE(provisioning::TabloVar(*modul, QStringLiteral("T"))) << etiket;
        modul->KavanDB.close();
    }
}

// Without the delivery's folder or its schema script nothing is created: an empty database
// left registered would be refused by every later creation.
TEST_F(VeritabaniTest, WithoutTablolarOrTheScriptNothingIsCreated) {
    struct Durum {
        const char* ad;
        bool tablolar;
        QString mesaj;
    };
    const Durum durumlar[] = {
        {"no Tablolar", false,
         QStringLiteral("HATA: Tablolar klasörü bulunamadı: ") +
             QDir::toNativeSeparators(klasor + QStringLiteral("/Tablolar"))},
        {"no script", true,
         QStringLiteral("HATA: Şema betiği bulunamadı: ") +
             QDir::toNativeSeparators(klasor + QStringLiteral("/Tablolar/KavanDB.sql"))},
    };
    for (const Durum& d : durumlar) {
        if (d.tablolar) {
            ASSERT_TRUE(QDir().mkpath(klasor + QStringLiteral("/Tablolar")));
        }
        pencere.log = QStringList{QStringLiteral("önceki")};
        provisioning::VeritabaniOlustur(*modul);
        ASSERT_EQ(pencere.log.size(), 1) << d.ad;
        EXPECT_EQ(pencere.log[0], d.mesaj + QStringLiteral(". KavanDB veritabanı oluşturulmadı; teslimatı aracın "
                                                           "klasöründeki Tablolar klasörüne koyup yeniden deneyin."))
            << d.ad;
        EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Hata) << d.ad;
        modul->sonuc.sifirla();
        EXPECT_FALSE(provisioning::DbExists(*modul, QStringLiteral("KavanDB"))) << d.ad;
        EXPECT_FALSE(QFileInfo::exists(klasor + QStringLiteral("/data/KavanDB_Dat.mdf"))) << d.ad;
    }

    // An empty script is a script: creation goes on to the population.
    betikYaz("");
    provisioning::VeritabaniOlustur(*modul);
    EXPECT_EQ(pencere.log.mid(0, 3),
              (QStringList{
                  QStringLiteral("KavanDB") + kOlusturuldu, QStringLiteral("KavanDB") + kTablolar,
                  QStringLiteral(
                      "UYARI: Tablo veri aktarım işlemleri uzun sürebilir.Lütfen İŞLEM TAMAM a kadar bekleyiniz...")}));
    EXPECT_TRUE(QFileInfo(klasor + QStringLiteral("/data")).isDir());
}

// A database box left empty (or naming master) never lets a command write into master: the
// target connection refuses to open, and master keeps only its own objects.
TEST_F(VeritabaniTest, TheTargetNeverFallsBackOnMaster) {
    betikYaz("create table VERGILER (KODU varchar(4) not null)\ngo\n");
    bosVeritabani(QStringLiteral("KavanDB"));
    for (const QString& kutu : {QString(), QStringLiteral("master"), QStringLiteral(" Master ")}) {
        modul->Edit2 = kutu;
        VeritabaniAdiDegisti(*modul);
        try {
            provisioning::CreateTables(*modul);
            ADD_FAILURE() << kutu.toStdString() << ": the script ran";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("yazmaz"))) << e.message().toStdString();
        }
    }
    masterBaglantisiniKur(*modul);
    db::Query q(modul->DBMaster);
    q.setSql(QStringLiteral("select count(*) as N from sysobjects where name = 'VERGILER'"));
    q.open();
    EXPECT_EQ(q.asString(QStringLiteral("N")), QStringLiteral("0"));
    q.close();
    modul->DBMaster.close();
}

TEST_F(VeritabaniTest, RefusesAnExistingDatabaseAndKeepsItsData) {
    betikYaz("");
    provisioning::VeritabaniOlustur(*modul);
    hedefeBaglan();
    calistir(QStringLiteral("create table T (KODU varchar(4) not null)"));
    calistir(QStringLiteral("insert into T (KODU) values ('1')"));
    // The population's steps are not hooked in here, so the set-up never finished by itself.
    calistir(QStringLiteral("update KAVANDB_KURULUM set TAMAMLANDI = 1"));
    modul->KavanDB.close();

    pencere.log = QStringList{QStringLiteral("önceki")};
    provisioning::VeritabaniOlustur(*modul);
    EXPECT_EQ(
        pencere.log,
        (QStringList{QStringLiteral("önceki"),
                     QStringLiteral("HATA: KavanDB veritabanı daha önceden oluşturulmuş! Tekrar oluşturulamaz...")}));
    hedefeBaglan();
    EXPECT_EQ(sorgu(QStringLiteral("select KODU from T")), QStringList{QStringLiteral("1")});
}

TEST_F(VeritabaniTest, FailedCreateStopsBeforeTheCreatedLineAndLeavesFilesAlone) {
    betikYaz("");
    QDir().mkpath(klasor + QStringLiteral("/data"));
    QFile mevcut(klasor + QStringLiteral("/data/KavanDB_Dat.mdf"));
    ASSERT_TRUE(mevcut.open(QIODevice::WriteOnly));
    mevcut.write("başkasının dosyası");
    mevcut.close();

    EXPECT_THROW(provisioning::VeritabaniOlustur(*modul), db::DbError);
    EXPECT_TRUE(pencere.log.filter(QStringLiteral("oluşturuldu")).isEmpty());
    EXPECT_EQ(dosyaIcerigi(mevcut.fileName()), QStringLiteral("başkasının dosyası"));
    EXPECT_FALSE(provisioning::DbExists(*modul, QStringLiteral("KavanDB")));
}

TEST_F(VeritabaniTest, DataThatIsNotAFolderFailsWithAClearError) {
    betikYaz("");
    QFile engel(klasor + QStringLiteral("/data"));
    ASSERT_TRUE(engel.open(QIODevice::WriteOnly));
    engel.write("klasör değil");
    engel.close();

    try {
        provisioning::VeritabaniOlustur(*modul);
        ADD_FAILURE() << "creation went on without a data folder";
    } catch (const db::DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(dosyaIcerigi(engel.fileName()), QStringLiteral("klasör değil"));
}

TEST_F(VeritabaniTest, UnreachableServerStopsBothCommandsWithItsName) {
    modul->Edit1 = QStringLiteral("UZAKSUNUCU\\SQL");
    pencere.appendLog(QStringLiteral("önceki"));
    try {
        provisioning::VeritabaniKontrol(*modul);
        ADD_FAILURE() << "no error for an unreachable server";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("UZAKSUNUCU\\SQL"))) << e.message().toStdString();
    }
    EXPECT_TRUE(pencere.log.isEmpty());  // the check clears first
    EXPECT_THROW(provisioning::VeritabaniOlustur(*modul), db::DbError);
    EXPECT_TRUE(pencere.log.isEmpty());
}

// Every table the sample script must leave, and the widenings the import later runs on it.
TEST_F(VeritabaniTest, SampleScriptCreatesTheClientTablesReadyForTheirWidening) {
    QFile ornek(QStringLiteral(KAVAN_SAMPLE_SCRIPT));
    ASSERT_TRUE(ornek.open(QIODevice::ReadOnly));
    betikYaz(ornek.readAll());

    provisioning::VeritabaniOlustur(*modul);
    EXPECT_EQ(pencere.log.mid(0, 2),
              (QStringList{QStringLiteral("KavanDB") + kOlusturuldu, QStringLiteral("KavanDB") + kTablolar}));

    hedefeBaglan();
    const char* tablolar[] = {"ALICISATICIILISKILERI",
                              "ANTREPOLAR",
                              "BANKALAR",
                              "BASITUSULKODLARI",
                              "BELGEKODLARI",
                              "BEYANTURLERI",
                              "DOVIZCINSLERI",
                              "EKKODLAR",
                              "GUMRUKLER",
                              "LIMANLAR",
                              "MUAFIYETLER",
                              "ODEMEARACLARI",
                              "ODEMESEKILLERI",
                              "OLCUBIRIMLERI",
                              "OZELLIKLER",
                              "OZETBEYANTURLERI",
                              "REJIMKODLARI",
                              "TASIMAARACLARI",
                              "TASIMASEKILLERI",
                              "TEMINATTURLERI",
                              "TESLIMSEKILLERI",
                              "ULKELER",
                              "ULUSLARARASIANLASMALAR",
                              "SOZLESMETURLERI",
                              "ACTIVKEY",
                              "SABITLER",
                              "OZELBASLIK",
                              "OZEL",
                              "DOSYALAR",
                              "YAZILAR"};
    for (const char* t : tablolar) EXPECT_TRUE(provisioning::TabloVar(*modul, QString::fromLatin1(t))) << t;
    EXPECT_EQ(sorgu(QStringLiteral("select DBVERSION from SABITLER")), QStringList{QStringLiteral("512")});

    using provisioning::KolonDegistir;
    const QString bos;
    KolonDegistir(*modul, "MUAFIYETLER", "KODU", 6, 7, "NOT NULL", true, "PK_MUAFIYETLER");
    KolonDegistir(*modul, "MUAFIYETLER", "KODU", 7, 10, "NOT NULL", true, "PK_MUAFIYETLER");
    calistir("ALTER TABLE [dbo].[BASITUSULKODLARI] DROP CONSTRAINT PK_BASITUSULKODLARI");
    KolonDegistir(*modul, "BASITUSULKODLARI", "KODU", 2, 3, "not null", false, bos);
    calistir("ALTER TABLE [dbo].[BASITUSULKODLARI] ADD CONSTRAINT PK_BASITUSULKODLARI PRIMARY KEY nonclustered (KODU)");
    KolonDegistir(*modul, "ODEMEARACLARI", "KODU", 1, 3, "NOT NULL", false, bos);
    KolonDegistir(*modul, "OLCUBIRIMLERI", "KODU", 3, 4, "NOT NULL", false, bos);
    KolonDegistir(*modul, "ULUSLARARASIANLASMALAR", "KODU", 5, 10, "NOT NULL", true, "PK_ULUSLARARASIANLASMALAR");
    KolonDegistir(*modul, "SOZLESMETURLERI", "ADI", 100, 255, "NULL", false, bos);
    KolonDegistir(*modul, "BANKALAR", "SUBE", 35, 50, "NULL", false, bos);
    KolonDegistir(*modul, "ODEMESEKILLERI", "KODU", 1, 2, "NOT NULL", true, "PK_ODEMESEKILLERI");
    KolonDegistir(*modul, "DOSYALAR", "ODEMESEKLIKODU", 1, 2, "NULL", false, bos);

    const struct {
        const char* tablo;
        const char* kolon;
        const char* boy;
    } sonuc[] = {
        {"MUAFIYETLER", "KODU", "10"},  {"BASITUSULKODLARI", "KODU", "3"},        {"ODEMEARACLARI", "KODU", "3"},
        {"OLCUBIRIMLERI", "KODU", "4"}, {"ULUSLARARASIANLASMALAR", "KODU", "10"}, {"SOZLESMETURLERI", "ADI", "255"},
        {"BANKALAR", "SUBE", "50"},     {"ODEMESEKILLERI", "KODU", "2"},          {"DOSYALAR", "ODEMESEKLIKODU", "2"}};
    for (const auto& s : sonuc) {
        EXPECT_EQ(sorgu(QStringLiteral("select length from syscolumns where id = object_id('%1') and name = '%2'")
                            .arg(QLatin1String(s.tablo), QLatin1String(s.kolon))),
                  QStringList{QString::fromLatin1(s.boy)})
            << s.tablo;
    }
}

}  // namespace
