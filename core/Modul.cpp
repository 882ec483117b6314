// Modul's construction: every component on its connection, as the window owned them.
#include "core/Modul.h"

#include "common/Paths.h"

#include <QDir>

Modul::Modul(const QString& toolFolder, Pencere& p)
    : gunluk_(toolFolder),
      gunlukPenceresi_(p, gunluk_),
      pencere(gunlukPenceresi_),
      anahtarlar(cipher::Anahtarlar::yukle(toolFolder)),
      KavanDB(toolFolder),
      DBMaster(toolFolder),
      ADOCon_GTIPDATA(toolFolder),
      ImCommand(KavanDB),
      IBUpdateSQL1(KavanDB),
      MCommand(DBMaster),
      ImQuery(KavanDB),
      AQQryGenel(KavanDB),
      IBQuery1(KavanDB),
      IBQuery2(KavanDB),
      MQuery(DBMaster),
      DsOzelBaslik(KavanDB, QStringLiteral("SELECT * FROM OZELBASLIK")),
      DsOzel(KavanDB, QStringLiteral("SELECT * FROM OZEL")),
      DsActiveKey(KavanDB, QStringLiteral("SELECT * FROM ACTIVKEY")),
      DsYazilar(KavanDB, QStringLiteral("SELECT * FROM YAZILAR")),
      AQGTIP(ADOCon_GTIPDATA, QStringLiteral("SELECT * FROM GTIP")),
      AQOZELIZINLER(ADOCon_GTIPDATA, QStringLiteral("SELECT * FROM OZELIZINLER WHERE GTIP = :GTIP")),
      klasor_(common::withTrailingSeparator(toolFolder)) {
    gunluk_.setSirlar([this] { return QStringList{Sifre, Edit4}; });
}

void kancayiCalistir(Modul& modul, const Kancalar::Komut& kanca, const QString& ad) {
    if (kanca) {
        kanca(modul);
        return;
    }
    const QString neden = ad + QStringLiteral(" bu sürümde henüz desteklenmiyor.");
    modul.pencere.appendLog(QStringLiteral("HATA: ") + neden);
    modul.sonuc.hata(neden);
}

QString Modul::yol(const QString& relative) const {
    return QDir::cleanPath(klasor_ + relative);
}

QString Modul::tablolarDosyasi(const QString& fileName) const {
    return common::findFileIgnoringCase(yol(QStringLiteral("Tablolar")), fileName);
}
