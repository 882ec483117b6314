// Database check and creation, and the schema script runner.
#pragma once

#include <QString>

class Modul;

namespace provisioning {

// True when the server has a database of that name (asked on the master connection).
bool DbExists(Modul& modul, const QString& DataBaseAdi);
// "KavanDB Kontrol": reports whether the database named by ActiveDatabaseName exists, and for
// one that does, whether its file is usable (embedded server: empty, cut short, unreadable or
// damaged is a logged failure with its cause) and whether its set-up finished (an unfinished
// one is a logged failure naming the step it stopped at).
void VeritabaniKontrol(Modul& modul);

// How the offer to finish an interrupted creation is answered.
enum class DevamOnayi {
    Sor,        // asked as a confirmation
    Evet,       // given beforehand (kavandb-cli olustur --devam)
    Sorulamaz,  // nobody can answer: refused before anything changes
};

// "KavanDB Oluştur": creates the database with its set-up record, runs the schema script, then
// the initial population. Without Tablolar or its schema script it logs a HATA line and creates
// nothing. On a database whose set-up did not finish (and only on such a one) it offers to finish
// it from the step it stopped at; a finished one is refused. When the tariff question lies ahead
// and cannot be answered (Pencere::soruYanitlanabilir), it stops as a Cancel before any change.
void VeritabaniOlustur(Modul& modul, DevamOnayi devam = DevamOnayi::Sor);
// Runs Tablolar/KavanDB.sql batch by batch; true when absent or every batch succeeded.
bool CreateTables(Modul& modul);
// Sends the text of ImCommand; logs a failure with the server's errors; empties the text.
bool KomutuCagir(Modul& modul);

}  // namespace provisioning
