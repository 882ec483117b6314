// Backups of the tool's database on the configured server: the same BACKUP and RESTORE
// statements for the embedded engine and a real SQL Server, sent through the database layer.
// The settings live in yedek.ini of the tool's folder (key=value lines):
//   yedek=guncellemeden-once   a backup before every command that changes tables (off when absent)
//   yedek_sayisi=5             how many of those automatic backups are kept
//   yedek_klasoru=DIR          on a real server, the folder on the server's machine for the
//                              files (empty: the server's default backup folder)
// The embedded engine keeps its files only in its own backup folder (data/yedek).
#pragma once

#include <QString>

class Modul;

namespace provisioning {

struct YedekAyarlari {
    bool guncellemedenOnce = false;
    int sayi = 5;
    QString klasor;
};
// Reads yedek.ini; a missing file gives the defaults. A value it cannot read throws
// std::runtime_error naming the line, so that a mistyped setting never goes unnoticed.
YedekAyarlari yedekAyarlari(const QString& toolFolder);

// "Yedekle": BACKUP DATABASE of the target database into `dosya` (a file name in the backup
// folder; empty: "<veritabanı>_yyyyMMdd_HHmmss.bak"), a new file each time (WITH INIT). Logs the
// server's messages and the file. Returns the name the server got. Throws DbError on failure.
QString VeritabaniniYedekle(Modul& modul, const QString& dosya);

// "Geri Yükle": after a confirmation (Cancel records the outcome and touches nothing), the
// database goes into single-user mode, is restored from `dosya` WITH REPLACE and is opened to
// everyone again, on the master connection; the multi-user step runs also when the restore fails.
void VeritabaniniGeriYukle(Modul& modul, const QString& dosya);

// Under yedek=guncellemeden-once: a backup before `komut` changes anything, into the oldest of
// yedek_sayisi rotating files "<veritabanı>_oto_<n>.bak", named in the log. Nothing happens when
// the setting is off or the database does not exist yet. A failed backup throws
// std::runtime_error (Turkish), which stops the command before it starts.
void GuncellemedenOnceYedekle(Modul& modul, const QString& komut);

}  // namespace provisioning
