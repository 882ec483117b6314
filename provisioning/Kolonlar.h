// Table and column maintenance: bring a table to its current shape in place by asking the
// server's catalogs and sending guarded ALTER TABLE statements. Never creates or drops a
// table, never logs; a missing table makes the column routines do nothing. Callers pass
// the system's own fixed names only.
#pragma once

#include <QString>

class Modul;

namespace provisioning {

// True when a user table of that name exists (a constraint or other object does not count).
bool TabloVar(Modul& modul, const QString& TabloAdi);
// Adds the column when the table exists and lacks it. tip: "varchar(40)"; bosluk: "null".
void KolonEkle(Modul& modul, const QString& tablo, const QString& kolon, const QString& tip, const QString& bosluk);
// As KolonEkle, with a default that is also written into the existing rows.
void KolonEkleVarsayilanli(Modul& modul, const QString& tablo, const QString& kolon, const QString& tip,
                           const QString& bosluk, const QString& varsayilan);
// Makes a column whose catalog length is exactly eskiBoy into varchar(yeniBoy), dropping and
// re-creating the primary key anahtarAdi around the change when anahtariYenile is set.
void KolonDegistir(Modul& modul, const QString& tablo, const QString& kolon, quint16 eskiBoy, quint16 yeniBoy,
                   const QString& bosluk, bool anahtariYenile, const QString& anahtarAdi);

}  // namespace provisioning
