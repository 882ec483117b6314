// Checks of the catalogue and schema tables themselves: positions and places complete and
// unique, slots well-formed, the deviations each command applies, and the schema list in
// order with every create text naming its own table.
#include "common/Paths.h"
#include "reftables/Katalog.h"
#include "reftables/Metin.h"
#include "reftables/Semalar.h"

#include <QSet>
#include <gtest/gtest.h>

#include <map>

using namespace reftables;

namespace {

// Checks the static catalogue data rather than any import. TabloKatalogu::satirlar gives the raw
// rows with their slots and their places in each sequence. basliklar and giris give the 62
// captioned entries the single-table command uses, and dizi builds the 60-, 3- and 39-entry
// sequences of the all, changed and bulk commands with their deviations applied. onAdimlar lists
// steps that run before a table's import. semaEylemleri is the ordered schema list, whose create
// texts are matched back to catalogue rows by upper-cased file name.
QString q(const char16_t* s) { return QString::fromUtf16(s); }

// Lists a sequence's table names in order, so whole sequences compare as string lists.
QStringList tablolar(const QList<KatalogGirisi>& dizi) {
    QStringList out;
    for (const KatalogGirisi& g : dizi) out.append(g.TableName);
    return out;
}

// Returns the first entry for the table, so a repeated table yields its earlier place; a table not
// in the sequence throws, which fails the test.
const KatalogGirisi& bul(const QList<KatalogGirisi>& dizi, const QString& tablo) {
    for (const KatalogGirisi& g : dizi)
        if (g.TableName == tablo) return g;
    throw std::runtime_error("not in sequence");
}

}  // namespace

// There are 63 rows but 62 captions; positions 0 to 61 map one to one onto unique captions, and
// giris returns nothing outside that range.
TEST(TabloKatalogu, PositionsAndCaptionsAreComplete) {
    const auto satirlar = TabloKatalogu::satirlar();
    EXPECT_EQ(satirlar.size(), 63u);
    const QStringList basliklar = TabloKatalogu::basliklar();
    ASSERT_EQ(basliklar.size(), 62);
    EXPECT_EQ(QSet<QString>(basliklar.begin(), basliklar.end()).size(), 62);
    for (int i = 0; i < 62; ++i) {
        const auto g = TabloKatalogu::giris(i);
        ASSERT_TRUE(g) << i;
        EXPECT_EQ(g->sira, i);
        EXPECT_EQ(g->baslik, basliklar[i]);
    }
    EXPECT_FALSE(TabloKatalogu::giris(-1));
    EXPECT_FALSE(TabloKatalogu::giris(62));
    // Two captions are pinned in their exact spelling, mixed ASCII and Turkish, because entries
    // are looked up by caption text, as the bank test does with indexOf.
    EXPECT_EQ(basliklar[24], QStringLiteral("Uluslararasi Anlaşmalar Tablosu"));
    EXPECT_EQ(basliklar[42], QStringLiteral("DRV_Olçü Birimleri"));
    // Position 26 is the tariff entry and positions 40 to 50 are the conditional DRV_ tables.
    EXPECT_EQ(TabloKatalogu::giris(26)->tur, GirisTuru::Tarife);
    for (int i = 40; i <= 50; ++i) {
        EXPECT_EQ(TabloKatalogu::giris(i)->tur, GirisTuru::Kosullu) << i;
        EXPECT_TRUE(TabloKatalogu::giris(i)->TableName.startsWith(QLatin1String("DRV_")));
    }
}

TEST(TabloKatalogu, SlotsAreWellFormed) {
    for (const KatalogSatiri& s : TabloKatalogu::satirlar()) {
        const QString tablo = q(s.tablo);
        // Tariff rows are exempt from the slot rules.
        if (s.tur == GirisTuru::Tarife) continue;
        // The first slot must be a written KODU column; unused slots, marked by an empty field
        // name, must be all zero and may only follow used ones.
        EXPECT_TRUE(s.dilimler[0].Alan) << tablo.toStdString();
        EXPECT_EQ(q(s.dilimler[0].FieldName), QStringLiteral("KODU")) << tablo.toStdString();
        bool bosGoruldu = false;
        for (const DilimTanimi& d : s.dilimler) {
            const bool bos = !*d.FieldName;
            if (bos) {
                EXPECT_TRUE(!d.Alan && d.Bas == 0 && d.Boy == 0) << tablo.toStdString();
                bosGoruldu = true;
                continue;
            }
            EXPECT_FALSE(bosGoruldu) << "used slot after an unused one in " << tablo.toStdString();
            EXPECT_GE(d.Bas, 1) << tablo.toStdString();
            // Widths run from 1 to 99, with kSatirSonu and 999999 accepted as they stand.
            EXPECT_TRUE(d.Boy >= 1 && (d.Boy <= 99 || d.Boy == kSatirSonu || d.Boy == 999999)) << tablo.toStdString();
            // Only the bank address is described but never written.
            EXPECT_EQ(d.Alan, q(d.FieldName) != QLatin1String("ADRES")) << tablo.toStdString();
        }
        // Buyut is set on exactly these two payment tables and on no other row.
        EXPECT_EQ(s.Buyut, tablo == QLatin1String("ODEMEARACLARI") || tablo == QLatin1String("ODEMESEKILLERI"));
    }
}

// Each row stores its place in each sequence, with 0 meaning absent; the non-zero places of one
// sequence must run 1 to N without gaps or repeats.
TEST(TabloKatalogu, PlacesOfEachSequenceRunOneToN) {
    struct Dizi {
        const char* ad;
        int (*yer)(const KatalogSatiri&);
        int uzunluk;
    };
    const Dizi diziler[] = {
        {"all", [](const KatalogSatiri& s) { return s.hepsi; }, 60},
        {"changed", [](const KatalogSatiri& s) { return s.degisen; }, 3},
        {"bulk", [](const KatalogSatiri& s) { return s.yigin; }, 39},
    };
    for (const Dizi& d : diziler) {
        std::map<int, int> sayac;
        for (const KatalogSatiri& s : TabloKatalogu::satirlar()) {
            if (d.yer(s)) ++sayac[d.yer(s)];
            // yigin2 gives a row a second place in the bulk sequence and is counted like the
            // first; this is how one table can fill two of the 39 places.
            if (d.ad == std::string("bulk") && s.yigin2) ++sayac[s.yigin2];
        }
        // Keys are distinct, so size N, first key 1 and last key N prove a gapless 1..N run, and a
        // count of 1 for each key rules out repeats.
        ASSERT_EQ(int(sayac.size()), d.uzunluk) << d.ad;
        EXPECT_EQ(sayac.begin()->first, 1) << d.ad;
        EXPECT_EQ(sayac.rbegin()->first, d.uzunluk) << d.ad;
        for (const auto& [yer, adet] : sayac) EXPECT_EQ(adet, 1) << d.ad << " place " << yer;
    }
}

TEST(TabloKatalogu, SequencesCarryTheirDeviations) {
    // dizi applies per-command deviations to the raw rows; the single-table checks at the end show
    // the raw rows themselves stay unchanged.
    const auto degisen = TabloKatalogu::dizi(KatalogKomutu::Degisen);
    EXPECT_EQ(tablolar(degisen), (QStringList{"BELGEKODLARI", "GUMRUKLER", "MUAFIYETLER"}));

    const auto hepsi = TabloKatalogu::dizi(KatalogKomutu::Hepsi);
    ASSERT_EQ(hepsi.size(), 60);
    EXPECT_EQ(hepsi.first().TableName, QStringLiteral("ULUSLARARASIANLASMALAR"));
    EXPECT_EQ(hepsi[27].TableName, QStringLiteral("BIRLIKKODLARI"));
    // In the all sequence the conditional entries sit exactly at indexes 46 to 56.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(hepsi[i].tur == GirisTuru::Kosullu, i >= 46 && i <= 56) << i;
    EXPECT_FALSE(tablolar(hepsi).contains(QStringLiteral("BEYANTURLERI")));
    EXPECT_FALSE(tablolar(hepsi).contains(QStringLiteral("EKKODLAR")));
    // Layouts differ by sequence: OZELLIKLER's name starts at column 4 here but 3 in bulk, and
    // ODEMEARACLARI's code is 3 wide here but 1 in bulk.
    EXPECT_EQ(bul(hepsi, "OZELLIKLER").alanlar[1].Bas, 4);
    EXPECT_EQ(bul(hepsi, "ODEMEARACLARI").alanlar[0].Boy, 3);

    const auto yigin = TabloKatalogu::dizi(KatalogKomutu::Yigin);
    ASSERT_EQ(yigin.size(), 39);
    // GENELSEKRETERLIKLER occurs twice, at indexes 27 and 35.
    EXPECT_EQ(tablolar(yigin).count(QStringLiteral("GENELSEKRETERLIKLER")), 2);
    EXPECT_EQ(yigin[27].TableName, QStringLiteral("GENELSEKRETERLIKLER"));
    EXPECT_EQ(yigin[35].TableName, QStringLiteral("GENELSEKRETERLIKLER"));
    EXPECT_EQ(yigin[36].TableName, QStringLiteral("BIRLIKKODLARI"));
    EXPECT_EQ(yigin[7].TableName, QStringLiteral("ODEMESEKILLERI"));
    // Every bulk entry is a plain import; tariff and conditional kinds never appear in it.
    for (const KatalogGirisi& g : yigin) EXPECT_EQ(g.tur, GirisTuru::Aktarim) << g.TableName.toStdString();
    const AlanDilimleri& odeme = bul(yigin, "ODEMEARACLARI").alanlar;
    EXPECT_EQ(std::tie(odeme[0].Bas, odeme[0].Boy, odeme[1].Bas), std::make_tuple(1, 1, 2));
    EXPECT_TRUE(bul(yigin, "ODEMEARACLARI").Buyut);
    EXPECT_EQ(bul(yigin, "OZETBEYANTURLERI").alanlar[1].Bas, 9);
    EXPECT_EQ(bul(yigin, "OZELLIKLER").alanlar[1].Bas, 3);
    // The bulk sequence uses its own file-name spelling, lower-case limanlar.txt against the
    // single-table Limanlar.txt.
    EXPECT_EQ(bul(yigin, "LIMANLAR").DosyaAdi, QStringLiteral("limanlar.txt"));
    EXPECT_EQ(bul(yigin, "LIMANLAR").alanlar[1].Bas, 8);
    EXPECT_EQ(bul(yigin, "OLCUBIRIMLERI").DosyaAdi, QStringLiteral("olcuBirimleri.txt"));
    // Tables the bulk command leaves out altogether.
    for (const char* yok : {"GUMRUKLERDENIZ", "VERGILER", "OZELIZINLER", "ARDIYEHESAPLINK", "SIPARISTURLERI",
                            "TAREKS_DINAMIKLER", "ILKODLARI", "MARS_DOVIZCINSLERI", "KDVISTISNALARI"})
        EXPECT_FALSE(tablolar(yigin).contains(QLatin1String(yok))) << yok;

    // The single-table command uses the rows as written.
    EXPECT_EQ(TabloKatalogu::giris(13)->alanlar[0].Boy, 3);
    EXPECT_EQ(TabloKatalogu::giris(10)->DosyaAdi, QStringLiteral("Limanlar.txt"));
    EXPECT_EQ(TabloKatalogu::giris(17)->alanlar[1].Bas, 8);
}

// ODEMESEKILLERI is the only table with pre-steps: first its own table with the key renewed, then
// DOSYALAR.
TEST(TabloKatalogu, OnlyOdemeSekilleriHasPreSteps) {
    const QList<OnAdim> adimlar = TabloKatalogu::onAdimlar(QStringLiteral("ODEMESEKILLERI"));
    ASSERT_EQ(adimlar.size(), 2);
    EXPECT_EQ(q(adimlar[0].tablo), QStringLiteral("ODEMESEKILLERI"));
    EXPECT_TRUE(adimlar[0].anahtariYenile);
    EXPECT_EQ(q(adimlar[1].tablo), QStringLiteral("DOSYALAR"));
    for (const KatalogSatiri& s : TabloKatalogu::satirlar())
        if (q(s.tablo) != QLatin1String("ODEMESEKILLERI")) {
            EXPECT_TRUE(TabloKatalogu::onAdimlar(q(s.tablo)).isEmpty());
        }
}

TEST(SemaEylemleri, EntriesInOrderAndCreateTextsNameTheirTable) {
    // Schema actions come grouped by non-decreasing entry number, and their file names are
    // upper-case with a .TXT ending.
    int onceki = 0;
    QSet<int> girisler;
    for (const SemaEylemi& e : semaEylemleri()) {
        EXPECT_GE(e.giris, onceki);
        onceki = e.giris;
        girisler.insert(e.giris);
        const QString dosya = q(e.dosya);
        EXPECT_TRUE(dosya.endsWith(QLatin1String(".TXT"))) << dosya.toStdString();
        for (QChar c : dosya) EXPECT_FALSE(c >= u'a' && c <= u'z') << dosya.toStdString();
        if (e.tur == SemaEylemTuru::Olustur) {
            EXPECT_TRUE(q(e.metin).startsWith(QStringLiteral("create table [dbo].[") + q(e.tablo) + u']')) << e.giris;
        }
    }
    // There are 36 distinct entry numbers, the largest being 36.
    EXPECT_EQ(girisler.size(), 36);
    EXPECT_EQ(*std::max_element(girisler.begin(), girisler.end()), 36);
    // Every catalogue file with a schema entry reaches it under the catalogue's own spelling.
    int eslesen = 0;
    // Catalogue file names are upper-cased in ASCII only before comparing, so mixed-case catalogue
    // names meet the upper-case schema names; 27 create actions must be matched, each naming the
    // catalogue row's table.
    for (const KatalogSatiri& s : TabloKatalogu::satirlar())
        for (const SemaEylemi& e : semaEylemleri())
            if (common::asciiUpper(q(s.dosya)) == q(e.dosya) && e.tur == SemaEylemTuru::Olustur) {
                EXPECT_EQ(q(e.tablo), q(s.tablo));
                ++eslesen;
            }
    EXPECT_EQ(eslesen, 27);
}
