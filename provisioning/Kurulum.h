// The record of a database's set-up: which step of the creation ran last and whether the
// whole population finished. It lives in a small table of the tool's own inside the database
// (the client product reads its tables by name and never this one), so that an interrupted
// creation can say so and be finished from where it stopped.
#pragma once

#include <QString>
#include <QStringList>

class Modul;

namespace provisioning {

// The steps of a creation in order: the schema script, then the population's steps.
const QStringList& kurulumAdimlari();
inline constexpr int kSemaAdimi = 0;

struct KurulumDurumu {
    enum class Tur {
        Tamam,      // the record says the population finished
        KayitYok,   // holds tables but no record: made before the record existed, taken as finished
        Yarim,      // not finished; adim is the step where it stopped
    };
    Tur tur = Tur::Tamam;
    int adim = 0;
    bool kayitVar = true;  // false: no record table at all
};

// Reads the record on the target connection (the database must exist). A database without the
// record and without any table is one whose creation stopped before the schema script.
KurulumDurumu kurulumDurumu(Modul& modul);
// Creates the record at the schema step, right after CREATE DATABASE.
void kurulumKaydiniBaslat(Modul& modul);
// Step `adim` begins; its work is not stored yet.
void kurulumAdimi(Modul& modul, int adim);
// Every step has run.
void kurulumTamamlandi(Modul& modul);

}  // namespace provisioning
