// The special permits import: empties OZELBASLIK and OZEL through the Modul's queries and
// hands the 23 fixed special-permit lists one by one to the per-list step, which in this
// system changes nothing. The tables themselves come from the schema script.
#pragma once

#include <QString>
#include <span>

class Modul;

namespace reftables {

// One special-permit list: its position, its list number ("1048", "1248IIA") and its
// description (ending with the official gazette page).
struct OzelIzinListesi {
    quint8 Posis;
    const char16_t* Dosya;
    const char16_t* Aciklama;
};

// The 23 lists, in the order the command passes them.
std::span<const OzelIzinListesi> ozelIzinListeleri();

// The per-list step. What it should do with a list is not defined: it leaves the tables as
// they are.
void OzelDosyaAktar(Modul& modul, quint8 Posis, const QString& Dosya, const QString& Aciklama);

// "Özel İzinler Dosyası Aktarımı": progress to 0, the log line "ÖZEL İZİNLER tablosu verileri
// işleniyor...", every row of OZELBASLIK and then of OZEL deleted, then OzelDosyaAktar for
// each list. The deletes are one all-or-nothing step: an error (a missing table, a refused
// delete) leaves both tables as they were and reaches the caller as db::DbError.
void OzelIzinleriAktar(Modul& modul);

}  // namespace reftables
