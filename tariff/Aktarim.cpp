// The column mapping and the row writer. Text values go through the layer's own conversion
// (code page 1254, cut to the column's width); the companions are checked here so that a bad
// value is reported with the tariff code it belongs to.
#include "tariff/Aktarim.h"

#include "tariff/Sema.h"

#include "core/Modul.h"
#include "cipher/Sifre.h"
#include "db/FieldValue.h"
#include "db/SqlText.h"

#include <QHash>

namespace tariff {
namespace {

constexpr int kIzinSayisi = 85;

QHash<QString, Kural> kuralTablosu() {
    QHash<QString, Kural> t;
    for (const Kolon& k : guncelKolonlar()) {
        const QString& ad = k.ad;
        Kural kural = Kural::Bos;
        if (ad == QLatin1String("GTIP") || ad == QLatin1String("OLCUBIRIMI") || ad.startsWith(QLatin1String("LISTE")))
            kural = Kural::Kirpilmis;
        else if (ad == QLatin1String("BILGI"))
            kural = Kural::Sifreli;
        else if (ad == QLatin1String("GV_EST") || ad == QLatin1String("GV_CEK"))
            kural = Kural::Bos;
        else if (ad.startsWith(QLatin1String("GV_")) || ad.startsWith(QLatin1String("TF_")) ||
                 ad.startsWith(QLatin1String("TKF_")))
            kural = Kural::Kirpilmis;
        else if (ad.startsWith(QLatin1String("EK5STAT")))
            kural = Kural::OlduguGibi;
        else if (ad == QLatin1String("OZELIZINVAR") || ad.startsWith(QLatin1String("OIZ")))
            kural = Kural::OzelIzin;
        t.insert(ad, kural);
    }
    return t;
}

bool tamSayiKolonu(db::FieldType t) { return t == db::FieldType::SmallInt || t == db::FieldType::Int; }

// "OIZ12" -> 12, "OIZ12BOY" -> 12 with boy set; 0 for any other name.
int izinNumarasi(const QString& kolon, bool& boy) {
    boy = kolon.endsWith(QLatin1String("BOY"));
    const QString sayi = kolon.mid(3, kolon.size() - 3 - (boy ? 3 : 0));
    bool ok = false;
    const int n = sayi.toInt(&ok);
    return ok && n >= 1 && n <= kIzinSayisi ? n : 0;
}

}  // namespace

QStringList kaynakAlanlari() {
    QStringList a{QStringLiteral("KAYITID"), QStringLiteral("GTIP"), QStringLiteral("BILGI"),
                  QStringLiteral("OLCUBIRIMI")};
    // clang-format off
    for (const char* ad : {"GV_EFTA", "GV_AB", "GV_ROM", "GV_LIT", "GV_SLO", "GV_POL", "GV_MAK", "GV_DU",
                           "GV_ISR", "GV_SLV", "GV_LET", "GV_MAC", "GV_BUL", "GV_EAGU", "GV_GYU", "GV_BOSHER",
                           "GV_OTDU", "GV_TUN", "GV_FAS", "GV_BS", "GV_GAZSER", "GV_HIR", "GV_KOS", "GV_GUR",
                           "GV_ARN", "GV_SUR", "GV_MIS", "GV_GKORE", "GV_MLZ", "GV_SIN", "GV_KOSOVA",
                           "GV_IRAN", "GV_D8"})
        a.append(QLatin1String(ad));
    for (int i = 1; i <= 10; ++i) a.append(QStringLiteral("GV_EXT%1").arg(i));
    for (const char* ad : {"TF_AB", "TF_EFTA", "TF_ROM", "TF_LIT", "TF_EST", "TF_POL", "TF_SLV", "TF_DU",
                           "TF_ARN", "TF_GKORE", "TF_SIN", "TF_KOS", "TF_IRAN", "TF_D8"})
        a.append(QLatin1String(ad));
    for (int i = 1; i <= 4; ++i) a.append(QStringLiteral("TF_EXT%1").arg(i));
    a.append(QStringLiteral("TF_MLZ"));
    for (const char* ad : {"TKF_EFTA", "TKF_AB", "TKF_EST", "TKF_SLV", "TKF_LET", "TKF_DU", "TKF_SIN",
                           "TKF_GKORE", "TKF_MLZ", "TKF_KOS", "TKF_D8"})
        a.append(QLatin1String(ad));
    for (int i = 1; i <= 4; ++i) a.append(QStringLiteral("TKF_EXT%1").arg(i));
    for (const char* ad : {"LISTE1", "LISTE7", "LISTEEK3", "LISTEEK4", "LISTE2", "LISTE5", "LISTE6", "LISTEEK1",
                           "LISTEEK5", "LISTEEK6", "LISTEEK7", "LISTE5BOY", "LISTE6BOY", "LISTE7BOY",
                           "LISTEEK1BOY", "LISTEEK3BOY", "LISTEEK4BOY", "LISTEEK5BOY", "LISTEEK6BOY",
                           "LISTEEK7BOY", "EK5STATBOY", "EK5STAT"})
        a.append(QLatin1String(ad));
    // clang-format on
    return a;
}

QStringList ozelIzinAlanlari() {
    return {QStringLiteral("KAYITID"), QStringLiteral("GTIP"), QStringLiteral("OIZNO"), QStringLiteral("OIZBOY")};
}

Kural kolonKurali(const QString& kolon) {
    static const QHash<QString, Kural> tablo = kuralTablosu();
    return tablo.value(kolon.toUpper(), Kural::Bos);
}

QString kirp(const QString& metin) {
    qsizetype bas = 0, son = metin.size();
    while (bas < son && metin[bas].unicode() <= 32) ++bas;
    while (son > bas && metin[son - 1].unicode() <= 32) --son;
    return metin.mid(bas, son - bas);
}

TarifeYazici::TarifeYazici(Modul& modul) : modul_(modul), oiz_(kIzinSayisi + 1, -1), oizBoy_(kIzinSayisi + 1, -1) {
    const std::optional<db::TableDef> tablo = modul.KavanDB.describeTable(QStringLiteral("GTIP2002"));
    if (!tablo) throw TarifeHatasi(QStringLiteral("GTIP2002 tablosu bulunamadı."));
    QStringList adlar, isaretler;
    for (const db::FieldInfo& alan : tablo->columns) {
        const Kural kural = kolonKurali(alan.name);
        if (kural == Kural::Bos) continue;
        const int yer = int(yuvalar_.size());
        const QString ad = alan.name.toUpper();
        if (kural == Kural::OzelIzin) {
            bool boy = false;
            if (ad == QLatin1String("OZELIZINVAR"))
                ozelIzinVar_ = yer;
            else if (const int n = izinNumarasi(ad, boy))
                (boy ? oizBoy_ : oiz_)[n] = yer;
        }
        yuvalar_.append({ad, kural, alan, tamSayiKolonu(alan.type)});
        adlar.append(db::bracketed(alan.name));
        isaretler.append(QStringLiteral("?"));
    }
    insert_ = QStringLiteral("INSERT INTO [GTIP2002] (%1) VALUES (%2)")
                  .arg(adlar.join(QStringLiteral(", ")), isaretler.join(QStringLiteral(", ")));
    degerler_.resize(yuvalar_.size());
}

QVariant TarifeYazici::donustur(const Yuva& y, const QString& metin, const QString& kod) const {
    if (!y.tamSayi) return db::toColumnValue(y.alan, metin);
    const QString sayi = metin.trimmed();
    if (sayi.isEmpty()) return {};
    qint64 n = 0;
    const bool kucuk = y.alan.type == db::FieldType::SmallInt;
    if (!db::parseInteger(sayi, n) || (kucuk && (n < -32768 || n > 32767)))
        throw TarifeHatasi(
            QStringLiteral("GTIPDATA.mdb: %1 kodunun %2 değeri (%3) %4 bir tam sayı değil.")
                .arg(kod, y.kolon, metin, kucuk ? QStringLiteral("-32768 ile 32767 arasında") : QString())
                .simplified());
    return db::toColumnValue(y.alan, qlonglong(n));
}

void TarifeYazici::yaz(const KaynakAlan& kaynak, const QList<OzelIzin>& izinler) {
    const QString kod = kirp(kaynak(QStringLiteral("GTIP")));
    for (qsizetype i = 0; i < yuvalar_.size(); ++i) {
        const Yuva& y = yuvalar_[i];
        switch (y.kural) {
        case Kural::Kirpilmis: degerler_[i] = donustur(y, kirp(kaynak(y.kolon)), kod); break;
        case Kural::OlduguGibi: degerler_[i] = donustur(y, kaynak(y.kolon), kod); break;
        case Kural::Sifreli:
            degerler_[i] = donustur(y, cipher::MetinSifrele(kaynak(y.kolon), modul_.anahtarlar.gtip, false), kod);
            break;
        case Kural::OzelIzin:
        case Kural::Bos: degerler_[i] = QVariant(); break;
        }
    }
    // Rows in the order read: a later row of the same number overwrites the companion.
    for (const OzelIzin& izin : izinler) {
        qint64 n = 0;
        const QString no = db::textOf(izin.OIZNO);
        if (!db::parseInteger(no, n) || n < 1 || n > kIzinSayisi || oiz_[n] < 0 || oizBoy_[n] < 0)
            throw TarifeHatasi(QStringLiteral("GTIPDATA.mdb: %1 kodunun özel izin numarası (%2) için GTIP2002 "
                                              "tablosunda kolon yok; izin numaraları 1 ile 85 arasında olmalı.")
                                   .arg(kod, no.isEmpty() ? QStringLiteral("boş") : no));
        if (ozelIzinVar_ >= 0)
            degerler_[ozelIzinVar_] = db::toColumnValue(yuvalar_[ozelIzinVar_].alan, QStringLiteral("1"));
        degerler_[oiz_[n]] = db::toColumnValue(yuvalar_[oiz_[n]].alan, qlonglong(1));
        const QString boy = db::textOf(izin.OIZBOY);
        const Yuva& boyYuvasi = yuvalar_[oizBoy_[n]];
        degerler_[oizBoy_[n]] =
            boy.trimmed().isEmpty() ? db::toColumnValue(boyYuvasi.alan, qlonglong(0)) : donustur(boyYuvasi, boy, kod);
    }
    modul_.KavanDB.execute(insert_, degerler_);
    ++kodSayisi_;
    izinSayisi_ += int(izinler.size());
}

}  // namespace tariff
