// The column mapping and the value conversion of one tariff row, through the real writer on a
// real GTIP2002: trimming, decryption, widths and code page, companions, special permits.
#include "TarifeOrtami.h"

#include "tariff/Aktarim.h"
#include "tariff/Sema.h"

#include "cipher/Sifre.h"

#include <QHash>

using namespace tariff;

namespace {

// Each test gets a fresh GTIP2002 table, created on the module after the base fixture's setup.
class Aktarim : public TarifeOrtami {
protected:
    void SetUp() override {
        TarifeOrtami::SetUp();
        GTIP2002Olustur(*modul);
    }
    // Writes one row from a source given as field -> text (missing fields read as NULL).
    void yaz(const QHash<QString, QString>& kaynak, const QList<OzelIzin>& izinler = {}) {
        // A new writer is made for each call. QHash::value returns a null QString for a field that
        // is absent, which the writer reads as NULL.
        TarifeYazici yazici(*modul);
        yazici.yaz([&](const QString& ad) { return kaynak.value(ad); }, izinler);
    }
    // Values of the given columns of the one row with that code, NULL shown as "<NULL>".
    QStringList oku(const QString& kod, const QStringList& kolonlar) {
        db::Query q(modul->KavanDB);
        q.setSql(QStringLiteral("SELECT * FROM GTIP2002 WHERE GTIP = :KOD"));
        q.setParameter(QStringLiteral(":KOD"), kod);
        q.open();
        QStringList out;
        // Only the first matching row is read; no row gives the single entry "<satır yok>".
        if (q.eof()) return {QStringLiteral("<satır yok>")};
        for (const QString& k : kolonlar) out.append(q.isNull(k) ? QStringLiteral("<NULL>") : q.asString(k));
        return out;
    }
    // Encrypts with the tariff key, as BILGI arrives in the source; the writer is expected to
    // decrypt it.
    QString sifreli(const QString& s) { return cipher::MetinSifrele(s, modul->anahtarlar.gtip, true); }
};

}  // namespace

// Checks the whole current layout: 75 columns with the GV_, TF_ or TKF_ prefixes take the
// Kirpilmis rule, and only two columns each take Bos and OlduguGibi, in layout order. GV_KOSOVA
// still maps to Bos, though the list check shows it is not in the layout.
TEST(KolonKurali, CoversTheLayoutAsTheTariffMapsIt) {
    int kirpilmisAile = 0;
    QStringList bos, olduguGibi;
    for (const Kolon& k : guncelKolonlar()) {
        const Kural r = kolonKurali(k.ad);
        const bool aile = k.ad.startsWith(QLatin1String("GV_")) || k.ad.startsWith(QLatin1String("TF_")) ||
                          k.ad.startsWith(QLatin1String("TKF_"));
        if (aile && r == Kural::Kirpilmis) ++kirpilmisAile;
        if (r == Kural::Bos) bos.append(k.ad);
        if (r == Kural::OlduguGibi) olduguGibi.append(k.ad);
    }
    EXPECT_EQ(kirpilmisAile, 75);
    EXPECT_EQ(bos, (QStringList{"GV_EST", "GV_CEK"}));
    EXPECT_EQ(olduguGibi, (QStringList{"EK5STAT", "EK5STATBOY"}));
    EXPECT_EQ(kolonKurali(QStringLiteral("BILGI")), Kural::Sifreli);
    EXPECT_EQ(kolonKurali(QStringLiteral("LISTEEK7BOY")), Kural::Kirpilmis);
    EXPECT_EQ(kolonKurali(QStringLiteral("OIZ85BOY")), Kural::OzelIzin);
    EXPECT_EQ(kolonKurali(QStringLiteral("GV_KOSOVA")), Kural::Bos);
}

TEST(Kirp, RemovesCodesZeroToThirtyTwoAtBothEndsOnly) {
    // Codes 0..32 go from both ends, while the inner double space stays.
    EXPECT_EQ(kirp(QStringLiteral("\t\x01 A  B \x1f\r\n")), QStringLiteral("A  B"));
    // U+00A0 is 160, outside 0..32, so it is kept.
    EXPECT_EQ(kirp(QStringLiteral("\u00A0x\u00A0")), QStringLiteral("\u00A0x\u00A0"));
    // An all-blank text trims to a null QString.
    EXPECT_EQ(kirp(QStringLiteral(" \t ")), QString());
}

TEST_F(Aktarim, EveryFamilyColumnComesFromTheFieldOfItsName) {
    QHash<QString, QString> kaynak{{"GTIP", "0101"}};
    QStringList aile;
    // Each Kirpilmis varchar(40) column gets its own name plus "!", so a column mapped from the
    // wrong field shows up by its value.
    for (const Kolon& k : guncelKolonlar())
        if (kolonKurali(k.ad) == Kural::Kirpilmis && k.tip == QLatin1String("varchar(40)")) {
            kaynak.insert(k.ad, k.ad + u'!');
            aile.append(k.ad);
        }
    kaynak.insert(QStringLiteral("GV_EST"), QStringLiteral("yok sayılır"));
    kaynak.insert(QStringLiteral("GV_CEK"), QStringLiteral("yok sayılır"));
    yaz(kaynak);
    QStringList beklenen;
    for (const QString& k : aile) beklenen.append(k + u'!');
    EXPECT_EQ(aile.size(), 75);
    EXPECT_EQ(oku(QStringLiteral("0101"), aile), beklenen);
    // GV_EST and GV_CEK were given text, but their Bos rule still leaves NULL; with no permits,
    // the permit columns stay NULL.
    EXPECT_EQ(oku(QStringLiteral("0101"), {"GV_EST", "GV_CEK", "OZELIZINVAR", "OIZ1", "OIZ1BOY"}),
              (QStringList{"<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>"}));
}

TEST_F(Aktarim, TrimmingDecryptionWidthsAndCodePage) {
    const QString uzunBilgi = QString(1200, u'ş');
    yaz({{"GTIP", " \t0101.10.00 "},
         {"BILGI", sifreli(QStringLiteral("  Canlı atlar; damızlık  "))},
         {"GV_EFTA", QStringLiteral("  %1  ").arg(QString(50, u'x'))},
         {"GV_AB", QStringLiteral("€ Ω")},
         {"OLCUBIRIMI", QStringLiteral(" KG ")},
         {"LISTE1", QStringLiteral("E") + QString(254, u'z')},
         {"EK5STAT", QStringLiteral(" A1 ")},
         {"EK5STATBOY", QStringLiteral("12")}});
    yaz({{"GTIP", "0102"}, {"BILGI", sifreli(uzunBilgi)}});
    // GTIP is trimmed. BILGI keeps its spaces after decryption. GV_EFTA is trimmed to 50 x's and
    // then cut to 40. Ω has no code in code page 1254, while € does, so only Ω becomes "?". LISTE1
    // keeps its first character, and EK5STAT is stored untrimmed. GV_ROM, which was not given,
    // reads as empty text, while LISTE5BOY reads as NULL.
    EXPECT_EQ(oku(QStringLiteral("0101.10.00"), {"GTIP", "BILGI", "GV_EFTA", "GV_AB", "OLCUBIRIMI", "LISTE1", "EK5STAT",
                                                 "EK5STATBOY", "GV_ROM", "LISTE5BOY"}),
              (QStringList{"0101.10.00", "  Canlı atlar; damızlık  ", QString(40, u'x'), "€ ?", "KG", "E", " A1 ", "12",
                           "", "<NULL>"}));
    // The 1200-character text is cut to 1000.
    EXPECT_EQ(oku(QStringLiteral("0102"), {"BILGI"}), QStringList{QString(1000, u'ş')});
}

TEST_F(Aktarim, CompanionsAreWholeNumbersWithinSmallint) {
    // Values are trimmed before conversion, and both smallint limits are accepted; an empty text
    // stores NULL.
    yaz({{"GTIP", "A"}, {"LISTE5BOY", " -32768 "}, {"LISTEEK7BOY", "32767"}, {"LISTE6BOY", ""}});
    EXPECT_EQ(oku(QStringLiteral("A"), {"LISTE5BOY", "LISTEEK7BOY", "LISTE6BOY"}),
              (QStringList{"-32768", "32767", "<NULL>"}));
    struct Kotu {
        const char* alan;
        const char* deger;
    };
    // Each value is refused for a different reason: 40000 is above 32767, "1,5" is not whole, "x"
    // is not a number, and -32769 is below -32768.
    for (const Kotu& k : {Kotu{"LISTE5BOY", "40000"}, Kotu{"LISTEEK1BOY", "1,5"}, Kotu{"EK5STATBOY", "x"},
                          Kotu{"LISTE7BOY", "-32769"}}) {
        SCOPED_TRACE(k.alan);
        try {
            yaz({{"GTIP", "B"}, {k.alan, k.deger}});
            // It is reached only when yaz() did not throw.
            ADD_FAILURE() << "kabul edildi";
        } catch (const TarifeHatasi& e) {
            const QString metin = QString::fromUtf8(e.what());
            EXPECT_TRUE(metin.contains(QStringLiteral("B kodunun"))) << e.what();
            EXPECT_TRUE(metin.contains(QLatin1String(k.alan))) << e.what();
        }
    }
    // No refused attempt leaves row B behind.
    EXPECT_EQ(oku(QStringLiteral("B"), {"GTIP"}), QStringList{"<satır yok>"});
}

TEST_F(Aktarim, SpecialPermitsMarkCompanionLaterRowWins) {
    // Pairs are (permit number, companion). Number 3 appears twice, and the later companion 9
    // wins. A NULL companion for 85 and an empty one for 1 both store 0. OZELIZINVAR becomes 1,
    // while OIZ2, never named, stays NULL.
    yaz({{"GTIP", "P"}}, {{qlonglong(3), qlonglong(5)},
                          {qlonglong(85), QVariant()},
                          {qlonglong(3), qlonglong(9)},
                          {qlonglong(1), QStringLiteral("")}});
    EXPECT_EQ(oku(QStringLiteral("P"),
                  {"OZELIZINVAR", "OIZ1", "OIZ1BOY", "OIZ3", "OIZ3BOY", "OIZ85", "OIZ85BOY", "OIZ2", "OIZ2BOY"}),
              (QStringList{"1", "1", "0", "1", "9", "1", "0", "<NULL>", "<NULL>"}));
}

TEST_F(Aktarim, PermitNumberWithoutAColumnIsRefusedNamingTheCode) {
    for (const QVariant& no : {QVariant(qlonglong(86)), QVariant(qlonglong(0)), QVariant()}) {
        try {
            // Numbers 86, 0 and NULL have no OIZ column. The error names the trimmed code "Q1",
            // and the valid permit 2 before it does not save the row.
            yaz({{"GTIP", " Q1 "}}, {{qlonglong(2), qlonglong(1)}, {no, qlonglong(1)}});
            ADD_FAILURE() << "kabul edildi: " << no.toString().toStdString();
        } catch (const TarifeHatasi& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Q1 kodunun özel izin numarası")))
                << e.what();
        }
    }
    // A count of 0 after all three attempts shows that no refused row was stored.
    EXPECT_EQ(deger(QStringLiteral("SELECT COUNT(*) FROM GTIP2002")).toInt(), 0);
}
