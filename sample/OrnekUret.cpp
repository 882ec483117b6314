// Writes a sample delivery that looks and weighs like a real one into a tool folder: a
// scrambled data file for every catalogue entry in its layout (countries, currencies and
// provinces from the iso-codes package, synthetic rows elsewhere, the hand-written rows of
// sample/Tablolar/Acik first), the tariff file and its documents, the supplementary
// information files, the RTF templates, a Kavan.Exe of a few megabytes and the schema script.
// The same seed and scale write the same bytes.
// Usage: OrnekUret <sample/Tablolar> <tool folder> [--olcek N] [--tohum N]
#include "sample/Uretec.h"

#include "cipher/Anahtarlar.h"
#include "common/Cp1254.h"
#include "common/TextFile.h"
#include "common/Turkce.h"
#include "reftables/Banka.h"
#include "reftables/Katalog.h"
#include "reftables/Metin.h"
#include "reftables/Semalar.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <functional>
#include <map>

using namespace ornek;

namespace {

using reftables::AlanDilimleri;

// ---- iso-codes ---------------------------------------------------------------------------

// A GNU message catalogue: msgid -> msgstr.
QHash<QString, QString> moOku(const QString& yol) {
    QHash<QString, QString> out;
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray b = f.readAll();
    const auto u32 = [&](qsizetype at) -> quint32 {
        if (at < 0 || at + 4 > b.size()) return 0;
        const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
        return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    };
    if (u32(0) != 0x950412deu) return out;  // only the little-endian form is written on Debian
    const quint32 n = u32(8), asil = u32(12), ceviri = u32(16);
    const auto metin = [&](quint32 tablo, quint32 i) {
        const quint32 boy = u32(tablo + 8 * i), yer = u32(tablo + 8 * i + 4);
        if (qsizetype(yer) + boy > b.size()) return QString();
        return QString::fromUtf8(b.constData() + yer, boy);
    };
    for (quint32 i = 0; i < n; ++i) out.insert(metin(asil, i), metin(ceviri, i));
    return out;
}

QJsonArray isoOku(const Ayarlar& a, const QString& dosya, const QString& anahtar) {
    QFile f(a.isoKlasoru + u'/' + dosya);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(anahtar).toArray();
}

QString turkcesi(const QHash<QString, QString>& mo, const QJsonObject& o) {
    for (const char* alan : {"common_name", "name"}) {
        const QString ad = o.value(QLatin1String(alan)).toString();
        if (ad.isEmpty()) continue;  // the empty msgid is the catalogue's header
        const QString tr = mo.value(ad).simplified();
        if (!tr.isEmpty()) return tr;
    }
    return o.value(QStringLiteral("name")).toString();
}

// ASCII capitals for keys such as TR-34-ISTANBUL.
QString asciiBuyuk(const QString& s) {
    QString out;
    for (QChar c : common::turkceBuyukHarf(s).normalized(QString::NormalizationForm_D)) {
        if (c == u'İ') c = u'I';
        if (c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-')) out += c;
    }
    return out;
}

// ---- column widths -------------------------------------------------------------------------

// Widths of varchar columns after the schema script and the import's schema steps ran.
using Genislikler = QHash<QString, QHash<QString, int>>;

Genislikler genislikler(const QString& betik) {
    Genislikler g;
    static const QRegularExpression tabloRe(QStringLiteral(R"(create\s+table\s+\[dbo\]\.\[(\w+)\])"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kolonRe(QStringLiteral(R"((\w+)\s+varchar\((\d+)\))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto oku = [&](const QString& metin, bool ustuneYazma) {
        QString tablo;
        for (const QString& satir : metin.split(u'\n')) {
            if (const auto m = tabloRe.match(satir); m.hasMatch()) {
                tablo = m.captured(1).toUpper();
                if (ustuneYazma && g.contains(tablo)) return;
            }
            for (auto it = kolonRe.globalMatch(satir); it.hasNext();) {
                const auto m = it.next();
                if (!tablo.isEmpty()) g[tablo][m.captured(1).toUpper()] = m.captured(2).toInt();
            }
        }
    };
    oku(betik, false);
    using enum reftables::SemaEylemTuru;
    for (const reftables::SemaEylemi& e : reftables::semaEylemleri()) {
        const QString tablo = QString::fromUtf16(e.tablo), metin = QString::fromUtf16(e.metin);
        if (e.tur == Olustur) {
            oku(metin, true);
        } else if (e.tur == Degistir) {
            int& w = g[tablo][metin];
            if (w == 0 || w == e.eskiBoy) w = e.yeniBoy;
        } else if (e.tur == Ekle) {
            const auto m = kolonRe.match(metin + u' ' + QString::fromUtf16(e.tip));
            if (m.hasMatch() && !g[tablo].contains(metin)) g[tablo][metin] = m.captured(2).toInt();
        }
    }
    for (const auto& s : reftables::TabloKatalogu::satirlar())
        for (const reftables::OnAdim& a : reftables::TabloKatalogu::onAdimlar(QString::fromUtf16(s.tablo))) {
            int& w = g[QString::fromUtf16(a.tablo)][QString::fromUtf16(a.kolon)];
            if (w == a.eskiBoy) w = a.yeniBoy;
        }
    return g;
}

// ---- lines in a layout ---------------------------------------------------------------------

// One line with every value in its slot; a slot to the end of the line comes last.
QString yerlestir(const AlanDilimleri& d, const QHash<QString, QString>& degerler) {
    QString satir;
    QString son;
    for (const auto& a : d) {
        if (a.FieldName.isEmpty() || !degerler.contains(a.FieldName)) continue;
        const QString v = degerler.value(a.FieldName);
        if (a.Boy >= reftables::kSatirSonu) {
            son = v;
            if (satir.size() < a.Bas - 1) satir = satir.leftJustified(a.Bas - 1, u' ');
            continue;
        }
        if (satir.size() < a.Bas - 1 + a.Boy) satir = satir.leftJustified(a.Bas - 1 + a.Boy, u' ');
        satir.replace(a.Bas - 1, a.Boy, v.leftJustified(a.Boy, u' ').left(a.Boy));
    }
    satir += son;
    while (satir.endsWith(u' ')) satir.chop(1);
    return satir;
}

struct Tablo {
    reftables::KatalogGirisi giris;
    QHash<QString, int> genislik;  // column -> width
    int boy(const QString& alan) const {
        for (const auto& a : giris.alanlar)
            if (a.FieldName == alan) {
                const int w = genislik.value(alan, 100);
                return a.Boy >= reftables::kSatirSonu ? w : qMin(a.Boy, w);
            }
        return 0;
    }
};

QString rakamlar(Zar& z, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(u'0' + z.sayi(10));
    return s;
}

QString harfler(Zar& z, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(u'A' + z.sayi(26));
    return s;
}

// A name field: usually of ordinary length, one in twenty as wide as the column.
QString ad(Zar& z, const QString& temel, int boy) {
    if (z.sayi(20) == 0) return tamBoy(z, temel, boy);
    return kes(temel, boy);
}

struct Uretim {
    const Ayarlar& a;
    Zar& z;
    QStringList iller;                           // province names, by plate code 1..81
    QList<std::pair<QString, QString>> ulkeler;  // alpha-2, Turkish name
};

using Uretici = std::function<QHash<QString, QString>(Uretim&, const Tablo&, int)>;

QHash<QString, QString> kodAd(Uretim& u, const Tablo& t, const QString& kod, const QString& adi) {
    return {{QStringLiteral("KODU"), kod}, {QStringLiteral("ADI"), ad(u.z, adi, t.boy(QStringLiteral("ADI")))}};
}

QString il(Uretim& u, int plaka) { return u.iller.value(plaka - 1, QStringLiteral("Ankara")); }

// clang-format off
const char16_t* const kGumrukTurleri[] = {u"Gümrük Müdürlüğü", u"Havalimanı Gümrük Müdürlüğü", u"Liman Gümrük Müdürlüğü",
    u"Serbest Bölge Gümrük Müdürlüğü", u"Organize Sanayi Gümrük Müdürlüğü", u"Kara Hudut Kapısı Gümrük Müdürlüğü",
    u"Gümrük Muhafaza Kaçakçılık ve İstihbarat Müdürlüğü", u"Demiryolu Gümrük Müdürlüğü", u"Posta Gümrük Müdürlüğü"};
const char16_t* const kBankalar[] = {u"T.C. Ziraat Bankası A.Ş.", u"Türkiye Halk Bankası A.Ş.", u"Türkiye Vakıflar Bankası T.A.O.",
    u"Türkiye İş Bankası A.Ş.", u"Yapı ve Kredi Bankası A.Ş.", u"Akbank T.A.Ş.", u"Türkiye Garanti Bankası A.Ş.",
    u"Şekerbank T.A.Ş.", u"Türk Ekonomi Bankası A.Ş.", u"Anadolubank A.Ş.", u"Fibabanka A.Ş.", u"Odeabank A.Ş.",
    u"Alternatifbank A.Ş.", u"Kuveyt Türk Katılım Bankası A.Ş.", u"Türkiye Finans Katılım Bankası A.Ş.",
    u"Albaraka Türk Katılım Bankası A.Ş.", u"Vakıf Katılım Bankası A.Ş.", u"Ziraat Katılım Bankası A.Ş.",
    u"İller Bankası A.Ş.", u"Türk Eximbank A.Ş."};
const char16_t* const kSubeEkleri[] = {u"Şubesi", u"Ticari Şubesi", u"Kurumsal Şubesi", u"Gümrük Şubesi",
    u"Organize Sanayi Şubesi", u"Çarşı Şubesi", u"Meydan Şubesi"};
const char16_t* const kSokaklar[] = {u"Atatürk Bulvarı", u"Cumhuriyet Caddesi", u"İnönü Caddesi", u"Gazi Mustafa Kemal Bulvarı",
    u"Hürriyet Caddesi", u"Fevzi Çakmak Sokağı", u"Şehit Öğretmen Sokağı", u"Kıbrıs Şehitleri Caddesi", u"Çiçek Sokağı",
    u"Ege'nin İncisi Sokağı", u"Ali Rıza Bey'in Sokağı"};
// clang-format on

// The synthetic rows of the large tables, by table name; each takes the row number.
const std::map<QString, std::pair<int, Uretici>>& ureticiler() {
    static const std::map<QString, std::pair<int, Uretici>> m = {
        {QStringLiteral("GUMRUKLER"),
         {650,
          [](Uretim& u, const Tablo& t, int i) {
              const int plaka = i % 81 + 1;
              const QString kod = QStringLiteral("%1%2%3")
                                      .arg(plaka, 2, 10, QLatin1Char('0'))
                                      .arg(i / 81 + 10, 2, 10, QLatin1Char('0'))
                                      .arg(i % 7 == 0 ? 1 : 0, 2, 10, QLatin1Char('0'));
              return kodAd(
                  u, t, kod,
                  il(u, plaka) + u' ' + u.z.sec(yerAdlari()) + u' ' + QString::fromUtf16(u.z.sec(kGumrukTurleri)));
          }}},
        {QStringLiteral("GUMRUKLERDENIZ"),
         {120,
          [](Uretim& u, const Tablo& t, int i) {
              const int plaka = i % 81 + 1;
              return kodAd(
                  u, t,
                  QStringLiteral("%1%2").arg(plaka, 2, 10, QLatin1Char('0')).arg(i / 81 + 60, 4, 10, QLatin1Char('0')),
                  il(u, plaka) + QStringLiteral(" Liman Gümrük Müdürlüğü"));
          }}},
        {QStringLiteral("MUAFIYETLER"),
         {1500,
          [](Uretim& u, const Tablo& t, int i) {
              return kodAd(u, t,
                           QStringLiteral("M%1").arg(i + 1000, t.boy(QStringLiteral("KODU")) - 1, 10, QLatin1Char('0')),
                           cumle(u.z, 20, 200) + QStringLiteral(" muafiyeti"));
          }}},
        {QStringLiteral("LIMANLAR"),
         {6000,
          [](Uretim& u, const Tablo& t, int i) {
              const auto& [a2, ulke] = u.ulkeler.value(i % qMax<qsizetype>(1, u.ulkeler.size()));
              QString yer = harfler(u.z, 3);
              for (int n = i / qMax<qsizetype>(1, u.ulkeler.size()); n > 0; n /= 26) yer[n % 3] = QChar(u'A' + n % 26);
              return kodAd(u, t, a2 + yer, ulke + u' ' + u.z.sec(yerAdlari()) + QStringLiteral(" Limanı"));
          }}},
        {QStringLiteral("LIMANLARTURKIYE"),
         {400,
          [](Uretim& u, const Tablo& t, int i) {
              return kodAd(u, t, QStringLiteral("TR%1%2").arg(harfler(u.z, 3)).arg(i + 100, 4, 10, QLatin1Char('0')),
                           il(u, i % 81 + 1) + u' ' + u.z.sec(yerAdlari()) + QStringLiteral(" Limanı"));
          }}},
        {QStringLiteral("ANTREPOLAR"),
         {3000,
          [](Uretim& u, const Tablo& t, int i) {
              const int plaka = i % 81 + 1;
              return kodAd(
                  u, t,
                  QStringLiteral("%1%2").arg(plaka, 2, 10, QLatin1Char('0')).arg(i + 500000, 7, 10, QLatin1Char('0')),
                  il(u, plaka) + u' ' + u.z.sec(yerAdlari()) + QStringLiteral(" Antreposu (") +
                      QChar(u'A' + u.z.sayi(5)) + QStringLiteral(" Tipi)"));
          }}},
        {QStringLiteral("AMBARLAR"),
         {2000,
          [](Uretim& u, const Tablo& t, int i) {
              const int plaka = i % 81 + 1;
              return kodAd(u, t,
                           QStringLiteral("%1%2AMB%3")
                               .arg(plaka, 2, 10, QLatin1Char('0'))
                               .arg(rakamlar(u.z, 4))
                               .arg(i, 3, 10, QLatin1Char('0'))
                               .left(12),
                           il(u, plaka) + u' ' + u.z.sec(yerAdlari()) + QStringLiteral(" Geçici Depolama Yeri"));
          }}},
        {QStringLiteral("ITKIBGTIP"),
         {3000,
          [](Uretim& u, const Tablo& t, int i) {
              return kodAd(u, t,
                           QStringLiteral("%1%2").arg(50 + i % 14).arg(i + 1000000000LL, 10, 10, QLatin1Char('0')),
                           cumle(u.z, 30, 600));
          }}},
        {QStringLiteral("KKDFMUAFIYET"),
         {800,
          [](Uretim& u, const Tablo& t, int i) {
              auto d = kodAd(
                  u, t,
                  QStringLiteral("%1%2").arg(i % 97 + 1, 2, 10, QLatin1Char('0')).arg(i + 100, 6, 10, QLatin1Char('0')),
                  cumle(u.z, 20, 180));
              d.insert(QStringLiteral("HARIC"), u.z.sayi(5) == 0 ? QStringLiteral("1") : QStringLiteral("0"));
              return d;
          }}},
        {QStringLiteral("BELGEKODLARI"),
         {900,
          [](Uretim& u, const Tablo& t, int i) {
              return kodAd(
                  u, t,
                  QStringLiteral("%1%2").arg(QChar(u'A' + i / 100 % 26)).arg(i % 100 + 900, 3, 10, QLatin1Char('0')),
                  cumle(u.z, 10, 90) + QStringLiteral(" belgesi"));
          }}},
        {QStringLiteral("KDVISTISNALARI"),
         {300,
          [](Uretim& u, const Tablo& t, int i) {
              return kodAd(u, t, QStringLiteral("%1").arg(i + 500, 4, 10, QLatin1Char('0')), cumle(u.z, 20, 250));
          }}},
        {QStringLiteral("TAREKS_DINAMIKLER"),
         {500,
          [](Uretim& u, const Tablo& t, int i) {
              auto d =
                  kodAd(u, t, QStringLiteral("D%1-%2").arg(i + 10000).arg(asciiBuyuk(u.z.sec(yerAdlari()))).left(22),
                        cumle(u.z, 10, 190));
              d.insert(QStringLiteral("DINAMIKTUR"), QStringLiteral("%1").arg(i % 9 + 1, 2, 10, QLatin1Char('0')));
              return d;
          }}},
    };
    return m;
}

// The key of a line as the import reads it.
QString anahtar(const Tablo& t, const QString& satir) {
    const auto& a = t.giris.alanlar[0];
    return reftables::Bilgi(a.Bas, a.Boy, satir);
}

// The countries, currencies and provinces of iso-codes; empty when the package is missing.
std::optional<QStringList> isoSatirlari(Uretim& u, const Tablo& t) {
    const QString tablo = t.giris.TableName;
    if (tablo == QLatin1String("ULKELER")) {
        const auto mo = moOku(u.a.ceviriKlasoru + QStringLiteral("/iso_3166-1.mo"));
        QStringList out;
        for (const QJsonValue v : isoOku(u.a, QStringLiteral("iso_3166-1.json"), QStringLiteral("3166-1"))) {
            const QJsonObject o = v.toObject();
            const QString a2 = o.value(QStringLiteral("alpha_2")).toString();
            out.append(
                yerlestir(t.giris.alanlar,
                          {{QStringLiteral("KODU"), o.value(QStringLiteral("numeric")).toString()},
                           {QStringLiteral("ISO_KOD_A2"), a2},
                           {QStringLiteral("ISO_KOD_A3"), o.value(QStringLiteral("alpha_3")).toString()},
                           {QStringLiteral("EFATURAULKEKOD"), a2},
                           {QStringLiteral("ADI"), kes(cp1254Yap(turkcesi(mo, o)), t.boy(QStringLiteral("ADI")))}}));
        }
        return out.isEmpty() ? std::nullopt : std::optional(out);
    }
    if (tablo == QLatin1String("DOVIZCINSLERI") || tablo == QLatin1String("MARS_DOVIZCINSLERI")) {
        const auto mo = moOku(u.a.ceviriKlasoru + QStringLiteral("/iso_4217.mo"));
        QStringList out;
        for (const QJsonValue v : isoOku(u.a, QStringLiteral("iso_4217.json"), QStringLiteral("4217"))) {
            const QJsonObject o = v.toObject();
            out.append(
                yerlestir(t.giris.alanlar,
                          {{QStringLiteral("KODU"), o.value(QStringLiteral("alpha_3")).toString()},
                           {QStringLiteral("ADI"), kes(cp1254Yap(turkcesi(mo, o)), t.boy(QStringLiteral("ADI")))}}));
        }
        return out.isEmpty() ? std::nullopt : std::optional(out);
    }
    if ((tablo == QLatin1String("ILKODLARI") || tablo == QLatin1String("STMILKODLARI")) && u.iller.size() == 81) {
        QStringList out;
        for (int p = 1; p <= 81; ++p) {
            const QString no = QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
            const QString adi = kes(il(u, p), t.boy(QStringLiteral("ADI")));
            if (tablo == QLatin1String("ILKODLARI"))
                out.append(yerlestir(t.giris.alanlar, {{QStringLiteral("KODU"), no}, {QStringLiteral("ADI"), adi}}));
            else
                out.append(yerlestir(t.giris.alanlar, {{QStringLiteral("KODU"),
                                                        QStringLiteral("TR-") + no + u'-' + asciiBuyuk(il(u, p))},
                                                       {QStringLiteral("GUMRUKKODU"), no + QStringLiteral("0100")},
                                                       {QStringLiteral("ADI"), adi}}));
        }
        return out;
    }
    return std::nullopt;
}

// Raw bank lines ("code bank - branch") through the tool's own normaliser, an address after.
QStringList bankaSatirlari(Uretim& u) {
    QStringList ham{QStringLiteral("999999999   Diğer Bankalar")};
    QStringList adresler{QString()};
    const int n = u.a.adet(10000);
    for (int i = 0; i < n; ++i) {
        const int banka = i % int(std::size(kBankalar));
        const int plaka = u.z.sayi(81) + 1;
        QString sube = il(u, plaka) + u' ' + u.z.sec(yerAdlari()) + u' ' + QString::fromUtf16(u.z.sec(kSubeEkleri));
        if (u.z.sayi(20) == 0) sube = tamBoy(u.z, sube, reftables::kBankaAlanBoyu);
        ham.append(QStringLiteral("%1%2%3 - %4")
                       .arg(banka * 10 + 1, 3, 10, QLatin1Char('0'))
                       .arg(i + 1, 9, 10, QLatin1Char('0'))
                       .arg(QString::fromUtf16(kBankalar[banka]), sube));
        adresler.append(QStringLiteral("%1 No:%2 %3/%4")
                            .arg(QString::fromUtf16(u.z.sec(kSokaklar)))
                            .arg(u.z.sayi(300) + 1)
                            .arg(u.z.sec(yerAdlari()), il(u, plaka)));
    }
    // The address stays beside its line through the sort: the code leads both.
    QHash<QString, QString> adresi;
    for (qsizetype i = 0; i < ham.size(); ++i) adresi.insert(ham[i].left(12), adresler[i]);
    QStringList out;
    for (const QString& s : reftables::bankaListesi(ham)) {
        const QString adres = adresi.value(s.left(12));
        out.append(adres.isEmpty() ? s : s.leftJustified(97, u' ') + adres);
    }
    return out;
}

void referansTablolari(Uretim& u, const QString& veriAnahtari) {
    const QDir hedef(u.a.arac.filePath(QStringLiteral("Tablolar")));
    const QDir acik(u.a.kaynak.filePath(QStringLiteral("Acik")));
    const QString betik = QString::fromUtf8(common::readBytes(u.a.kaynak.filePath(QStringLiteral("KavanDB.sql"))));
    const Genislikler g = genislikler(betik);
    QSet<QString> yazilan;
    for (const reftables::KatalogSatiri& s : reftables::TabloKatalogu::satirlar()) {
        const QString dosya = QString::fromUtf16(s.dosya);
        if (dosya.isEmpty() || yazilan.contains(dosya.toUpper())) continue;
        yazilan.insert(dosya.toUpper());
        Tablo t;
        // Every command but the bulk one reads the row's own slots; the bulk deviations are
        // kept by the hand-written rows alone.
        t.giris = {s.sira, QString::fromUtf16(s.baslik), s.tur, QString::fromUtf16(s.tablo), dosya, {}, s.Buyut};
        for (int i = 0; i < 5; ++i)
            t.giris.alanlar[i] = {s.dilimler[i].Alan, QString::fromUtf16(s.dilimler[i].FieldName), s.dilimler[i].Bas,
                                  s.dilimler[i].Boy};
        t.genislik = g.value(t.giris.TableName);

        QStringList satirlar;
        if (t.giris.TableName == QLatin1String("BANKALAR")) {
            satirlar = bankaSatirlari(u);
        } else if (auto iso = isoSatirlari(u, t)) {
            satirlar = *iso;
        } else {
            const QString kaynakDosya = acik.filePath(dosya);
            if (QFile::exists(kaynakDosya))
                for (const QString& l : common::readLines(kaynakDosya))
                    if (!reftables::kirp(l).isEmpty()) satirlar.append(l);
            const auto it = ureticiler().find(t.giris.TableName);
            if (it != ureticiler().end()) {
                QSet<QString> anahtarlar;
                for (const QString& l : satirlar) anahtarlar.insert(anahtar(t, l));
                const int n = u.a.adet(it->second.first);
                for (int i = 0; satirlar.size() < n && i < 50 * n; ++i) {
                    const QString l = yerlestir(t.giris.alanlar, it->second.second(u, t, i));
                    if (!anahtarlar.contains(anahtar(t, l)) && (anahtarlar.insert(anahtar(t, l)), true))
                        satirlar.append(l);
                }
            }
        }
        QStringList sifreli;
        sifreli.reserve(satirlar.size());
        for (const QString& l : satirlar) sifreli.append(sifrele(u.z, l, veriAnahtari));
        common::writeLines(hedef.filePath(dosya), sifreli);
        common::writeLines(hedef.filePath(QStringLiteral("Acik/") + dosya), satirlar);
    }
}

// ---- supplementary information, templates, the client program -------------------------------

void tamamlayicilar(Uretim& u, const QStringList& kodlar) {
    const QDir hedef(u.a.arac.filePath(QStringLiteral("Tablolar")));
    static const char16_t* const kBirimler[] = {u"Adet", u"KG", u"Litre", u"Yüzde", u"Çift", u"m²", u""};
    QStringList bilgi;
    QStringList bilgiKodlari;
    const int n = u.a.adet(1500);
    for (int i = 0; i < n; ++i) {
        const QString kod =
            QStringLiteral("%1%2").arg(QChar(u'A' + i / 999 % 26)).arg(i % 999 + 1, 3, 10, QLatin1Char('0'));
        bilgiKodlari.append(kod);
        const QString aciklama = u.z.sayi(30) == 0 ? tamBoy(u.z, cumle(u.z, 10, 40), 255) : cumle(u.z, 15, 120);
        static const char* const kAktar[] = {"1", "0", ""};
        bilgi.append(QStringLiteral("%1;%2;%3;%4;")
                         .arg(kod, aciklama, QString::fromUtf16(u.z.sec(kBirimler)), QLatin1String(u.z.sec(kAktar))));
    }
    common::writeLines(hedef.filePath(QStringLiteral("TamamlayiciBilgi.txt")), bilgi);

    QStringList istenen;
    const int bloklar = u.a.adet(600);
    for (int b = 0; b < bloklar && !kodlar.isEmpty(); ++b) {
        istenen.append(QStringLiteral("KOD:") + bilgiKodlari.value(b % bilgiKodlari.size()));
        for (int i = 0, m = 2 + u.z.sayi(10); i < m; ++i) istenen.append(u.z.sec(kodlar));
        istenen.append(QString());
    }
    common::writeLines(hedef.filePath(QStringLiteral("TamamlayiciBilgiIstenen.txt")), istenen);
}

// A character of code page 1254 as RTF writes it.
QString rtfMetni(const QString& s) {
    QString out;
    const QByteArray b = common::toCp1254(s);
    for (const char c : b) {
        const uchar h = uchar(c);
        if (h >= 128)
            out += QStringLiteral("\\'%1").arg(h, 2, 16, QLatin1Char('0'));
        else if (c == '\\' || c == '{' || c == '}')
            out += u'\\' + QChar(c);
        else
            out += QChar(c);
    }
    return out;
}

void sablonlar(Uretim& u) {
    const QDir hedef(u.a.arac.filePath(QStringLiteral("Tablolar")));
    for (const QString& ad : u.a.kaynak.entryList({QStringLiteral("*.rtf")}, QDir::Files)) {
        QFile::remove(hedef.filePath(ad));
        if (!QFile::copy(u.a.kaynak.filePath(ad), hedef.filePath(ad)))
            throw common::FileError(QStringLiteral("Dosya kopyalanamadı: %1").arg(ad), hedef.filePath(ad));
    }
    // clang-format off
    static const char16_t* const kAdlar[] = {u"Taahhutname", u"Ordino Talebi", u"Mense Sahadetnamesi Dilekcesi",
        u"Antrepo Beyannamesi Eki", u"Ithalat Dilekcesi", u"Iade Talebi", u"Teminat Mektubu", u"Yetki Belgesi",
        u"Tespit Tutanagi"};
    static const char* const kAlanlar[] = {"[MUSAVIR]", "[FIRMA]", "[BEYANNAMENO]", "[TARIH]", "[GUMRUK]", "[GTIP]"};
    // clang-format on
    for (const char16_t* ad : kAdlar) {
        QString r = QStringLiteral(
            "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}\n");
        r += QStringLiteral("\\f0\\fs24 {\\b ") + rtfMetni(common::turkceBuyukHarf(QString::fromUtf16(ad))) +
             QStringLiteral("}\\par\\par\n");
        for (int p = 0, n = 20 + u.z.sayi(40); p < n; ++p) {
            r += QStringLiteral("\\f1\\fs22 ") + rtfMetni(cumle(u.z, 80, 400));
            r += u' ' + QLatin1String(u.z.sec(kAlanlar)) + QStringLiteral(".\\par\n");
        }
        r += QStringLiteral("}\n");
        yaz(hedef.filePath(QString::fromUtf16(ad) + QStringLiteral(".rtf")), r.toLatin1());
    }
}

// A stand-in of the client program: an MZ header, the note of the old stand-in, then bytes.
void kavanExe(Uretim& u) {
    QByteArray b("MZ", 2);
    b += QByteArray(58, '\0');
    b += QByteArray("\x40\0\0\0", 4);
    b += common::toCp1254(QStringLiteral("Kavan istemci programı yerine örnek dosya.\r\n"));
    const qsizetype boy = 3 * 1024 * 1024 + 123457;
    b.reserve(boy);
    while (b.size() < boy) {
        const std::uint64_t r = u.z.ham();
        b.append(reinterpret_cast<const char*>(&r), 8);
    }
    b.resize(boy);
    yaz(u.a.arac.filePath(QStringLiteral("Kavan.Exe")), b);
}

std::optional<double> sayiOku(const QString& s) {
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok && d > 0 && d <= 50 ? std::optional(d) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    Ayarlar a;
    QStringList konumlu;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--olcek") && i + 1 < args.size()) {
            const auto d = sayiOku(args[++i]);
            if (!d) {
                err << "HATA: --olcek 0 ile 50 arasında bir sayı olmalı: " << args[i] << '\n';
                return 2;
            }
            a.olcek = *d;
        } else if (args[i] == QLatin1String("--tohum") && i + 1 < args.size()) {
            a.tohum = args[++i].toULongLong();
        } else {
            konumlu.append(args[i]);
        }
    }
    if (konumlu.size() != 2) {
        err << "Kullanım: OrnekUret <kaynak Tablolar klasörü> <araç klasörü> [--olcek N] [--tohum N]\n";
        return 2;
    }
    a.kaynak = QDir(konumlu[0]);
    a.arac = QDir(konumlu[1]);
    try {
        const QString tablolar = a.arac.filePath(QStringLiteral("Tablolar"));
        if (!QDir().mkpath(tablolar + QStringLiteral("/Acik")))
            throw common::FileError(QStringLiteral("Klasör oluşturulamadı: %1").arg(tablolar), tablolar);
        const cipher::Anahtarlar anahtarlar = cipher::Anahtarlar::yukle(a.arac.path());
        Zar z(a.tohum);
        Uretim u{a, z, {}, {}};
        for (const QJsonValue v : isoOku(a, QStringLiteral("iso_3166-2.json"), QStringLiteral("3166-2"))) {
            const QJsonObject o = v.toObject();
            const QString kod = o.value(QStringLiteral("code")).toString();
            if (kod.startsWith(QLatin1String("TR-")) && kod.size() == 5) {
                const int p = kod.mid(3).toInt();
                if (u.iller.size() < p) u.iller.resize(p);
                if (p > 0) u.iller[p - 1] = cp1254Yap(o.value(QStringLiteral("name")).toString());
            }
        }
        if (u.iller.size() != 81 || u.iller.contains(QString())) {
            err << "UYARI: iso-codes bulunamadı (" << a.isoKlasoru
                << "); ülke, döviz ve il tabloları elle yazılmış satırlarla kalır\n";
            u.iller = yerAdlari();
        }
        const auto mo = moOku(a.ceviriKlasoru + QStringLiteral("/iso_3166-1.mo"));
        for (const QJsonValue v : isoOku(a, QStringLiteral("iso_3166-1.json"), QStringLiteral("3166-1")))
            u.ulkeler.append(
                {v.toObject().value(QStringLiteral("alpha_2")).toString(), cp1254Yap(turkcesi(mo, v.toObject()))});
        if (u.ulkeler.isEmpty()) u.ulkeler = {{QStringLiteral("TR"), QStringLiteral("Türkiye")}};

        referansTablolari(u, anahtarlar.veri);
        Zar tarifeZari(a.tohum + 1);
        const QStringList kodlar = tarifeYaz(a, tarifeZari);
        tamamlayicilar(u, kodlar);
        sablonlar(u);
        kavanExe(u);
        const QString sema = a.arac.filePath(QStringLiteral("Tablolar/KavanDB.sql"));
        QFile::remove(sema);
        if (!QFile::copy(a.kaynak.filePath(QStringLiteral("KavanDB.sql")), sema))
            throw common::FileError(QStringLiteral("Dosya kopyalanamadı: %1").arg(sema), sema);
    } catch (const std::exception& e) {
        err << "HATA: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
