// GtipDosyasi: a tariff data file (GTIPDATA.mdb) as the delivery lays it out, written with the
// Jet 4 writer for tests, the sample delivery and the benchmark. Codes are written as they
// come; permit rows are kept until finish() because the file holds table GTIP first.
#pragma once

#include "tests/support/Jet4Writer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace gtipdosyasi {

// The fields of table GTIP as the delivery declares them, in order (KAYITID first).
QList<jet::ColumnSpec> gtipAlanlari();
// KAYITID, GTIP, OIZNO, OIZBOY.
QList<jet::ColumnSpec> ozelIzinAlanlari();

class GtipDosyasi {
public:
    // eksikAlanlar: declared fields left out of table GTIP (a faulty delivery).
    explicit GtipDosyasi(const QString& path, const QStringList& eksikAlanlar = {});
    ~GtipDosyasi();

    // One code: field -> value; fields not given are NULL, KAYITID is numbered.
    void kod(const QHash<QString, QVariant>& alanlar);
    // One permit row (values as stored: null, or whole numbers).
    void izin(const QString& gtip, const QVariant& oizno, const QVariant& oizboy);
    // Writes the file; without permit rows OZELIZINLER is still there, empty.
    void bitir();

private:
    jet::Jet4Writer writer_;
    QList<jet::ColumnSpec> alanlar_;
    bool basladi_ = false;
    QList<QList<QVariant>> izinler_;
};

}  // namespace gtipdosyasi
