// The special permits import: both tables emptied with one log line, whatever they held; a
// failure keeps both; and the fixed list table it passes on.
#include "tests/support/Ortam.h"

#include "db/DbError.h"
#include "reftables/Banka.h"
#include "reftables/OzelIzinler.h"

#include <QSet>

using namespace reftables;

namespace {

const QStringList kLogSatiri = {"ÖZEL İZİNLER tablosu verileri işleniyor..."};

class OzelIzinler : public ReftablesOrtami {
protected:
    // The tables as the schema script makes them.
    void tablolar() {
        sql("create table OZELBASLIK (OZELBASLIKID int identity(1,1) not null, LISTEKODU varchar(10) null, "
            "ADI varchar(255) null, constraint PK_OZELBASLIK primary key (OZELBASLIKID))");
        sql("create table OZEL (OZELID int identity(1,1) not null, LISTEKODU varchar(10) null, GTIP varchar(16) "
            "null, ACIKLAMA varchar(255) null, constraint PK_OZEL primary key (OZELID))");
    }
    int sayi(const QString& tablo) { return deger("SELECT COUNT(*) FROM " + tablo).toInt(); }
};

TEST_F(OzelIzinler, EmptiesBothTablesWithExactlyOneLogLine) {
    tablolar();
    sql("INSERT INTO OZELBASLIK (LISTEKODU, ADI) VALUES ('1048', 'Başlık'); "
        "INSERT INTO OZELBASLIK (LISTEKODU, ADI) VALUES ('1050', NULL)");
    for (int i = 0; i < 30; ++i) sql(QStringLiteral("INSERT INTO OZEL (LISTEKODU, GTIP) VALUES ('1048', '%1')").arg(i));
    pencere.setProgress(17);
    OzelIzinleriAktar(*modul);
    EXPECT_FALSE(modul->KavanDB.isOpen());
    EXPECT_EQ(sayi("OZELBASLIK"), 0);
    EXPECT_EQ(sayi("OZEL"), 0);
    EXPECT_EQ(pencere.allLog, kLogSatiri);
    EXPECT_EQ(pencere.progressPosition, 0);
    EXPECT_EQ(pencere.progressPositions, (QList<int>{17, 0}));
    EXPECT_GE(pencere.repaintCount, 1);

    OzelIzinleriAktar(*modul);  // on empty tables: nothing to delete, the line all the same
    EXPECT_EQ(sayi("OZELBASLIK") + sayi("OZEL"), 0);
    EXPECT_EQ(pencere.allLog, kLogSatiri + kLogSatiri);
}

TEST_F(OzelIzinler, TablesWithoutAKeyAndWithTwinRowsAreEmptiedToo) {
    sql("create table OZELBASLIK (LISTEKODU varchar(10) null, ADI varchar(255) null)");
    sql("create table OZEL (LISTEKODU varchar(10) null, GTIP varchar(16) null)");
    sql("INSERT INTO OZELBASLIK VALUES ('1048', 'a'); INSERT INTO OZELBASLIK VALUES ('1048', 'a'); "
        "INSERT INTO OZELBASLIK VALUES (NULL, NULL)");
    sql("INSERT INTO OZEL VALUES ('1048', NULL); INSERT INTO OZEL VALUES ('1048', NULL)");
    OzelIzinleriAktar(*modul);
    EXPECT_EQ(sayi("OZELBASLIK") + sayi("OZEL"), 0);
}

TEST_F(OzelIzinler, AMissingTableStopsTheCommandAndKeepsBothTables) {
    sql("create table OZELBASLIK (OZELBASLIKID int identity(1,1) not null, LISTEKODU varchar(10) null, "
        "constraint PK_OZELBASLIK primary key (OZELBASLIKID))");
    sql("INSERT INTO OZELBASLIK (LISTEKODU) VALUES ('1048')");
    EXPECT_THROW(OzelIzinleriAktar(*modul), db::DbError);
    modul->KavanDB.close();
    EXPECT_EQ(sayi("OZELBASLIK"), 1);
    EXPECT_EQ(pencere.allLog, kLogSatiri);
}

TEST(OzelIzinListeleri, TwentyThreeListsInTheirOrder) {
    const auto listeler = ozelIzinListeleri();
    ASSERT_EQ(listeler.size(), 23u);
    QStringList dosyalar;
    QSet<QString> farkli;
    for (const OzelIzinListesi& l : listeler) {
        const QString dosya = QString::fromUtf16(l.Dosya);
        const QString aciklama = QString::fromUtf16(l.Aciklama);
        dosyalar.append(dosya);
        farkli.insert(dosya);
        EXPECT_EQ(l.Posis, dosya == u"1053" ? 7 : 1) << dosya.toStdString();
        EXPECT_EQ(TurkceBuyukHarf(aciklama), aciklama) << dosya.toStdString();
        // Each ends with the gazette page, which is its list number's (1248IIA shares 1248's).
        EXPECT_TRUE(aciklama.endsWith("SAYFA:" + dosya.left(4))) << dosya.toStdString();
    }
    EXPECT_EQ(farkli.size(), 23);
    EXPECT_EQ(dosyalar.first(), "1048");
    EXPECT_EQ(dosyalar[16], "1248IIA");
    EXPECT_EQ(dosyalar.last(), "1262");
    QStringList sirali = dosyalar;
    sirali.sort();
    EXPECT_EQ(sirali, dosyalar) << "passed in ascending list order";
}

}  // namespace
