// The tariff update: GTIP2002 refilled from the delivered Access file Tablolar/GTIPDATA.mdb,
// then the sixteen legislation documents into RESMIGAZETE, the tariff version into SABITLER.
// Each of the two refills is all or nothing: a failure in the middle leaves the previous
// tariff (or the previous documents) in place.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Modul;

namespace tariff {

// The files the update needs in Tablolar, in the order they are tested.
QStringList gerekliDosyalar();

// One legislation document as the update stores it.
struct Belge {
    QString mesaj;
    QString baslik;
    QString dosya;
    int sira;       // progress position once stored
    bool sifreCoz;  // decrypted with the legislation key
};
// The sixteen documents in the order they are stored.
QList<Belge> belgeler();

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;Persist Security Info=False;"
QString jetBaglantiMetni(const QString& dosya);

// The version record: SABITLER gains ICGTIPVERSION when it lacks it, its first row gets the
// tariff version, and a client build below 508 is warned about in the log.
void TarifeSurumunuKaydet(Modul& modul);

// Asks first (not under "GTIPKAPAT"), then the schema step, the copy, the documents and the
// version record. A refusal (missing files) and a Cancel are recorded on modul.sonuc; an
// error that ends the copy or the documents is thrown after the refill is rolled back.
void GTIP2002Guncelle(Modul& modul);

// Button4Click, the hidden "GTIP Tablosu Aktarımı": only its log line; it changes nothing.
void GtipTablosuAktarimi(Modul& modul);

}  // namespace tariff
