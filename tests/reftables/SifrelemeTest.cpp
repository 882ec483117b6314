// The data file encryption tool as the maintainer runs it: plain files of Tablolar/Acik
// scrambled into Tablolar and the client product's copy, read back by the import engine to the
// same rows; the two fixed files of the window's button; names and folders it refuses.
#include "tests/support/Ortam.h"

#include "common/TextFile.h"
#include "reftables/Aktarim.h"
#include "reftables/Sifreleme.h"

#include <QDir>
#include <QFile>

using namespace reftables;

namespace {

const AlanDilimleri kGumruk{{{true, "KODU", 1, 6}, {true, "ADI", 7, 99999}}};

class Sifreleme : public ReftablesOrtami {
protected:
    void SetUp() override {
        ReftablesOrtami::SetUp();
        ASSERT_TRUE(QDir(klasor.path()).mkpath("Tablolar/Acik"));
    }
    void acikDosya(const QString& ad, const QStringList& satirlar) {
        common::writeLines(klasor.filePath("Tablolar/Acik/" + ad), satirlar);
    }
    void istemciKlasoru() { ASSERT_TRUE(QDir(klasor.path()).mkpath("Velkora.exe/Tablolar")); }
    QByteArray baytlar(const QString& goreli) {
        QFile f(klasor.filePath(goreli));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList tablolar() { return QDir(klasor.filePath("Tablolar")).entryList(QDir::Files, QDir::Name); }
    QList<QStringList> gumrukler() { return satirlar("SELECT KODU, ADI, IPTAL FROM GUMRUKLER ORDER BY KODU"); }
};

TEST_F(Sifreleme, ScrambledFileReadsBackThroughTheImportToTheSameRows) {
    sql("create table GUMRUKLER (KODU varchar(6) not null, ADI varchar(60) null, IPTAL bit null, "
        "constraint PK_GUMRUKLER primary key (KODU))");
    acikDosya("Gumrukler.txt", {"010100İstanbul Havalimanı  ", "", "   ", "020100 Ankara Esenboğa",
                                "O'1   Tırnaklı \"kod\" \\ ~", "\t", "030100ÇĞİÖŞÜ çğıöşü"});
    istemciKlasoru();
    const QList<QStringList> beklenen = {{"010100", "İstanbul Havalimanı", "False"},
                                         {"020100", "Ankara Esenboğa", "False"},
                                         {"030100", "ÇĞİÖŞÜ çğıöşü", "False"},
                                         {"O'1", "Tırnaklı \"kod\" \\ ~", "False"}};

    DosyaSifrele(*modul, "Gumrukler.txt");
    const QByteArray ilk = baytlar("Tablolar/Gumrukler.txt");
    EXPECT_EQ(ilk, baytlar("Velkora.exe/Tablolar/Gumrukler.txt"));
    EXPECT_EQ(ilk.count("\r\n"), 4) << "blank lines are left out";
    DosyaAktar(*modul, "Gumrukler.txt", "GUMRUKLER", kGumruk, QString(), false);
    EXPECT_EQ(gumrukler(), beklenen);

    // Converted again: other bytes (new prefixes), the same rows.
    DosyaSifrele(*modul, "Gumrukler.txt");
    EXPECT_NE(baytlar("Tablolar/Gumrukler.txt"), ilk);
    DosyaAktar(*modul, "Gumrukler.txt", "GUMRUKLER", kGumruk, QString(), false);
    EXPECT_EQ(gumrukler(), beklenen);
    EXPECT_EQ(pencere.log,
              (QStringList{"Gumrukler.txt çevrimi tamamlandı", "GUMRUKLER tablosu verileri işleniyor...",
                           "Gumrukler.txt çevrimi tamamlandı", "GUMRUKLER tablosu verileri işleniyor..."}));
}

TEST_F(Sifreleme, NamesMatchWithoutRegardToCaseAndAnExistingFileIsReplacedNotTwinned) {
    acikDosya("gumrukler.TXT", {"010100Bir"});
    common::writeLines(klasor.filePath("Tablolar/GUMRUKLER.txt"), {"eski"});
    istemciKlasoru();
    DosyaSifrele(*modul, "Gumrukler.txt");
    EXPECT_EQ(tablolar(), QStringList{"GUMRUKLER.txt"});
    const QStringList yeni = common::readLines(klasor.filePath("Tablolar/GUMRUKLER.txt"));
    ASSERT_EQ(yeni.size(), 1);
    EXPECT_EQ(yeni[0].size(), 9 + 9);
    EXPECT_TRUE(QFile::exists(klasor.filePath("Velkora.exe/Tablolar/Gumrukler.txt")));
}

TEST_F(Sifreleme, ButtonConvertsItsTwoFilesAfterClearingTheLog) {
    acikDosya("BelgeKodlari.txt", {"0001Fatura"});
    acikDosya("Gumrukler.txt", {"010100Bir"});
    istemciKlasoru();
    pencere.appendLog("önceki iş");
    VeriDosyalariniSifrele(*modul);
    EXPECT_EQ(pencere.clearCount, 1);
    EXPECT_EQ(pencere.log, (QStringList{"BelgeKodlari.txt çevrimi tamamlandı", "Gumrukler.txt çevrimi tamamlandı"}));
    EXPECT_EQ(tablolar(), (QStringList{"BelgeKodlari.txt", "Gumrukler.txt"}));
}

TEST_F(Sifreleme, MissingSecondFolderStopsAfterTheFirstWriteWithoutTheLogLine) {
    acikDosya("BelgeKodlari.txt", {"0001Fatura"});
    acikDosya("Gumrukler.txt", {"010100Bir"});
    try {
        VeriDosyalariniSifrele(*modul);
        FAIL() << "the missing Velkora.exe/Tablolar must stop the command";
    } catch (const common::FileError& e) {
        EXPECT_EQ(e.message(), "Klasör bulunamadı: " + klasor.filePath("Velkora.exe/Tablolar"));
    }
    EXPECT_TRUE(pencere.log.isEmpty());
    EXPECT_EQ(tablolar(), QStringList{"BelgeKodlari.txt"}) << "the second file is not converted";
}

TEST_F(Sifreleme, MissingInputWritesNothing) {
    istemciKlasoru();
    try {
        DosyaSifrele(*modul, "Gumrukler.txt");
        FAIL() << "a missing input must fail";
    } catch (const common::FileError& e) {
        EXPECT_TRUE(e.message().startsWith("Dosya bulunamadı: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Gumrukler.txt"));
    }
    EXPECT_TRUE(tablolar().isEmpty());
    EXPECT_TRUE(QDir(klasor.filePath("Velkora.exe/Tablolar")).isEmpty());
    EXPECT_TRUE(pencere.log.isEmpty());
}

TEST_F(Sifreleme, NamesWithAFolderPartAreRefusedBeforeAnythingIsRead) {
    // Reachable through "..": a plain file in Tablolar and one beside the tool.
    acikDosya("Gumrukler.txt", {"010100Bir"});
    common::writeLines(klasor.filePath("Tablolar/Duz.txt"), {"düz"});
    common::writeLines(klasor.filePath("Disari.txt"), {"dışarı"});
    istemciKlasoru();
    const QByteArray duz = baytlar("Tablolar/Duz.txt");
    for (const QString& ad :
         {QString("../Duz.txt"), QString("../../Disari.txt"), QString("Acik/Gumrukler.txt"), QString(".."), QString(""),
          QString("..\\Duz.txt"), klasor.filePath("Tablolar/Acik/Gumrukler.txt")}) {
        try {
            DosyaSifrele(*modul, ad);
            ADD_FAILURE() << ad.toStdString() << " must be refused";
        } catch (const common::FileError& e) {
            EXPECT_TRUE(e.message().startsWith("Geçersiz dosya adı: \"" + ad + "\".")) << e.message().toStdString();
        }
    }
    EXPECT_EQ(tablolar(), QStringList{"Duz.txt"});
    EXPECT_EQ(baytlar("Tablolar/Duz.txt"), duz);
    EXPECT_TRUE(QDir(klasor.filePath("Velkora.exe/Tablolar")).isEmpty());
    EXPECT_TRUE(pencere.log.isEmpty());
}

}  // namespace
