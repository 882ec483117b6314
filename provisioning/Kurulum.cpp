// The set-up record: one row in a table of the tool's own, written between steps on the target
// connection, never inside a step's own transaction, so that it names the step a kill stopped.
#include "provisioning/Kurulum.h"

#include "core/Modul.h"

namespace provisioning {
namespace {

const QString kTablo = QStringLiteral("KAVANDB_KURULUM");

// Runs one batch on the target database, opening the connection only for it when it was closed.
QList<db::ResultSet> calistir(Modul& modul, const QString& batch, const QList<QVariant>& degerler = {}) {
    const bool acikti = modul.KavanDB.isOpen();
    if (!acikti) modul.KavanDB.open();
    QList<db::ResultSet> sonuc;
    try {
        sonuc = modul.KavanDB.execute(batch, degerler);
    } catch (...) {
        if (!acikti) modul.KavanDB.close();
        throw;
    }
    if (!acikti) modul.KavanDB.close();
    return sonuc;
}

QVariant tekDeger(const QList<db::ResultSet>& sonuc) {
    if (sonuc.isEmpty() || sonuc.last().rows.isEmpty()) return {};
    return sonuc.last().rows.first().value(0);
}

}  // namespace

const QStringList& kurulumAdimlari() {
    static const QStringList adimlar = {
        QStringLiteral("Şema betiği"),
        QStringLiteral("Başvuru tablolarının toplu aktarımı"),
        QStringLiteral("GTIP tablosu güncellemesi"),
        QStringLiteral("Tamamlayıcı bilgi yüklemesi"),
        QStringLiteral("Serbest format yazıları yüklemesi"),
        QStringLiteral("Kavan.Exe yüklemesi"),
    };
    return adimlar;
}

KurulumDurumu kurulumDurumu(Modul& modul) {
    const QVariant kayit = tekDeger(calistir(
        modul, QStringLiteral("SELECT CASE WHEN OBJECT_ID('") + kTablo +
                   QStringLiteral("', 'U') IS NULL THEN -1 ELSE 0 END")));
    if (kayit.toInt() < 0) {
        const QVariant tablolar =
            tekDeger(calistir(modul, QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE xtype = 'U'")));
        if (tablolar.toLongLong() > 0) return {KurulumDurumu::Tur::KayitYok, 0, false};
        return {KurulumDurumu::Tur::Yarim, kSemaAdimi, false};
    }
    const QList<db::ResultSet> satir =
        calistir(modul, QStringLiteral("SELECT ADIM, TAMAMLANDI FROM ") + kTablo);
    if (satir.isEmpty() || satir.last().rows.isEmpty()) return {KurulumDurumu::Tur::Yarim, kSemaAdimi};
    const QVector<QVariant>& r = satir.last().rows.first();
    if (r.value(1).toBool()) return {KurulumDurumu::Tur::Tamam, int(kurulumAdimlari().size())};
    return {KurulumDurumu::Tur::Yarim, qBound(0, r.value(0).toInt(), int(kurulumAdimlari().size()) - 1)};
}

void kurulumKaydiniBaslat(Modul& modul) {
    calistir(modul, QStringLiteral("CREATE TABLE ") + kTablo +
                        QStringLiteral(" (ADIM int NOT NULL, TAMAMLANDI bit NOT NULL, ZAMAN datetime NOT NULL);"
                                       " INSERT INTO ") +
                        kTablo + QStringLiteral(" (ADIM, TAMAMLANDI, ZAMAN) VALUES (0, 0, GETDATE())"));
}

namespace {

// A database made before the record existed (its population run again by hand) stays without one.
void kaydet(Modul& modul, int adim, bool tamam) {
    calistir(modul,
             QStringLiteral("IF OBJECT_ID('") + kTablo + QStringLiteral("', 'U') IS NOT NULL UPDATE ") + kTablo +
                 QStringLiteral(" SET ADIM = ?, TAMAMLANDI = ?, ZAMAN = GETDATE()"),
             {adim, tamam ? 1 : 0});
}

}  // namespace

void kurulumAdimi(Modul& modul, int adim) { kaydet(modul, adim, false); }

void kurulumTamamlandi(Modul& modul) { kaydet(modul, int(kurulumAdimlari().size()), true); }

}  // namespace provisioning
