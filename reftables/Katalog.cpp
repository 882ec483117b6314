// The catalogue table and its lookups. Each row is one table as the single-table list offers
// it; the columns after the file give Buyut and the places in the all-tables, changed-tables
// and bulk sequences (0: not imported), then the five slots (column, first character, length).
#include "reftables/Katalog.h"

#include "reftables/Metin.h"

#include <algorithm>

namespace reftables {

namespace {

using enum GirisTuru;
using enum KatalogKomutu;
constexpr int S = kSatirSonu;

// clang-format off
const KatalogSatiri kKatalog[] = {
//   pos  caption                                   kind     table                          data file                          Buyut all chg bulk bulk2 slots
    { 0, u"Alıcı Satıcı İlişkileri Tablosu",        Aktarim, u"ALICISATICIILISKILERI",       u"AliciSaticiIliskileriTablosu.txt",  0,  7, 0,  1,  0, {{1, u"KODU", 1, 1}, {1, u"ADI", 2, S}}},
    { 1, u"Antrepo Kodları Tablosu",                Aktarim, u"ANTREPOLAR",                  u"AntrepoKodlari.txt",                0,  8, 0,  3,  0, {{1, u"KODU", 1, 9}, {1, u"ADI", 10, S}}},
    { 2, u"Bankalar Tablosu",                       Aktarim, u"BANKALAR",                    u"Bankalar2.txt",                     0, 18, 0,  7,  0, {{1, u"KODU", 1, 12}, {1, u"ADI", 13, 35}, {1, u"SUBE", 48, 50}, {0, u"ADRES", 98, S}}},
    { 3, u"Basit Usül Kodları Tablosu",             Aktarim, u"BASITUSULKODLARI",            u"BasitUsulKodlari.txt",              0,  9, 0,  6,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 4, S}}},
    { 4, u"Belge Kodları Tablosu",                  Aktarim, u"BELGEKODLARI",                u"BelgeKodlari.txt",                  0, 10, 1, 15,  0, {{1, u"KODU", 1, 4}, {1, u"ADI", 6, S}}},
    { 5, u"Beyan Türleri Tablosu",                  Aktarim, u"BEYANTURLERI",                u"BeyanTurleri.txt",                  0,  0, 0, 24,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 4, S}}},
    { 6, u"Döviz Cinsleri Tablosu",                 Aktarim, u"DOVIZCINSLERI",               u"DovizCinsleri.txt",                 0, 11, 0, 20,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 7, S}}},
    { 7, u"Ek Kodlar Tablosu",                      Aktarim, u"EKKODLAR",                    u"EkKodlar.txt",                      0,  0, 0, 13,  0, {{1, u"KODU", 1, 4}, {1, u"VERGIORANIT1", 5, 12}, {1, u"VERGIORANIT2", 17, S}}},
    { 8, u"Gümrükler Tablosu",                      Aktarim, u"GUMRUKLER",                   u"Gumrukler.txt",                     0, 12, 2,  4,  0, {{1, u"KODU", 1, 6}, {1, u"ADI", 7, S}}},
    { 9, u"Gümrükler Deniz Tablosu",                Aktarim, u"GUMRUKLERDENIZ",              u"GumruklerDeniz.txt",                0, 13, 0,  0,  0, {{1, u"KODU", 1, 6}, {1, u"ADI", 7, S}}},
    {10, u"Limanlar Tablosu",                       Aktarim, u"LIMANLAR",                    u"Limanlar.txt",                      0, 14, 0, 18,  0, {{1, u"KODU", 1, 5}, {1, u"ADI", 8, S}}},
    {11, u"Limanlar Türkiye Tablosu",               Aktarim, u"LIMANLARTURKIYE",             u"LimanlarTurkiye.txt",               0, 15, 0, 35,  0, {{1, u"KODU", 1, 9}, {1, u"ADI", 13, S}}},
    {12, u"Muafiyetler Tablosu",                    Aktarim, u"MUAFIYETLER",                 u"MuafiyetKodlari.txt",               0,  3, 3, 16,  0, {{1, u"KODU", 1, 10}, {1, u"ADI", 11, S}}},
    {13, u"Ödeme Araçları Tablosu",                 Aktarim, u"ODEMEARACLARI",               u"OdemeAraclari.txt",                 1, 24, 0,  9,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 4, S}}},
    {14, u"Ödeme Şekilleri Tablosu",                Aktarim, u"ODEMESEKILLERI",              u"OdemeSekilleri.txt",                1, 23, 0,  8,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 3, S}}},
    {15, u"Ölçü Birimleri Tablosu",                 Aktarim, u"OLCUBIRIMLERI",               u"OlcuBirimleri.txt",                 0, 16, 0, 14,  0, {{1, u"KODU", 1, 4}, {1, u"ADI", 7, S}}},
    {16, u"Özellikler Tablosu",                     Aktarim, u"OZELLIKLER",                  u"Ozellikler.txt",                    0, 35, 0, 22,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 3, S}}},
    {17, u"Özet Beyan Türleri Tablosu",             Aktarim, u"OZETBEYANTURLERI",            u"OzetBeyanTurleri.txt",              0, 34, 0, 19,  0, {{1, u"KODU", 1, 6}, {1, u"ADI", 8, S}}},
    {18, u"Rejim Kodları Tablosu",                  Aktarim, u"REJIMKODLARI",                u"RejimKodlari.txt",                  0,  2, 0,  5,  0, {{1, u"KODU", 1, 4}, {1, u"ADI", 5, S}}},
    {19, u"Taşıma Araçları Tablosu",                Aktarim, u"TASIMAARACLARI",              u"TasimaAraclari.txt",                0, 17, 0, 11,  0, {{1, u"KODU", 1, 1}, {1, u"ADI", 2, S}}},
    {20, u"Taşıma Şekilleri Tablosu",               Aktarim, u"TASIMASEKILLERI",             u"TasimaSekilleri.txt",               0,  4, 0, 10,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 3, S}}},
    {21, u"Teminat Türleri Tablosu",                Aktarim, u"TEMINATTURLERI",              u"TeminatTurleri.txt",                0, 30, 0, 21,  0, {{1, u"KODU", 1, 8}, {1, u"ADI", 9, S}}},
    {22, u"Teslim Şekilleri Tablosu",               Aktarim, u"TESLIMSEKILLERI",             u"TeslimSekilleri.txt",               0,  5, 0, 12,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 4, S}}},
    {23, u"Ülkeler Tablosu",                        Aktarim, u"ULKELER",                     u"ulkeler.txt",                       0, 19, 0, 17,  0, {{1, u"KODU", 1, 3}, {1, u"ISO_KOD_A2", 5, 2}, {1, u"ISO_KOD_A3", 8, 3}, {1, u"EFATURAULKEKOD", 12, 3}, {1, u"ADI", 16, S}}},
    {24, u"Uluslararasi Anlaşmalar Tablosu",        Aktarim, u"ULUSLARARASIANLASMALAR",      u"UluslararasiAnlasmalar.txt",        0,  1, 0, 23,  0, {{1, u"KODU", 1, 10}, {1, u"ADI", 11, S}}},
    {25, u"Uluslararası Sözleşmeler Tablosu",       Aktarim, u"SOZLESMETURLERI",             u"UluslarArasiSozlesmeTablosu.txt",   0,  6, 0,  2,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 4, S}}},
    {26, u"GTIP Tablosu",                           Tarife,  u"GTIP2002",                    u"",                                  0,  0, 0,  0,  0, {}},
    {27, u"Ambarlar Tablosu",                       Aktarim, u"AMBARLAR",                    u"Ambarlar.txt",                      0, 21, 0, 25,  0, {{1, u"KODU", 1, 12}, {1, u"ADI", 13, S}}},
    {28, u"Ambalaj Kodları Tablosu",                Aktarim, u"AMBALAJLAR",                  u"AmbalajKodlari.txt",                0, 25, 0, 26,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 4, S}}},
    {29, u"İplik Kodları Tablosu",                  Aktarim, u"IPLIKKODLARI",                u"IplikKodlari.txt",                  0, 26, 0, 27,  0, {{1, u"KODU", 1, 5}, {1, u"ADI", 6, S}}},
    {30, u"Genel Sekreterlikler Tablosu",           Aktarim, u"GENELSEKRETERLIKLER",         u"GenelSekreterlikler.txt",           0, 27, 0, 28, 36, {{1, u"KODU", 1, 2}, {1, u"ADI", 3, S}}},
    {31, u"İTKİB GTIP Tablosu",                     Aktarim, u"ITKIBGTIP",                   u"ItkibGtip.txt",                     0, 29, 0, 29,  0, {{1, u"KODU", 1, 15}, {1, u"ADI", 16, S}}},
    {32, u"Gümrük Ambalaj Kodları Tablosu",         Aktarim, u"GMRAMBALAJLAR",               u"GmrAmbalajlar.txt",                 0, 31, 0, 30,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 4, S}}},
    {33, u"KDV Kodları Tablosu",                    Aktarim, u"KDVKODLARI",                  u"KdvKodlari.txt",                    0, 32, 0, 31,  0, {{1, u"KODU", 1, 6}, {1, u"ADI", 7, S}}},
    {34, u"Kullanılmış Eşya Belirteçleri Tablosu",  Aktarim, u"ESYABELIRTECLERI",            u"EsyaBelirtecleri.txt",              0, 33, 0, 38,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 4, S}}},
    {35, u"Vergiler Tablosu",                       Aktarim, u"VERGILER",                    u"Vergiler.txt",                      0, 22, 0,  0,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 4, S}}},
    {36, u"Eşyanın Giriş/Çıkış Amaçları",           Aktarim, u"GIRISCIKISAMACLARI",          u"EsyaninGirisCikisAmaclari.txt",     0, 36, 0, 32,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 3, S}}},
    {37, u"KKDF Muafiyet Listesi",                  Aktarim, u"KKDFMUAFIYET",                u"KKDFMuafiyetListesi.txt",           0, 37, 0, 33,  0, {{1, u"KODU", 1, 16}, {1, u"HARIC", 17, 1}, {1, u"ADI", 18, S}}},
    {38, u"STM İl Kodları",                         Aktarim, u"STMILKODLARI",                u"STMILKodlari.txt",                  0, 20, 0, 39,  0, {{1, u"KODU", 1, 24}, {1, u"GUMRUKKODU", 25, 6}, {1, u"ADI", 31, S}}},
    {39, u"Özel İzinler",                           Aktarim, u"OZELIZINLER",                 u"OzelIzinler.txt",                   0, 38, 0,  0,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 4, 57}, {1, u"GUMRUKKODU", 61, 4}}},
    {40, u"DRV_Beyan Türleri",                      Kosullu, u"DRV_BEYANTURLERI",            u"DRV_BeyanTurleri.txt",              0, 47, 0,  0,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 4, S}}},
    {41, u"DRV_Masraf Tipleri",                     Kosullu, u"DRV_MASRAFTIPLERI",           u"DRV_MasrafTipleri.txt",             0, 48, 0,  0,  0, {{1, u"KODU", 1, 4}, {1, u"ADI", 6, S}}},
    {42, u"DRV_Olçü Birimleri",                     Kosullu, u"DRV_OLCUBIRIMLERI",           u"DRV_OlcuBirimleri.txt",             0, 49, 0,  0,  0, {{1, u"KODU", 1, 3}, {1, u"KAVANKODU", 5, 3}, {1, u"ADI", 9, S}}},
    {43, u"DRV_Hat Türleri",                        Kosullu, u"DRV_HATTURLERI",              u"DRV_HatTurleri.txt",                0, 50, 0,  0,  0, {{1, u"KODU", 1, 1}, {1, u"ADI", 3, S}}},
    {44, u"DRV_İs Birimleri",                       Kosullu, u"DRV_ISBIRIMLERI",             u"DRV_IsBirimleri.txt",               0, 51, 0,  0,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 4, 33}, {1, u"GRUP", 37, S}}},
    {45, u"DRV_Üretim Yerleri",                     Kosullu, u"DRV_URETIMYERLERI",           u"DRV_UretimYerleri.txt",             0, 52, 0,  0,  0, {{1, u"KODU", 1, 4}, {1, u"ADI", 6, S}}},
    {46, u"DRV_Muhatap Türleri",                    Kosullu, u"DRV_MUHATAPTURLERI",          u"DRV_MuhatapTurleri.txt",            0, 53, 0,  0,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 4, S}}},
    {47, u"DRV_Fiyatlandırma Koşulları",            Kosullu, u"DRV_FIYATLANDIRMAKOSULLARI",  u"DRV_FiyatlandirmaKosullari.txt",    0, 54, 0,  0,  0, {{1, u"KODU", 1, 12}, {1, u"ADI", 14, S}}},
    {48, u"DRV_Operasyon Grupları",                 Kosullu, u"DRV_OPERASYONGRUPLARI",       u"DRV_OperasyonGruplari.txt",         0, 55, 0,  0,  0, {{1, u"KODU", 1, 1}, {1, u"CFKODU", 3, 6}, {1, u"ADI", 9, 999999}}},
    {49, u"DRV_Plant",                              Kosullu, u"DRV_PLANT",                   u"DRV_Plant.txt",                     0, 56, 0,  0,  0, {{1, u"KODU", 1, 4}, {1, u"ADI", 6, 999999}}},
    {50, u"DRV_Geliş Gönderim Amacı",               Kosullu, u"DRV_GELISGONDERIMAMACI",      u"DRV_GelisGonderimAmaci.txt",        0, 57, 0,  0,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 3, 999999}}},
    {51, u"Ardiye Hesap Link",                      Aktarim, u"ARDIYEHESAPLINK",             u"ArdiyeHesapLink.txt",               0, 39, 0,  0,  0, {{1, u"KODU", 1, 4}, {1, u"ADI", 5, 40}, {1, u"TURU", 45, 1}, {1, u"LINK", 47, S}}},
    {52, u"EGGS Eşya Geri Geliş Nedenleri",         Aktarim, u"EGGS",                        u"EGGS.txt",                          0, 40, 0, 34,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 4, S}}},
    {53, u"TAREKS_Belge Kodları",                   Aktarim, u"TAREKS_BELGEKODLARI",         u"TAREKS_BelgeKodlari.txt",           0, 42, 0,  0,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 3, S}}},
    {54, u"TAREKS_Muafiyet Kodları",                Aktarim, u"TAREKS_MUAFIYETKODLARI",      u"TAREKS_MuafiyetKodlari.txt",        0, 43, 0,  0,  0, {{1, u"KODU", 1, 7}, {1, u"ADI", 8, S}}},
    {55, u"TAREKS_Dinamik Türleri",                 Aktarim, u"TAREKS_DINAMIKTURLERI",       u"TAREKS_DinamikTurleri.txt",         0, 44, 0,  0,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 3, S}}},
    {56, u"TAREKS_Dinamikler",                      Aktarim, u"TAREKS_DINAMIKLER",           u"TAREKS_Dinamikler.txt",             0, 45, 0,  0,  0, {{1, u"KODU", 3, 22}, {1, u"ADI", 25, S}, {1, u"DINAMIKTUR", 1, 2}}},
    {57, u"Il Kodları Tablosu",                     Aktarim, u"ILKODLARI",                   u"IlKodlari.txt",                     0, 58, 0,  0,  0, {{1, u"KODU", 1, 2}, {1, u"ADI", 4, S}}},
    {58, u"MARS_Vasıta Cinsleri",                   Aktarim, u"MARS_VASITACINSLERI",         u"MARS_VasitaCinsleri.txt",           0, 59, 0,  0,  0, {{1, u"KODU", 1, 1}, {1, u"ADI", 3, S}}},
    {59, u"MARS_Doviz Cinsleri",                    Aktarim, u"MARS_DOVIZCINSLERI",          u"MARS_DovizCinsleri.txt",            0, 60, 0,  0,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 5, S}}},
    {60, u"KDV İstisnaları",                        Aktarim, u"KDVISTISNALARI",              u"2047B_KDVIstisnalariListesi.txt",   0, 46, 0,  0,  0, {{1, u"KODU", 1, 4}, {1, u"ADI", 5, S}}},
    {61, u"Sipariş Türleri",                        Aktarim, u"SIPARISTURLERI",              u"SiparisTurleri.txt",                0, 41, 0,  0,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 4, S}}},
    {-1, u"",                                       Aktarim, u"BIRLIKKODLARI",               u"BirlikKodlari.txt",                 0, 28, 0, 37,  0, {{1, u"KODU", 1, 3}, {1, u"ADI", 4, S}}},
};

const KatalogSapmasi kSapmalar[] = {
    {u"ODEMEARACLARI",    Yigin, nullptr,               {{1, u"KODU", 1, 1}, {1, u"ADI", 2, S}}},
    {u"OZELLIKLER",       Hepsi, nullptr,               {{1, u"KODU", 1, 2}, {1, u"ADI", 4, S}}},
    {u"OZETBEYANTURLERI", Yigin, nullptr,               {{1, u"KODU", 1, 6}, {1, u"ADI", 9, S}}},
    {u"LIMANLAR",         Yigin, u"limanlar.txt",       {}},
    {u"OLCUBIRIMLERI",    Yigin, u"olcuBirimleri.txt",  {}},
};

const OnAdim kOnAdimlar[] = {
    {u"ODEMESEKILLERI", u"ODEMESEKILLERI", u"KODU",           1, 2, u"NOT NULL", true,  u"PK_ODEMESEKILLERI"},
    {u"ODEMESEKILLERI", u"DOSYALAR",       u"ODEMESEKLIKODU", 1, 2, u"NULL",     false, u""},
};
// clang-format on

QString q(const char16_t* s) { return QString::fromUtf16(s); }

AlanDilimleri dilimler(const DilimTanimi (&d)[5]) {
    AlanDilimleri out;
    for (int i = 0; i < 5; ++i) out[i] = {d[i].Alan, q(d[i].FieldName), d[i].Bas, d[i].Boy};
    return out;
}

KatalogGirisi girisOlarak(const KatalogSatiri& s, KatalogKomutu komut) {
    KatalogGirisi g{s.sira, q(s.baslik), s.tur, q(s.tablo), q(s.dosya), dilimler(s.dilimler), s.Buyut};
    for (const KatalogSapmasi& sp : kSapmalar) {
        if (sp.komut != komut || q(sp.tablo) != g.TableName) continue;
        if (sp.dosya) g.DosyaAdi = q(sp.dosya);
        if (*sp.dilimler[0].FieldName) g.alanlar = dilimler(sp.dilimler);
    }
    return g;
}

int yer(const KatalogSatiri& s, KatalogKomutu komut) {
    switch (komut) {
    case Hepsi: return s.hepsi;
    case Degisen: return s.degisen;
    case Yigin: return s.yigin;
    case Tek: break;
    }
    return 0;
}

}  // namespace

std::span<const KatalogSatiri> TabloKatalogu::satirlar() { return kKatalog; }
std::span<const KatalogSapmasi> TabloKatalogu::sapmalar() { return kSapmalar; }

QStringList TabloKatalogu::basliklar() {
    QStringList out;
    for (const KatalogSatiri& s : kKatalog)
        if (s.sira >= 0) out.append(q(s.baslik));
    return out;
}

std::optional<KatalogGirisi> TabloKatalogu::giris(int sira) {
    for (const KatalogSatiri& s : kKatalog)
        if (s.sira >= 0 && s.sira == sira) return girisOlarak(s, Tek);
    return std::nullopt;
}

QList<KatalogGirisi> TabloKatalogu::dizi(KatalogKomutu komut) {
    QList<std::pair<int, KatalogGirisi>> yerler;
    for (const KatalogSatiri& s : kKatalog) {
        if (const int p = yer(s, komut)) yerler.append({p, girisOlarak(s, komut)});
        if (komut == Yigin && s.yigin2) yerler.append({s.yigin2, girisOlarak(s, komut)});
    }
    std::stable_sort(yerler.begin(), yerler.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<KatalogGirisi> out;
    for (auto& [p, g] : yerler) out.append(std::move(g));
    return out;
}

QList<OnAdim> TabloKatalogu::onAdimlar(const QString& tablo) {
    QList<OnAdim> out;
    for (const OnAdim& a : kOnAdimlar)
        if (q(a.onceTablo) == tablo) out.append(a);
    return out;
}

}  // namespace reftables
