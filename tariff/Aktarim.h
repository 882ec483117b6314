// One source row of the tariff file into one row of GTIP2002: which source field feeds which
// column and how its text is converted, and the writer that inserts the rows. The writer
// sends one prepared INSERT per row and keeps nothing of a row once it is written, so
// memory stays flat however long the tariff is.
#pragma once

#include "db/Driver.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

class Modul;

namespace tariff {

// A tariff error with its Turkish text (UTF-8 in what()).
class TarifeHatasi : public std::runtime_error {
public:
    explicit TarifeHatasi(const QString& metin) : std::runtime_error(metin.toStdString()) {}
};

enum class Kural {
    Kirpilmis,   // the source field of the same name, trimmed
    OlduguGibi,  // the source field of the same name, not trimmed
    Sifreli,     // the source field decrypted with the tariff key, not trimmed
    OzelIzin,    // filled from the permit rows (OZELIZINVAR, OIZn, OIZnBOY)
    Bos,         // no rule: stays NULL (GV_EST, GV_CEK and any column of no current use)
};

// The rule of a GTIP2002 column, by name.
Kural kolonKurali(const QString& kolon);

// The fields the source query declares for table GTIP, in order; the file must have them all.
QStringList kaynakAlanlari();
// The fields of OZELIZINLER the permits are read from.
QStringList ozelIzinAlanlari();

// Leading and trailing characters with codes 0 to 32 removed.
QString kirp(const QString& metin);

// One row of OZELIZINLER as read: the permit number and its companion (either may be null).
struct OzelIzin {
    QVariant OIZNO;
    QVariant OIZBOY;
};

// The source row's field text by name: "" for NULL, numbers in decimal.
using KaynakAlan = std::function<QString(const QString& alan)>;

class TarifeYazici {
public:
    // Reads GTIP2002's catalog on the target connection; throws when the table is missing.
    explicit TarifeYazici(Modul& modul);

    // Inserts one row. Throws TarifeHatasi naming the code for a permit number with no
    // column or a companion that is not a whole number within smallint; DbError when the
    // server refuses the row.
    void yaz(const KaynakAlan& kaynak, const QList<OzelIzin>& izinler);

    // Rows written so far, and the permit rows they carried.
    int kodSayisi() const { return kodSayisi_; }
    int izinSayisi() const { return izinSayisi_; }

private:
    struct Yuva {  // one column of the INSERT
        QString kolon;
        Kural kural;
        db::FieldInfo alan;
        bool tamSayi;  // int or smallint: "" is NULL, anything else must be a whole number
    };
    QVariant donustur(const Yuva& y, const QString& metin, const QString& kod) const;

    Modul& modul_;
    QString insert_;
    QList<Yuva> yuvalar_;
    int ozelIzinVar_ = -1;
    QList<int> oiz_;     // per permit number 1..85: slot of OIZn, -1 when absent
    QList<int> oizBoy_;  // per permit number 1..85: slot of OIZnBOY
    QList<QVariant> degerler_;
    int kodSayisi_ = 0;
    int izinSayisi_ = 0;
};

}  // namespace tariff
