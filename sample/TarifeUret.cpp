// The tariff part of the sample delivery: GTIPDATA.mdb through the test Jet 4 writer (the
// tool never writes one) with codes over the 96 chapters, descriptions scrambled with the
// tariff key and the special permits; the chapter text scrambled with the legislation key;
// four PDFs of many pages and the eleven HTML lists.
#include "sample/Uretec.h"

#include "tests/support/GtipDosyasi.h"

#include "cipher/Anahtarlar.h"
#include "common/Cp1254.h"
#include "common/TextFile.h"

#include <QFile>
#include <QSet>

namespace ornek {

namespace {

// clang-format off
// Chapter headings by number; the chapters without one get a made-up heading.
const std::pair<int, const char16_t*> kBasliklar[] = {
    { 1, u"Canlı hayvanlar"}, { 2, u"Etler ve yenilen sakatat"}, { 3, u"Balıklar, kabuklu hayvanlar, yumuşakçalar"},
    { 4, u"Süt ve süt ürünleri; kuş ve kümes hayvanları yumurtaları; tabii bal"},
    { 7, u"Yenilen sebzeler ve bazı kök ve yumrular"}, { 8, u"Yenilen meyveler ve yemişler; turunçgillerin kabukları"},
    { 9, u"Kahve, çay, paraguay çayı ve baharat"}, {10, u"Hububat"}, {15, u"Hayvansal ve bitkisel yağlar"},
    {20, u"Sebze, meyve ve bitkilerin diğer kısımlarından elde edilen müstahzarlar"},
    {22, u"Meşrubat, alkollü içkiler ve sirke"},
    {27, u"Mineral yakıtlar, mineral yağlar ve bunların damıtılmasından elde edilen ürünler"},
    {30, u"Eczacılık ürünleri"}, {39, u"Plastikler ve mamulleri"}, {52, u"Pamuk"},
    {61, u"Örme giyim eşyası ve aksesuarı"}, {64, u"Ayakkabılar, getrler ve benzeri eşya"}, {72, u"Demir ve çelik"},
    {84, u"Nükleer reaktörler, kazanlar, makinalar ve mekanik cihazlar"},
    {85, u"Elektrikli makina ve cihazlar, aksamı ve parçaları"}, {87, u"Motorlu kara taşıtları, traktörler, bisikletler"},
    {90, u"Optik, fotoğraf, sinema, ölçü, kontrol, ayar cihazları"}, {94, u"Mobilyalar; yatak takımları, aydınlatma cihazları"},
    {95, u"Oyuncaklar, oyun ve spor malzemeleri"},
};
// Rates are drawn with equal weight from 16 entries. Four of them are "0", so 1 draw in 4 gives
// zero. The long compound entries may be cut to the column width further down.
const char* const kOranlar[] = {"0", "0", "0", "0", "2", "4,5", "6,5", "8", "12", "13,3", "20", "MUAF", "130",
                                "0+3 EUR/100 KG", "8,3+AGR", "10 % (min 0,5 EUR/kg)"};
// Weighted unit pool: KG in 3 of 10 draws, Adet in 2 of 10, and the rest in 1 each.
const char16_t* const kBirimler[] = {u"KG", u"KG", u"KG", u"Adet", u"Adet", u"Litre", u"Çift", u"m²", u"m³", u"KG net kuru"};
// clang-format on

struct Fasil {
    // The heading is either the known text from kBasliklar or a generated sentence. The unit is
    // drawn per chapter.
    int no;
    QString ad;
    QString birim;
};

// Returns chapters 1 to 97 without 77, which makes 96 entries. z is drawn for every unit and also
// for the chapters that lack a heading, so this must keep running before the tariff file to
// reproduce the same sample.
QList<Fasil> fasillar(Zar& z) {
    QList<Fasil> out;
    for (int no = 1; no <= 97; ++no) {
        if (no == 77) continue;  // kept free in the nomenclature
        QString ad;
        // The whole table is scanned. Chapter numbers in it are unique, so at most one heading
        // matches.
        for (const auto& [n, b] : kBasliklar)
            if (n == no) ad = QString::fromUtf16(b);
        if (ad.isEmpty()) ad = cumle(z, 20, 70);
        out.append({no, ad, QString::fromUtf16(z.sec(kBirimler))});
    }
    return out;
}

// Writes the tariff table and appends each code, without dots, to kodlar for the HTML lists that
// follow.
void tarifeDosyasi(const QString& yol, const QString& anahtar, const QList<Fasil>& fasil, int kodSayisi, int izinSayisi,
                   Zar& z, QStringList& kodlar) {
    QFile::remove(yol);
    gtipdosyasi::GtipDosyasi d(yol);
    const QList<jet::ColumnSpec> alanlar = gtipdosyasi::gtipAlanlari();
    // Rounds the share per chapter up. Example: 20000 codes over 96 chapters gives 209 each.
    // kodKalan then stops the last chapter after 145 codes, so the total is exactly kodSayisi.
    const int fasilBasina = (kodSayisi + int(fasil.size()) - 1) / int(fasil.size());
    // Permits are spread over the codes so that their total comes out near izinSayisi.
    qint64 izinKalan = izinSayisi;
    int kodKalan = kodSayisi;
    for (const Fasil& f : fasil) {
        for (int i = 0; i < fasilBasina && kodKalan > 0; ++i, --kodKalan) {
            // i is split into a position number 1+i/64 and a sub-opening alt from 0 to 63.
            // Example: i=75 gives "…02.20.40.00.xx", because alt 11 yields 10+1*10 and 10+3*10.
            // The last group is 11 in one case of four, otherwise 00.
            const int alt = i % 64;
            const QString kod = QStringLiteral("%1%2.%3.%4.00.%5")
                                    .arg(f.no, 2, 10, QLatin1Char('0'))
                                    .arg(1 + i / 64, 2, 10, QLatin1Char('0'))
                                    .arg(10 + alt / 8 * 10, 2, 10, QLatin1Char('0'))
                                    .arg(10 + alt % 8 * 10, 2, 10, QLatin1Char('0'))
                                    .arg(z.sayi(4) == 0 ? 11 : 0, 2, 10, QLatin1Char('0'));
            // The dotted form goes into the file. The 12-digit form goes to kodlar, and html
            // splits it back at fixed positions.
            kodlar.append(QString(kod).remove(u'.'));
            // In one case of ten the sentence may run much longer (bound 950 instead of 300).
            const QString bilgi = f.ad + QStringLiteral(" - ") + cumle(z, 40, z.sayi(10) == 0 ? 950 : 300) +
                                  QStringLiteral("; ölçü birimi ") + f.birim;
            QHash<QString, QVariant> deger{
                {QStringLiteral("GTIP"), kod},
                {QStringLiteral("BILGI"), sifrele(z, bilgi, anahtar)},
                {QStringLiteral("OLCUBIRIMI"), f.birim},
            };
            // Walks the table's own column list. It skips the columns already set, AutoNumber
            // columns and Memo columns, so only the remaining optional fields get draws.
            for (const jet::ColumnSpec& c : alanlar) {
                const QString& ad = c.name;
                if (deger.contains(ad) || c.type == jet::ColumnType::AutoNumber || c.type == jet::ColumnType::Memo)
                    continue;
                const bool yedek = ad.contains(QLatin1String("_EXT"));
                if (ad.startsWith(QLatin1String("GV_")) || ad.startsWith(QLatin1String("TF_")) ||
                    ad.startsWith(QLatin1String("TKF_"))) {
                    // The chance passed to olasilik is 3 for columns containing _EXT, 85 for other
                    // GV_ columns and 45 for the other TF_ and TKF_ columns.
                    const int yuzde = yedek ? 3 : ad.startsWith(QLatin1String("GV_")) ? 85 : 45;
                    if (!z.olasilik(yuzde)) continue;
                    const QString oran = QLatin1String(z.sec(kOranlar));
                    // Cuts a rate to the column size. Example: "10 % (min 0,5 EUR/kg)" in a
                    // 10-character column becomes "10 % (min ".
                    deger.insert(ad, c.size < oran.size() ? oran.left(c.size) : oran);
                } else if (ad == QLatin1String("EK5STAT")) {
                    // One code in eight gets an EK5 status. Its length column is set here
                    // directly, whatever place EK5STATBOY has in the column list.
                    if (z.sayi(8) == 0) {
                        deger.insert(ad, QStringLiteral("EK5-%1").arg(z.sayi(9) + 1));
                        deger.insert(QStringLiteral("EK5STATBOY"), qlonglong(z.sayi(9) + 1));
                    }
                } else if (ad.startsWith(QLatin1String("LISTE")) && c.type == jet::ColumnType::Text) {
                    // One LISTE text column in six is marked. Its paired "…BOY" length is set only
                    // when such a column exists in the table.
                    if (z.sayi(6) != 0) continue;
                    deger.insert(ad, QStringLiteral("X"));
                    const QString boy = ad + QStringLiteral("BOY");
                    for (const jet::ColumnSpec& b : alanlar)
                        if (b.name == boy) deger.insert(boy, qlonglong(z.sayi(40) + 1));
                }
            }
            // The code row is stored before its permits.
            d.kod(deger);
            // 0 to 3 permits, about izinKalan / kodKalan on average.
            const int ortalama100 = int(izinKalan * 100 / qMax(1, kodKalan));
            int n = 0;
            for (int r = z.sayi(400); r < ortalama100 * 2 && n < 3; r += 100) ++n;
            // Keeps the permit numbers of one code distinct. On a collision the number steps
            // forward and wraps from 85 to 1.
            QSet<int> numaralar;
            for (int k = 0; k < n; ++k) {
                int no = z.sayi(85) + 1;
                while (numaralar.contains(no)) no = no % 85 + 1;
                numaralar.insert(no);
                d.izin(kod, qlonglong(no), z.sayi(5) == 0 ? QVariant() : QVariant(qlonglong(z.sayi(30))));
                // Each written permit lowers izinKalan, which feeds the average of the next code.
                --izinKalan;
            }
        }
    }
    d.bitir();
}

// A PDF of many pages of Helvetica text, with a correct cross-reference table.
QByteArray pdf(const QString& baslik, int sayfa, Zar& z) {
    // Slot 2 (object 2, Pages) stays empty until the page list is known. Object 3 is the font, and
    // page k (counting from 0) takes objects 4+2k and 5+2k: its dictionary and its content stream.
    QList<QByteArray> nesneler = {"<< /Type /Catalog /Pages 2 0 R >>",
                                  {},
                                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    QByteArray kidler;
    for (int s = 0; s < sayfa; ++s) {
        // The title is set at 14 pt. The body switches to 9 pt with 11-unit leading, and each of
        // the 60 T* lines moves down 11, so the last baseline lands at 782-660 = 122.
        QByteArray metin = "BT /F1 14 Tf 56 800 Td (" + baslik.toLatin1() + " - " + QByteArray::number(s + 1) +
                           ") Tj /F1 9 Tf 0 -18 Td 11 TL";
        for (int satir = 0; satir < 60; ++satir) {
            QByteArray t = common::toCp1254(cumle(z, 60, 110));
            // Backslashes are escaped first. Otherwise the backslashes added for the parentheses
            // would be doubled again.
            t.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
            metin += " T* (" + t + ") Tj";
        }
        metin += " ET";
        const int sayfaNo = int(nesneler.size()) + 1;
        nesneler.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                        QByteArray::number(sayfaNo + 1) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        nesneler.append("<< /Length " + QByteArray::number(metin.size()) + " >>\nstream\n" + metin + "\nendstream");
        kidler += QByteArray::number(sayfaNo) + " 0 R ";
    }
    // Filled last so that /Kids and /Count match the pages actually appended.
    nesneler[1] = "<< /Type /Pages /Kids [" + kidler + "] /Count " + QByteArray::number(sayfa) + " >>";
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> yerler;
    // Offsets are recorded before each object, exactly as in a single-page file. /Size below comes
    // to 4+2*sayfa.
    for (qsizetype i = 0; i < nesneler.size(); ++i) {
        yerler.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + nesneler[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(nesneler.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype y : yerler) out += QByteArray::number(y).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(nesneler.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Builds an HTML list with up to satir rows. Codes are drawn from kodlar and may repeat, and an
// empty kodlar gives a table with no rows. Sentences are HTML-escaped, but the title is not.
QStringList html(const QString& baslik, const QStringList& kodlar, int satir, Zar& z) {
    QStringList s{QStringLiteral("<html>"),
                  QStringLiteral("<head><meta charset=\"windows-1254\"><title>%1</title></head>").arg(baslik),
                  QStringLiteral("<body>"),
                  QStringLiteral("<h1>%1</h1>").arg(baslik),
                  QStringLiteral("<table border=\"1\">"),
                  QStringLiteral("<tr><th>G.T.İ.P.</th><th>Eşyanın Tanımı</th><th>Açıklama</th></tr>")};
    for (int i = 0; i < satir && !kodlar.isEmpty(); ++i) {
        const QString k = z.sec(kodlar);
        // Splits the 12-digit code back 4/2/2/2/2. Example: "010220400011" becomes
        // "0102.20.40.00.11". The multi-argument arg calls substitute in one pass, so a '%' in an
        // inserted sentence is not read as a placeholder.
        s.append(QStringLiteral("<tr><td>%1.%2.%3.%4.%5</td><td>%6</td><td>%7</td></tr>")
                     .arg(k.mid(0, 4), k.mid(4, 2), k.mid(6, 2), k.mid(8, 2), k.mid(10, 2))
                     .arg(cumle(z, 20, 160).toHtmlEscaped(), cumle(z, 5, 60).toHtmlEscaped()));
    }
    s << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return s;
}

}  // namespace

// Writes the tariff part in a fixed order: chapters, tariff file, chapter text, PDFs, then HTML
// lists. All of them draw from the same z, so this order fixes the content. Every count passes
// through a.adet. Each HTML list has a base row count of 400 to 1199, drawn before the list
// itself.
QStringList tarifeYaz(const Ayarlar& a, Zar& z) {
    const QDir hedef(a.arac.filePath(QStringLiteral("Tablolar")));
    const cipher::Anahtarlar anahtarlar = cipher::Anahtarlar::yukle(a.arac.path());
    const QList<Fasil> fasil = fasillar(z);
    QStringList kodlar;
    tarifeDosyasi(hedef.filePath(QStringLiteral("GTIPDATA.mdb")), anahtarlar.gtip, fasil, a.adet(20000), a.adet(25000),
                  z, kodlar);

    QStringList metin;
    // Each chapter contributes its heading line and a.adet(30) numbered sentences, and each line
    // is scrambled separately with the legislation key.
    for (const Fasil& f : fasil) {
        metin.append(sifrele(z, QStringLiteral("Fasıl %1 - %2").arg(f.no, 2, 10, QLatin1Char('0')).arg(f.ad),
                             anahtarlar.mevzuat));
        for (int i = 0, n = a.adet(30); i < n; ++i)
            metin.append(sifrele(z, QStringLiteral("%1. ").arg(i + 1) + cumle(z, 40, 240), anahtarlar.mevzuat));
    }
    common::writeLines(hedef.filePath(QStringLiteral("2026_Fasillar_Final.txt")), metin);

    // Four PDFs with a.adet(100) pages each, drawn in this order.
    for (const char* ad :
         {"2026_ITH_Tebligler", "2026_UGD_Tebligler", "2026_IGU_Tebligler", "2026_Diger_Tebligler_Kararlar"})
        yaz(hedef.filePath(QLatin1String(ad) + QStringLiteral(".pdf")), pdf(QLatin1String(ad), a.adet(100), z));

    // clang-format off
    const struct { const char* dosya; const char16_t* baslik; } listeler[] = {
        {"DOC_2026_EK_2_Listesi.htm",                    u"EK-2 Liste"},
        {"DOC_2026_EK_3_Listesi.htm",                    u"EK-3 Liste"},
        {"DOC_2026_EK_4_Listesi.htm",                    u"EK-4 Liste"},
        {"DOC_2026_I_Sayili_Liste_Dokuman.htm",          u"I Sayılı Liste"},
        {"DOC_2026_II_Sayili_Liste_Bolum_1_Dokuman.htm", u"II Sayılı Liste Bölüm 1"},
        {"DOC_2026_II_Sayili_Liste_Bolum_2_Dokuman.htm", u"II Sayılı Liste Bölüm 2"},
        {"DOC_2026_III_Sayili_Liste_Dokuman.htm",        u"III Sayılı Liste"},
        {"DOC_2026_IV_Sayili_Liste_Dokuman.htm",         u"IV Sayılı Liste"},
        {"DOC_2026_V_Sayili_Liste_Dokuman.htm",          u"V Sayılı Liste"},
        {"DOC_2026_VI_Sayili_Liste_Dokuman.htm",         u"VI Sayılı Liste"},
        {"DOC_2026_VII_Sayili_Liste_Dokuman.htm",        u"VII Sayılı Liste"},
    };
    // clang-format on
    for (const auto& l : listeler)
        common::writeLines(hedef.filePath(QLatin1String(l.dosya)),
                           html(QString::fromUtf16(l.baslik), kodlar, a.adet(400 + z.sayi(800)), z));
    // The returned codes are the 12-digit forms, in the order they were written.
    return kodlar;
}

}  // namespace ornek
