// GTIP2002's layout as two lists: what the creation statement declares and what later
// releases append through KolonEkle. A database made by an older release gains the missing
// columns at the end, in call order, so its column order differs from a fresh one's.
#include "tariff/Sema.h"

#include "core/Modul.h"
#include "provisioning/Kolonlar.h"

#include <QSet>

namespace tariff {
namespace {

// These type texts are pasted as they are into the creation statement and into the KolonEkle
// calls, so each one must be valid SQL type text.
const QString kV40 = QStringLiteral("varchar(40)");
const QString kV1 = QStringLiteral("varchar(1)");
const QString kSmall = QStringLiteral("smallint");

// Appends each name with the same type, in the order given; in bildirilenKolonlar that order
// becomes the column order of the creation statement.
void ekle(QList<Kolon>& liste, std::initializer_list<const char16_t*> adlar, const QString& tip) {
    for (const char16_t* ad : adlar) liste.append({QString::fromUtf16(ad), tip});
}

// The range is inclusive at both ends: ("GV_EXT", 1, 10) gives GV_EXT1 to GV_EXT10, which is ten
// columns, and ("OIZ", 24, 85, "BOY") gives OIZ24BOY to OIZ85BOY, which is 62 columns.
void sirali(QList<Kolon>& liste, const QString& onEk, int ilk, int son, const QString& tip,
            const QString& sonEk = QString()) {
    for (int i = ilk; i <= son; ++i) liste.append({onEk + QString::number(i) + sonEk, tip});
}

// Mark and companion, in pairs: LISTE6, LISTE6BOY, LISTE7, ...
void ciftler(QList<Kolon>& liste, std::initializer_list<const char16_t*> isaretler) {
    // The mark keeps the bare name as varchar(1), and its companion is the same name plus "BOY" as
    // smallint, added straight after it.
    for (const char16_t* ad : isaretler) {
        liste.append({QString::fromUtf16(ad), kV1});
        liste.append({QString::fromUtf16(ad) + QStringLiteral("BOY"), kSmall});
    }
}

// Builds the guard that goes before a create statement: the statement runs only when sysobjects
// holds no user table ('U') with that name, so running it on an existing database creates nothing.
// The create text is appended directly, so it becomes the body of the if.
QString korumali(const QString& tablo) {
    return QStringLiteral("if not exists (select 1 from  sysobjects where  id = object_id('") + tablo +
           QStringLiteral("') and   type = 'U')");
}

}  // namespace

// Counted through the calls below: 2 + 28 + 10 + 9 + 5 + 4 + 2 + 1 + 2 + 6 + 1 + 4 + 10 + 170 + 2
// = 256.
QList<Kolon> bildirilenKolonlar() {
    QList<Kolon> k;
    k.append({QStringLiteral("GTIP"), QStringLiteral("varchar(16)")});
    k.append({QStringLiteral("BILGI"), QStringLiteral("varchar(1000)")});
    // clang-format off
    ekle(k, {u"GV_EFTA", u"GV_AB", u"GV_ROM", u"GV_LIT", u"GV_EST", u"GV_CEK", u"GV_SLO", u"GV_POL",
             u"GV_MAK", u"GV_DU", u"GV_ISR", u"GV_SLV", u"GV_LET", u"GV_MAC", u"GV_BUL", u"GV_EAGU",
             u"GV_GYU", u"GV_HIR", u"GV_BOSHER", u"GV_OTDU", u"GV_TUN", u"GV_FAS", u"GV_BS",
             u"GV_GAZSER", u"GV_GUR", u"GV_ARN", u"GV_SUR", u"GV_MIS"},                     kV40);
    sirali(k, QStringLiteral("GV_EXT"), 1, 10,                                                kV40);
    ekle(k, {u"TF_AB", u"TF_EFTA", u"TF_ROM", u"TF_LIT", u"TF_EST", u"TF_POL", u"TF_SLV",
             u"TF_DU", u"TF_ARN"},                                                             kV40);
    ekle(k, {u"TKF_EFTA", u"TKF_AB", u"TKF_EST", u"TKF_SLV", u"TKF_LET"},                      kV40);
    sirali(k, QStringLiteral("TF_EXT"), 1, 4,                                                 kV40);
    ekle(k, {u"TKF_DU", u"TKF_SIN"},                                                           kV40);
    ekle(k, {u"OLCUBIRIMI"},                                                QStringLiteral("varchar(20)"));
    ekle(k, {u"LISTE1", u"LISTE2"},                                                            kV1);
    ciftler(k, {u"LISTE5", u"LISTE6", u"LISTE7"});
    ekle(k, {u"OZELIZINVAR"},                                                                  kV1);
    sirali(k, QStringLiteral("TKF_EXT"), 1, 4,                                                kV40);
    ciftler(k, {u"LISTEEK1", u"LISTEEK3", u"LISTEEK4", u"LISTEEK6", u"LISTEEK7"});
    // clang-format on
    for (int n = 1; n <= 85; ++n) {
        // Here each OIZn is followed straight away by OIZnBOY. eklenenKolonlar instead adds OIZ24
        // to OIZ85 first and the BOY columns after them.
        k.append({QStringLiteral("OIZ%1").arg(n), kSmall});
        k.append({QStringLiteral("OIZ%1BOY").arg(n), kSmall});
    }
    k.append({QStringLiteral("EK5STAT"), QStringLiteral("varchar(6)")});
    k.append({QStringLiteral("EK5STATBOY"), kSmall});
    return k;
}

// Counted: 18 + 10 + 5 + 4 + 4 + 4 + 16 + 2 + 62 + 62 = 187. Seventeen of these names are absent
// from the creation statement: six GV_, five TF_, four TKF_, and LISTEEK5 with LISTEEK5BOY.
QList<Kolon> eklenenKolonlar() {
    QList<Kolon> k;
    // clang-format off
    ekle(k, {u"GV_HIR", u"GV_OTDU", u"GV_TUN", u"GV_FAS", u"GV_BS", u"GV_GAZSER", u"GV_KOS",
             u"GV_GUR", u"GV_ARN", u"GV_SUR", u"GV_MIS", u"TF_ARN", u"TKF_SIN", u"GV_GKORE",
             u"GV_MLZ", u"GV_SIN", u"GV_D8", u"GV_IRAN"},                                       kV40);
    sirali(k, QStringLiteral("GV_EXT"), 1, 10,                                                kV40);
    ekle(k, {u"TF_GKORE", u"TF_MLZ", u"TF_SIN", u"TF_KOS", u"TF_IRAN"},                       kV40);
    sirali(k, QStringLiteral("TF_EXT"), 1, 4,                                                 kV40);
    ekle(k, {u"TKF_GKORE", u"TKF_MLZ", u"TKF_KOS", u"TKF_D8"},                                 kV40);
    sirali(k, QStringLiteral("TKF_EXT"), 1, 4,                                                kV40);
    ciftler(k, {u"LISTE6", u"LISTE7", u"LISTEEK1", u"LISTEEK3", u"LISTEEK4", u"LISTEEK5",
                u"LISTEEK6", u"LISTEEK7"});
    ekle(k, {u"EK5STAT"},                                                   QStringLiteral("varchar(6)"));
    ekle(k, {u"EK5STATBOY"},                                                                   kSmall);
    sirali(k, QStringLiteral("OIZ"), 24, 85,                                                  kSmall);
    sirali(k, QStringLiteral("OIZ"), 24, 85,                                  kSmall, QStringLiteral("BOY"));
    // clang-format on
    return k;
}

// A name already declared keeps its declared place, so GV_HIR stays where the create statement
// puts it. A name only KolonEkle adds, such as GV_KOS, goes to the end in call order. That gives
// 256 + 17 = 273.
QList<Kolon> guncelKolonlar() {
    QList<Kolon> k = bildirilenKolonlar();
    QSet<QString> var;
    for (const Kolon& c : k) var.insert(c.ad);
    for (const Kolon& c : eklenenKolonlar())
        if (!var.contains(c.ad)) {
            k.append(c);
            var.insert(c.ad);
        }
    return k;
}

QString GTIP2002Metni() {
    // Every column is written as "name type null,", and the trailing comma is needed because the
    // constraint clause follows.
    QString metin = korumali(QStringLiteral("GTIP2002")) + QStringLiteral("create table [dbo].[GTIP2002] (");
    for (const Kolon& c : bildirilenKolonlar())
        metin += c.ad + u' ' + c.tip +
                 (c.ad == QLatin1String("GTIP") ? QStringLiteral(" not null,") : QStringLiteral(" null,"));
    return metin + QStringLiteral(" constraint PK_GTIP2002 primary key  (GTIP))");
}

// RESMIGAZETEID numbers itself as an identity, and MevzuatYukle finds rows by ADI rather than by
// this id.
QString RESMIGAZETEMetni() {
    return korumali(QStringLiteral("RESMIGAZETE")) +
           QStringLiteral(
               "create table [dbo].[RESMIGAZETE] (RESMIGAZETEID int identity,ADI varchar(30) null,"
               "GAZETE ntext null, constraint PK_RESMIGAZETE primary key  (RESMIGAZETEID))");
}

// The two tables are created first, because the KolonEkle calls below act on GTIP2002. ImCommand's
// text is replaced before each execute.
void GTIP2002Olustur(Modul& modul) {
    modul.ImCommand.setText(GTIP2002Metni());
    modul.ImCommand.execute();
    modul.ImCommand.setText(RESMIGAZETEMetni());
    modul.ImCommand.execute();
    // All 187 calls are made on every run, including the names the creation statement already
    // declares.
    for (const Kolon& c : eklenenKolonlar())
        provisioning::KolonEkle(modul, QStringLiteral("GTIP2002"), c.ad, c.tip, QStringLiteral("null"));
}

}  // namespace tariff
