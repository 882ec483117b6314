// The bank file normaliser: the line layout and its odd lines as a table of cases, the stable
// sort by character code, the Turkish upper case, and the command on real files in the current
// folder, whose output becomes the BANKALAR table once scrambled.
#include "tests/support/Ortam.h"

#include "common/TextFile.h"
#include "reftables/Banka.h"
#include "reftables/Katalog.h"
#include "reftables/Komutlar.h"
#include "reftables/Sifreleme.h"

#include <QDir>
#include <QFile>

using namespace reftables;

namespace {

// Tests the bank list normaliser at three levels. bankaSatiri turns one raw line into a fixed
// 82-character record: a 12-character code and two 35-character name fields. bankaListesi sorts
// such records stably by the code's code page 1254 order, and TurkceBuyukHarf and HarfBuyut give
// the upper case used for the names. The BankaKomutu fixture runs BankaDosyasiDuzenle on
// Bankalar.txt in a temporary current folder and checks the Bankalar2.txt it writes and the log.
// It then scrambles that output with DosyaSifrele and imports it into BANKALAR through the
// catalogue entry.
QString bosluk(int n) { return QString(n, u' '); }
// Fits a name to the 35-character field: shorter text is padded with spaces and longer text is
// cut, since the true flag truncates; the fixed 82-character size checked below only adds up with
// this width.
QString alan(const QString& s) { return s.leftJustified(kBankaAlanBoyu, u' ', true); }

// The cases show the split: the first 12 characters are the code, kept as typed; the text from
// column 13 up to the first dash is the bank and the text after it is the branch, both trimmed and
// upper-cased. Without a dash the bank field stays blank and the whole line, code included, goes
// to the branch, e.g. 12 digits and 40 'm' give 35 blanks, then the 12 digits and 23 'M'.
TEST(BankaSatiri, LayoutCuttingPaddingUpperCaseAndOddLines) {
    // Forty characters, five more than a field holds, to show the cut.
    const QString uzunBanka = QString(40, u'b');
    // 34 x's and a final y prove a 35-character name keeps its last character.
    const QString tam35 = QString(34, u'x') + u'y';
    const QString uzakTire = "000000000001" + QString(250, u'a') + "-şube";  // "-" at column 263
    struct Durum {
        const char* ad;
        QString satir;
        QString beklenen;
    };
    const Durum durumlar[] = {
        {"typical", "000000000012Ziraat Bankası - kadıköy şubesi",
         "000000000012" + alan("ZİRAAT BANKASI") + alan("KADIKÖY ŞUBESİ")},
        {"code keeps its case", "abcdefghijklbanka-şube", "abcdefghijkl" + alan("BANKA") + alan("ŞUBE")},
        {"36 or more are cut", "000000000001" + uzunBanka + "-" + uzunBanka,
         "000000000001" + QString(35, u'B') + QString(35, u'B')},
        {"exactly 35 kept whole", "000000000001" + tam35 + "-" + tam35,
         "000000000001" + QString(34, u'X') + "Y" + QString(34, u'X') + "Y"},
        {"no dash", "000000000001 Merkez şube", "000000000001" + bosluk(35) + alan("000000000001 MERKEZ ŞUBE")},
        {"no dash, long", "000000000001" + QString(40, u'm'),
         "000000000001" + bosluk(35) + "000000000001" + QString(23, u'M')},
        {"dash inside the code", "00000-000001Banka Adı", "00000-000001" + bosluk(35) + alan("000001BANKA ADI")},
        {"dash at column 13", "000000000001-Şube", "000000000001" + bosluk(35) + alan("ŞUBE")},
        {"dash beyond column 255", uzakTire, "000000000001" + QString(35, u'A') + alan("ŞUBE")},
        {"short line", "12", "12" + bosluk(10) + bosluk(35) + alan("12")},
        {"empty line", "", bosluk(82)},
        {"tabs trimmed", "000000000001\tBanka\t-\tŞube\t", "000000000001" + alan("BANKA") + alan("ŞUBE")},
    };
    // Checks both the text and the length, so a case with the right content but wrong padding
    // still fails under its own name.
    for (const Durum& d : durumlar) {
        EXPECT_EQ(bankaSatiri(d.satir), d.beklenen) << d.ad;
        EXPECT_EQ(bankaSatiri(d.satir).size(), 82) << d.ad;
    }
}

TEST(BankaListesi, SortsStablyByTheCodesCharacterCodes) {
    const QStringList girdi = {
        "000000000010B-1", "000000000009A-1", "000000000010A-2", " 00000000010C-3",
        "00000000000ÜD-4", "00000000000ĞE-5", "00000000000ÇF-6", "000000000010Z-7",
    };
    QStringList kodlar;
    // Reduces each sorted record to code and branch; mid(47) skips the 12 code characters and the
    // 35-character bank field, so '000000000010B-1' reads '000000000010|1'.
    for (const QString& s : bankaListesi(girdi)) kodlar.append(s.left(12) + u'|' + s.mid(47).trimmed());
    // Space before digits; 09 before 10; equal codes in input order; Ç < Ğ < Ü in code page 1254
    // (in UTF-16 Ğ would come last).
    EXPECT_EQ(kodlar, (QStringList{" 00000000010|3", "000000000009|1", "00000000000Ç|6", "00000000000Ğ|5",
                                   "00000000000Ü|4", "000000000010|1", "000000000010|2", "000000000010|7"}));
    // An empty input gives an empty list.
    EXPECT_TRUE(bankaListesi({}).isEmpty());
}

TEST(TurkceBuyukHarf, EveryCharacterMappedLikeTheImportsUpperCase) {
    const QString kucuk = QStringLiteral("abcçdefgğhıijklmnoöprsştuüvyzqwx");
    EXPECT_EQ(TurkceBuyukHarf(kucuk), QStringLiteral("ABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVYZQWX"));
    EXPECT_EQ(TurkceBuyukHarf("ÂâéÉ 09.-_İI~"), "ÂâéÉ 09.-_İI~") << "everything else unchanged";
    // HarfBuyut must agree with the string version one character at a time, over the letters and
    // the unchanged characters alike.
    for (QChar c : kucuk + "ÂâéÉ 09.-_İI~") EXPECT_EQ(HarfBuyut(c), TurkceBuyukHarf(QString(c)).front());
    // A 301-character string shows the mapping still separates ı from i past 300 characters.
    const QString uzun = QString(300, u'ı') + u'i';
    EXPECT_EQ(TurkceBuyukHarf(uzun), QString(300, u'I') + u'İ');
}

// The process's current folder moved to a temporary one for the test's length.
class BankaKomutu : public ReftablesOrtami {
protected:
    // The command reads and writes relative to the current folder, so the old folder is recorded
    // and the process moves into calisma before each test.
    void SetUp() override {
        ReftablesOrtami::SetUp();
        ASSERT_TRUE(calisma.isValid());
        eski = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(calisma.path()));
    }
    // Restores the old folder; calisma itself is removed when the fixture object is destroyed
    // after TearDown.
    void TearDown() override { QDir::setCurrent(eski); }
    // Writes raw bytes, so tests can give code page 1254 text and mixed line ends exactly.
    void yaz(const QString& ad, const QByteArray& icerik) {
        QFile f(calisma.filePath(ad));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(icerik);
    }
    // A missing file reads as the marker '(yok)', so a comparison with expected content fails
    // visibly instead of matching an empty file.
    QByteArray oku(const QString& ad) {
        QFile f(calisma.filePath(ad));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(yok)");
    }
    QTemporaryDir calisma;
    QString eski;
};

// The input is read as code page 1254 with either line end, sorted by code, and replaces the old
// Bankalar2.txt; the log is cleared once and then shows each output line.
TEST_F(BankaKomutu, WritesTheSortedListToTheCurrentFolderAndShowsItInTheLog) {
    // Code page 1254 input with "ı" (0xFD) and "ş" (0xFE), a LF line end, an old output to replace.
    yaz("Bankalar.txt", "000000000020Yap\xFD Kredi-Levent\r\n000000000010Halk Bankas\xFD-Be\xFEikta\xFE\n");
    yaz("Bankalar2.txt", "eski\r\n");
    pencere.appendLog("önceki");
    BankaDosyasiDuzenle(*modul);
    const QStringList beklenen = {"000000000010" + alan("HALK BANKASI") + alan("BEŞİKTAŞ"),
                                  "000000000020" + alan("YAPI KREDİ") + alan("LEVENT")};
    EXPECT_EQ(pencere.log, beklenen);
    EXPECT_EQ(pencere.clearCount, 1);
    const QByteArray cikti = oku("Bankalar2.txt");
    // The output goes back to code page 1254 with CRLF after every line, the last included, and
    // each field padded to 35.
    EXPECT_EQ(cikti, "000000000010HALK BANKASI" + QByteArray(23, ' ') + "BE\xDE\xDDKTA\xDE" + QByteArray(27, ' ') +
                         "\r\n000000000020YAPI KRED\xDD" + QByteArray(25, ' ') + "LEVENT" + QByteArray(29, ' ') +
                         "\r\n");
    // Only the input and output remain in the folder, nothing extra.
    EXPECT_EQ(QDir(calisma.path()).entryList(QDir::Files), (QStringList{"Bankalar.txt", "Bankalar2.txt"}));
    // klasor is the tool's folder from the base fixture; the output must not be written there.
    EXPECT_FALSE(QFile::exists(klasor.filePath("Bankalar2.txt"))) << "not the tool's folder";
}

// An empty input still writes an empty output file and logs nothing.
TEST_F(BankaKomutu, EmptyListGivesAnEmptyFileAndMissingListWritesNothing) {
    yaz("Bankalar.txt", "");
    BankaDosyasiDuzenle(*modul);
    EXPECT_EQ(oku("Bankalar2.txt"), QByteArray());
    EXPECT_TRUE(pencere.log.isEmpty());

    // Both files are removed first, so the output's absence afterwards proves that a failed read
    // writes nothing.
    QFile::remove(calisma.filePath("Bankalar.txt"));
    QFile::remove(calisma.filePath("Bankalar2.txt"));
    pencere.appendLog("önceki");
    try {
        BankaDosyasiDuzenle(*modul);
        // Reached only if no exception was thrown.
        FAIL() << "a missing Bankalar.txt must fail";
    } catch (const common::FileError& e) {
        EXPECT_TRUE(e.message().startsWith("Dosya bulunamadı: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Bankalar.txt"));
    }
    EXPECT_TRUE(pencere.log.isEmpty()) << "the log is cleared before the read";
    EXPECT_FALSE(QFile::exists(calisma.filePath("Bankalar2.txt")));
}

TEST_F(BankaKomutu, OutputScrambledByTheEncryptionToolFillsTheBankTable) {
    // The columns hold 12, 35 and 35 characters, matching the record's fields.
    sql("create table BANKALAR (KODU varchar(12) not null, ADI varchar(35) null, SUBE varchar(35) null, "
        "IPTAL bit null, constraint PK_BANKALAR primary key (KODU))");
    // The third line is only 11 characters long, a short code with no dash.
    common::writeLines(calisma.filePath("Bankalar.txt"),
                       {"000000000020Yapı Kredi-Levent", "000000000010Halk Bankası-Beşiktaş şubesi", "0000000000X"});
    BankaDosyasiDuzenle(*modul);
    // Creates Tablolar/Acik and Velkora.exe/Tablolar under the tool folder, and places the plain
    // output in the first before scrambling it.
    ASSERT_TRUE(QDir(klasor.path()).mkpath("Tablolar/Acik"));
    ASSERT_TRUE(QDir(klasor.path()).mkpath("Velkora.exe/Tablolar"));
    ASSERT_TRUE(QFile::copy(calisma.filePath("Bankalar2.txt"), klasor.filePath("Tablolar/Acik/Bankalar2.txt")));
    DosyaSifrele(*modul, "Bankalar2.txt");
    // The entry is found by its caption's position in basliklar, the same way the single-table
    // command is given it.
    GirisiCalistir(*modul, *TabloKatalogu::giris(int(TabloKatalogu::basliklar().indexOf("Bankalar Tablosu"))));
    // A short code keeps the names in their columns; the table's schema step removes such rows
    // before the next import.
    EXPECT_EQ(satirlar("SELECT KODU, ADI, SUBE, IPTAL FROM BANKALAR ORDER BY KODU"),
              (QList<QStringList>{{"000000000010", "HALK BANKASI", "BEŞİKTAŞ ŞUBESİ", "False"},
                                  {"000000000020", "YAPI KREDİ", "LEVENT", "False"},
                                  {"0000000000X", "", "0000000000X", "False"}}));
}

}  // namespace
