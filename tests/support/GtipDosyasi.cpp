// The field list follows the delivered tariff file: texts of 50 for the duty families (one of
// 40, one of 1), 255 or 1 for list marks, long integers for the companions, a memo for BILGI.
#include "tests/support/GtipDosyasi.h"

namespace gtipdosyasi {
namespace {

using jet::ColumnSpec;
using jet::ColumnType;

void metin(QList<ColumnSpec>& l, std::initializer_list<const char*> adlar, int boy) {
    for (const char* ad : adlar) l.append({QString::fromLatin1(ad), ColumnType::Text, boy});
}

void sirali(QList<ColumnSpec>& l, const char* onEk, int ilk, int son, int boy) {
    for (int i = ilk; i <= son; ++i) l.append({QString::fromLatin1(onEk) + QString::number(i), ColumnType::Text, boy});
}

}  // namespace

QList<ColumnSpec> gtipAlanlari() {
    QList<ColumnSpec> l;
    l.append({QStringLiteral("KAYITID"), ColumnType::AutoNumber, 0});
    metin(l, {"GTIP"}, 16);
    l.append({QStringLiteral("BILGI"), ColumnType::Memo, 0});
    metin(l, {"OLCUBIRIMI"}, 20);
    // clang-format off
    metin(l, {"GV_EFTA", "GV_AB", "GV_ROM", "GV_LIT", "GV_SLO", "GV_POL", "GV_MAK", "GV_DU", "GV_ISR",
              "GV_SLV", "GV_LET", "GV_MAC", "GV_BUL", "GV_EAGU", "GV_GYU", "GV_BOSHER", "GV_OTDU", "GV_TUN",
              "GV_FAS", "GV_BS", "GV_GAZSER", "GV_HIR", "GV_KOS", "GV_GUR", "GV_ARN", "GV_SUR", "GV_MIS",
              "GV_GKORE", "GV_MLZ", "GV_SIN", "GV_KOSOVA", "GV_IRAN", "GV_D8"}, 50);
    sirali(l, "GV_EXT", 1, 10, 50);
    metin(l, {"TF_AB", "TF_EFTA", "TF_ROM", "TF_LIT", "TF_EST", "TF_POL", "TF_SLV", "TF_DU", "TF_ARN",
              "TF_GKORE", "TF_SIN", "TF_KOS", "TF_IRAN", "TF_D8"}, 50);
    sirali(l, "TF_EXT", 1, 4, 50);
    metin(l, {"TF_MLZ"}, 40);
    metin(l, {"TKF_EFTA", "TKF_AB", "TKF_EST", "TKF_SLV", "TKF_LET", "TKF_DU", "TKF_SIN", "TKF_GKORE",
              "TKF_MLZ", "TKF_KOS", "TKF_D8"}, 50);
    sirali(l, "TKF_EXT", 1, 3, 50);
    metin(l, {"TKF_EXT4"}, 1);
    metin(l, {"LISTE1", "LISTE7", "LISTEEK3", "LISTEEK4"}, 255);
    metin(l, {"LISTE2", "LISTE5", "LISTE6", "LISTEEK1", "LISTEEK5", "LISTEEK6", "LISTEEK7"}, 1);
    for (const char* ad : {"LISTE5BOY", "LISTE6BOY", "LISTE7BOY", "LISTEEK1BOY", "LISTEEK3BOY", "LISTEEK4BOY",
                           "LISTEEK5BOY", "LISTEEK6BOY", "LISTEEK7BOY", "EK5STATBOY"})
        l.append({QString::fromLatin1(ad), ColumnType::Long, 0});
    metin(l, {"EK5STAT"}, 6);
    // clang-format on
    return l;
}

QList<ColumnSpec> ozelIzinAlanlari() {
    return {{QStringLiteral("KAYITID"), ColumnType::AutoNumber, 0},
            {QStringLiteral("GTIP"), ColumnType::Text, 16},
            {QStringLiteral("OIZNO"), ColumnType::Integer, 0},
            {QStringLiteral("OIZBOY"), ColumnType::Integer, 0}};
}

GtipDosyasi::GtipDosyasi(const QString& path, const QStringList& eksikAlanlar) : writer_(path) {
    for (const ColumnSpec& c : gtipAlanlari())
        if (!eksikAlanlar.contains(c.name)) alanlar_.append(c);
}

GtipDosyasi::~GtipDosyasi() = default;

void GtipDosyasi::kod(const QHash<QString, QVariant>& alanlar) {
    if (!basladi_) {
        writer_.beginTable(QStringLiteral("GTIP"), alanlar_);
        basladi_ = true;
    }
    QList<QVariant> satir;
    satir.reserve(alanlar_.size());
    for (const ColumnSpec& c : alanlar_) satir.append(alanlar.value(c.name));
    writer_.addRow(satir);
}

void GtipDosyasi::izin(const QString& gtip, const QVariant& oizno, const QVariant& oizboy) {
    izinler_.append({QVariant(), gtip, oizno, oizboy});
}

void GtipDosyasi::bitir() {
    if (!basladi_) writer_.beginTable(QStringLiteral("GTIP"), alanlar_);
    writer_.beginTable(QStringLiteral("OZELIZINLER"), ozelIzinAlanlari());
    for (const QList<QVariant>& s : izinler_) writer_.addRow(s);
    izinler_.clear();
    writer_.finish();
}

}  // namespace gtipdosyasi
