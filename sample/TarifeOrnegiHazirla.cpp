// Prepares the tariff part of the sample delivery beside the built programs: GTIPDATA.mdb (a
// few hundred codes with special permits, descriptions scrambled with the tariff key) made
// with the test writer, the chapter text scrambled with the legislation key, four small PDFs
// and the twelve HTML lists. Everything is made here, so no binary is kept in the sources.
// Usage: TarifeOrnegiHazirla <tool folder>
#include "tests/support/GtipDosyasi.h"

#include "cipher/Anahtarlar.h"
#include "cipher/Sifre.h"
#include "common/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

// One chapter of the sample: its number, which is printed with two digits in codes and text, its
// heading, and the unit of measure that goes into both the description and the OLCUBIRIMI column.
struct Fasil {
    int no;
    const char16_t* ad;
    const char16_t* birim;
};

// clang-format off
const Fasil kFasillar[] = {
    { 1, u"Canlı hayvanlar",                                   u"Adet"},
    { 2, u"Etler ve yenilen sakatat",                          u"KG"},
    { 3, u"Balıklar, kabuklu hayvanlar, yumuşakçalar",         u"KG"},
    { 4, u"Süt ve süt ürünleri; kuş ve kümes hayvanları yumurtaları; tabii bal", u"KG"},
    { 7, u"Yenilen sebzeler ve bazı kök ve yumrular",          u"KG"},
    { 8, u"Yenilen meyveler ve yemişler; turunçgillerin kabukları", u"KG"},
    { 9, u"Kahve, çay, paraguay çayı ve baharat",              u"KG"},
    {10, u"Hububat",                                           u"KG"},
    {15, u"Hayvansal ve bitkisel yağlar",                      u"KG"},
    {20, u"Sebze, meyve ve bitkilerin diğer kısımlarından elde edilen müstahzarlar", u"KG"},
    {22, u"Meşrubat, alkollü içkiler ve sirke",                u"Litre"},
    {27, u"Mineral yakıtlar, mineral yağlar ve bunların damıtılmasından elde edilen ürünler", u"KG"},
    {30, u"Eczacılık ürünleri",                                u"KG"},
    {39, u"Plastikler ve mamulleri",                           u"KG"},
    {52, u"Pamuk",                                             u"KG"},
    {61, u"Örme giyim eşyası ve aksesuarı",                    u"Adet"},
    {64, u"Ayakkabılar, getrler ve benzeri eşya",              u"Çift"},
    {72, u"Demir ve çelik",                                    u"KG"},
    {84, u"Nükleer reaktörler, kazanlar, makinalar ve mekanik cihazlar", u"Adet"},
    {85, u"Elektrikli makina ve cihazlar, aksamı ve parçaları", u"Adet"},
    {87, u"Motorlu kara taşıtları, traktörler, bisikletler",   u"Adet"},
    {90, u"Optik, fotoğraf, sinema, ölçü, kontrol, ayar cihazları", u"Adet"},
    {94, u"Mobilyalar; yatak takımları, aydınlatma cihazları", u"Adet"},
    {95, u"Oyuncaklar, oyun ve spor malzemeleri",              u"Adet"},
};
// clang-format on

// A small deterministic generator: the same sample at every build.
class Zar {
public:
    // Advances a 32-bit linear congruential state, which wraps modulo 2^32 through unsigned
    // arithmetic. It returns the bits above the low eight, reduced modulo ust, so the result lies
    // in 0..ust-1. ust must be nonzero. The low bits of such a generator repeat with short
    // periods, which is why they are dropped.
    quint32 sayi(quint32 ust) {
        durum_ = durum_ * 1103515245u + 12345u;
        return (durum_ >> 8) % ust;
    }

private:
    // Fixed start state: every new Zar replays the same sequence, so each run writes
    // byte-identical samples.
    quint32 durum_ = 20260101u;
};

// Draws one of twelve rate strings with equal weight. "0" fills three slots, so a zero rate comes
// up 3 times in 12. Decimals keep the comma form as plain text.
QString oran(Zar& z) {
    static const char* const oranlar[] = {"0", "0", "0", "2", "4,5", "6,5", "8", "12", "13,3", "20", "MUAF", "130"};
    return QLatin1String(oranlar[z.sayi(12)]);
}

// Replaces the file's whole content. It throws FileError if the file cannot be opened or if fewer
// bytes are written than given.
void yaz(const QString& yol, const QByteArray& icerik) {
    QFile f(yol);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(icerik) != icerik.size())
        throw common::FileError(QStringLiteral("Dosya yazılamadı: %1").arg(yol), yol);
}

// Builds the tariff table with 24 chapters × 4 positions × 4 sub-openings, which gives 384 codes.
// Every value after the first depends on how many z.sayi calls came before it, so adding, removing
// or reordering a draw changes every later row.
void tarifeDosyasi(const QString& yol, const QString& anahtar) {
    // Removes any earlier file so the writer starts from an empty path and rows from a previous
    // run cannot linger.
    QFile::remove(yol);
    gtipdosyasi::GtipDosyasi d(yol);
    Zar z;
    for (const Fasil& f : kFasillar) {
        const QString fasilAdi = QString::fromUtf16(f.ad);
        for (int pozisyon = 1; pozisyon <= 4; ++pozisyon) {
            for (int alt = 0; alt < 4; ++alt) {
                // Example: chapter 7, pozisyon 2, alt 1 gives "0702.20.90.00.00". The third group
                // is alt*10+10 = 20, and odd alt values take 90 in the fourth group. The codes
                // within a chapter never repeat, because each (pozisyon, alt) pair is distinct.
                const QString kod = QStringLiteral("%1%2.%3.%4.00.00")
                                        .arg(f.no, 2, 10, QLatin1Char('0'))
                                        .arg(pozisyon, 2, 10, QLatin1Char('0'))
                                        .arg(alt * 10 + 10, 2, 10, QLatin1Char('0'))
                                        .arg(alt % 2 ? 90 : 10, 2, 10, QLatin1Char('0'));
                // The readable description is built first and only its scrambled form is stored,
                // under the tariff key passed in.
                const QString bilgi = QStringLiteral("%1 - %2. pozisyon, %3. alt açılım; ölçü birimi %4")
                                          .arg(fasilAdi)
                                          .arg(pozisyon)
                                          .arg(alt + 1)
                                          .arg(QString::fromUtf16(f.birim));
                // GTIP, BILGI and OLCUBIRIMI are set on every row. The other columns are added
                // only when drawn, so they stay absent from the hash.
                QHash<QString, QVariant> alanlar{
                    {QStringLiteral("GTIP"), kod},
                    {QStringLiteral("BILGI"), cipher::MetinSifrele(bilgi, anahtar, true)},
                    {QStringLiteral("OLCUBIRIMI"), QString::fromUtf16(f.birim)},
                };
                // Each of the 22 rate columns is filled when sayi(5) is nonzero, which is a 4-in-5
                // chance. A rate value is then drawn only for the columns that are filled.
                for (const char* alan :
                     {"GV_EFTA", "GV_AB",  "GV_ROM",   "GV_BUL", "GV_ISR",   "GV_MAK",   "GV_TUN", "GV_FAS",
                      "GV_GUR",  "GV_SIN", "GV_GKORE", "GV_MLZ", "GV_IRAN",  "GV_D8",    "GV_KOS", "TF_AB",
                      "TF_EFTA", "TF_SIN", "TF_MLZ",   "TKF_AB", "TKF_EFTA", "TKF_GKORE"})
                    if (z.sayi(5)) alanlar.insert(QLatin1String(alan), oran(z));
                // One code in four is marked for LISTE5, with a length value from 1 to 40.
                if (z.sayi(4) == 0) {
                    alanlar.insert(QStringLiteral("LISTE5"), QStringLiteral("X"));
                    alanlar.insert(QStringLiteral("LISTE5BOY"), qlonglong(z.sayi(40) + 1));
                }
                // One code in six is marked for LISTEEK3, with a length value from 1 to 20.
                if (z.sayi(6) == 0) {
                    alanlar.insert(QStringLiteral("LISTEEK3"), QStringLiteral("X"));
                    alanlar.insert(QStringLiteral("LISTEEK3BOY"), qlonglong(z.sayi(20) + 1));
                }
                // One code in eight gets a status EK5-1..EK5-9 and a separately drawn length from
                // 1 to 9.
                if (z.sayi(8) == 0) {
                    alanlar.insert(QStringLiteral("EK5STAT"), QStringLiteral("EK5-%1").arg(z.sayi(9) + 1));
                    alanlar.insert(QStringLiteral("EK5STATBOY"), qlonglong(z.sayi(9) + 1));
                }
                // The code row is written before its permits, which refer to it by the same code
                // string.
                d.kod(alanlar);
                // When the first sayi(3) is zero (one code in three), a second draw gives 1 to 3
                // permits. Otherwise the count is 0 and no second draw is made. Each permit gets a
                // number from 1 to 85, and in one case out of five its second value is null;
                // otherwise it is 0 to 29.
                for (quint32 i = 0, n = z.sayi(3) == 0 ? z.sayi(3) + 1 : 0; i < n; ++i)
                    d.izin(kod, qlonglong(z.sayi(85) + 1),
                           z.sayi(5) == 0 ? QVariant() : QVariant(qlonglong(z.sayi(30))));
            }
        }
    }
    // Must come after every kod and izin call for the file to be complete.
    d.bitir();
}

// A one-page PDF with its title in Helvetica and a correct cross-reference table.
QByteArray pdf(const QString& baslik) {
    // The title is placed in a PDF string literal without escaping, so it must hold no parentheses
    // or backslashes; the four names passed by main hold none.
    const QByteArray metin = "BT /F1 14 Tf 72 770 Td (" + baslik.toLatin1() + ") Tj ET";
    // Objects are numbered by their position, 1 to 5, and the "N 0 R" references inside them rely
    // on this exact order.
    const QList<QByteArray> nesneler = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(metin.size()) + " >>\nstream\n" + metin + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    // The second header line is a comment of high bytes that marks the file as binary by the usual
    // PDF convention.
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> yerler;
    for (qsizetype i = 0; i < nesneler.size(); ++i) {
        // Records the byte offset at which each object starts, before it is appended. The
        // cross-reference table needs these offsets.
        yerler.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + nesneler[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 is the free-list head with generation 65535. Each object then gets a 20-byte line
    // made of a 10-digit offset, generation 00000 and n. Example: the first object follows the
    // 15-byte header, so its line reads "0000000015 00000 n ".
    out += "xref\n0 " + QByteArray::number(nesneler.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype y : yerler) out += QByteArray::number(y).rightJustified(10, '0') + " 00000 n \n";
    // /Size counts the objects plus entry 0. startxref gives the byte offset of the "xref"
    // keyword.
    out += "trailer\n<< /Size " + QByteArray::number(nesneler.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Builds one HTML list as separate lines: a header, then five rows taken from consecutive chapters
// starting at index ilkFasil and wrapping past the end. Example: ilkFasil 20 gives chapters 87,
// 90, 94, 95 and then 1. The title is inserted without HTML escaping.
QStringList html(const QString& baslik, int ilkFasil) {
    QStringList s{QStringLiteral("<html>"),
                  QStringLiteral("<head><meta charset=\"windows-1254\"><title>%1</title></head>").arg(baslik),
                  QStringLiteral("<body>"),
                  QStringLiteral("<h1>%1</h1>").arg(baslik),
                  QStringLiteral("<table border=\"1\">"),
                  QStringLiteral("<tr><th>G.T.İ.P.</th><th>Eşyanın Tanımı</th></tr>")};
    for (int i = 0; i < 5; ++i) {
        const Fasil& f = kFasillar[(ilkFasil + i) % std::size(kFasillar)];
        s.append(QStringLiteral("<tr><td>%1.01</td><td>%2</td></tr>")
                     .arg(f.no, 2, 10, QLatin1Char('0'))
                     .arg(QString::fromUtf16(f.ad)));
    }
    s << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return s;
}

}  // namespace

// Returns 2 on a wrong argument count, 1 when any std::exception reaches the handler, and 0 after
// every file is written.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "Kullanım: TarifeOrnegiHazirla <araç klasörü>\n";
        return 2;
    }
    const QDir arac(args[1]);
    const QDir hedef(arac.filePath(QStringLiteral("Tablolar")));
    try {
        // mkpath also succeeds when the folder already exists, so a rerun simply overwrites the
        // files.
        if (!QDir().mkpath(hedef.path()))
            throw common::FileError(QStringLiteral("Klasör oluşturulamadı: %1").arg(hedef.path()), hedef.path());
        // The keys come from the tool folder and are needed before any scrambled text is produced.
        const cipher::Anahtarlar anahtarlar = cipher::Anahtarlar::yukle(arac.path());
        tarifeDosyasi(hedef.filePath(QStringLiteral("GTIPDATA.mdb")), anahtarlar.gtip);

        // Writes one scrambled line per chapter, e.g. "Fasıl 07 - Yenilen sebzeler…".
        QStringList fasillar;
        for (const Fasil& f : kFasillar)
            fasillar.append(cipher::MetinSifrele(
                QStringLiteral("Fasıl %1 - %2").arg(f.no, 2, 10, QLatin1Char('0')).arg(QString::fromUtf16(f.ad)),
                anahtarlar.mevzuat, true));
        common::writeLines(hedef.filePath(QStringLiteral("2026_Fasillar_Final.txt")), fasillar);

        // Four one-page PDFs, each titled with its own file base name.
        for (const char* ad :
             {"2026_ITH_Tebligler", "2026_UGD_Tebligler", "2026_IGU_Tebligler", "2026_Diger_Tebligler_Kararlar"})
            yaz(hedef.filePath(QLatin1String(ad) + QStringLiteral(".pdf")), pdf(QLatin1String(ad)));

        // clang-format off
        const struct { const char* dosya; const char16_t* baslik; } listeler[] = {
            {"DOC_2026_EK_2_Listesi.htm",                   u"EK-2 Liste"},
            {"DOC_2026_EK_3_Listesi.htm",                   u"EK-3 Liste"},
            {"DOC_2026_EK_4_Listesi.htm",                   u"EK-4 Liste"},
            {"DOC_2026_I_Sayili_Liste_Dokuman.htm",         u"I Sayılı Liste"},
            {"DOC_2026_II_Sayili_Liste_Bolum_1_Dokuman.htm", u"II Sayılı Liste Bölüm 1"},
            {"DOC_2026_II_Sayili_Liste_Bolum_2_Dokuman.htm", u"II Sayılı Liste Bölüm 2"},
            {"DOC_2026_III_Sayili_Liste_Dokuman.htm",       u"III Sayılı Liste"},
            {"DOC_2026_IV_Sayili_Liste_Dokuman.htm",        u"IV Sayılı Liste"},
            {"DOC_2026_V_Sayili_Liste_Dokuman.htm",         u"V Sayılı Liste"},
            {"DOC_2026_VI_Sayili_Liste_Dokuman.htm",        u"VI Sayılı Liste"},
            {"DOC_2026_VII_Sayili_Liste_Dokuman.htm",       u"VII Sayılı Liste"},
        };
        // clang-format on
        int sira = 0;
        // sira steps by 2, so the eleven lists start at chapter indexes 0, 2, …, 20, and the last
        // one wraps around as in the html example.
        for (const auto& l : listeler)
            common::writeLines(hedef.filePath(QLatin1String(l.dosya)), html(QString::fromUtf16(l.baslik), 2 * sira++));
    } catch (const std::exception& e) {
        err << "HATA: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
