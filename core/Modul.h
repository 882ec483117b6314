// Modul: the GUI-free heart of the tool. It holds what the main window carries besides its
// controls: the state fields, the edit-box texts the connection strings are built from, the
// three connections with their commands and queries, the tool's folder and the cipher keys.
// Commands take a Modul& and report through its Pencere.
#pragma once

#include "core/Gunluk.h"
#include "core/Pencere.h"
#include "core/Sonuc.h"
#include "db/Command.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "cipher/Anahtarlar.h"

#include <QString>
#include <functional>

class Modul;

// Commands that a lower layer runs but may not include (the population in provisioning, the
// run modes in core, the all-tables update in reftables). The fronts set them once, at start,
// through komutlar::kancalariKur; an unset hook refuses with a log line (kancayiCalistir).
struct Kancalar {
    using Komut = std::function<void(Modul&)>;
    Komut TopluAktar;                // "&Aktar": the bulk import of every reference table
    Komut GTIP2002Guncelle;          // the tariff update, asking its own question
    Komut TamamlayiciBilgiYukle;     // the supplementary information load
    Komut SerbestYaziYukle;          // every template of Tablolar, without a question, replacing same-named rows
    Komut TumTablolariGuncelle;      // "Tüm Tabloları Güncelle"
    Komut DegisenTablolariGuncelle;  // "En Son Değişen Tabloları Güncelle"
};

class Modul {
    // Declared first: `pencere` refers to them.
    Gunluk gunluk_;
    GunlukPenceresi gunlukPenceresi_;

public:
    // toolFolder: the folder of the tool (settings file, Tablolar, data); a relative folder is
    // taken from the current folder at construction and kept absolute.
    Modul(const QString& toolFolder, Pencere& pencere);
    Modul(const Modul&) = delete;
    Modul& operator=(const Modul&) = delete;

    // The front's Pencere, every log line also going into the kept log.
    Pencere& pencere;
    Gunluk& gunluk() { return gunluk_; }

    Kancalar kancalar;

    // The tool's pauses (the one before it ends under GTIPKAPAT) go through here: a real sleep
    // unless a test puts its own clock in, to see the pause asked for without waiting it out.
    std::function<void(int milliseconds)> bekle;

    // State fields.
    QString PARAMETRE;
    QString SunucuAdi;
    QString DatabaseAdi;
    QString KullaniciAdi;
    QString Sifre;
    QString ActiveDatabaseName;

    // Texts of the edit boxes Edit1 (server), Edit2 (database), Edit3 (login), Edit4 (password).
    // The window copies its boxes here before a command and back after the settings load.
    QString Edit1;
    QString Edit2;
    QString Edit3;
    QString Edit4;

    cipher::Anahtarlar anahtarlar;

    // Outcome of the running command for the front (see Sonuc.h).
    Sonuc sonuc;

    // Connections (declared before the components that refer to them).
    db::Connection KavanDB;
    db::Connection DBMaster;
    db::Connection ADOCon_GTIPDATA;

    db::Command ImCommand;     // KavanDB
    db::Command IBUpdateSQL1;  // KavanDB
    db::Command MCommand;      // DBMaster

    db::Query ImQuery;        // KavanDB
    db::Query AQQryGenel;     // KavanDB
    db::Query IBQuery1;       // KavanDB
    db::Query IBQuery2;       // KavanDB
    db::Query MQuery;         // DBMaster
    db::Query DsOzelBaslik;   // KavanDB: SELECT * FROM OZELBASLIK
    db::Query DsOzel;         // KavanDB: SELECT * FROM OZEL
    db::Query DsActiveKey;    // KavanDB: SELECT * FROM ACTIVKEY
    db::Query DsYazilar;      // KavanDB: SELECT * FROM YAZILAR
    db::Query AQGTIP;         // ADOCon_GTIPDATA: SELECT * FROM GTIP
    db::Query AQOZELIZINLER;  // ADOCon_GTIPDATA: SELECT * FROM OZELIZINLER WHERE GTIP = :GTIP

    // The tool's folder, absolute, with a trailing separator.
    const QString& klasor() const { return klasor_; }
    // A path inside the tool's folder ("Tablolar/Gumrukler.txt").
    QString yol(const QString& relative) const;
    // A delivered file in Tablolar, found without regard to ASCII letter case; the exact
    // path is returned when nothing matches (so that a read reports the file as missing).
    QString tablolarDosyasi(const QString& fileName) const;

private:
    QString klasor_;
};

// Runs a hook; an unset one logs "HATA: <ad> bu sürümde henüz desteklenmiyor." and records the
// failure in modul.sonuc instead of pretending the step ran.
void kancayiCalistir(Modul& modul, const Kancalar::Komut& kanca, const QString& ad);
