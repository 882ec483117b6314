// The bank file normaliser: a raw bank list "Bankalar.txt" becomes "Bankalar2.txt", the plain
// fixed-width list that the BANKALAR catalogue entry reads once it has been scrambled (code in
// columns 1-12, bank name in 13-47, branch in 48-82, names in Turkish upper case, sorted by
// code). Both files are in the process's current folder, not the tool's.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class Modul;

namespace reftables {

// Width of the bank name and of the branch name in the output line.
inline constexpr int kBankaAlanBoyu = 35;

// The Turkish upper case of one character: i->İ, ı->I, ç ğ ö ş ü -> Ç Ğ Ö Ş Ü, other a..z to
// A..Z, everything else unchanged.
QChar HarfBuyut(QChar c);
// HarfBuyut of every character, whatever the text's length.
QString TurkceBuyukHarf(const QString& text);

// One input line in the output layout, always 82 characters: the first 12 characters as they
// stand (padded with spaces when the line is shorter), then the text between column 13 and the
// first "-" and the text after that "-" (the whole line when there is none), each trimmed, cut
// or padded to kBankaAlanBoyu and upper-cased.
QString bankaSatiri(const QString& satir);
// Every input line converted, then sorted by the first 12 characters compared by their code
// page 1254 codes; lines with equal codes keep their input order.
QStringList bankaListesi(const QStringList& satirlar);

// "BankaDosyası  Düzenle": clears the log, reads Bankalar.txt from the current folder, shows
// the sorted lines in the log and writes them to Bankalar2.txt there (code page 1254, CR LF,
// replacing an existing file). A missing input throws common::FileError with nothing written.
void BankaDosyasiDuzenle(Modul& modul);

}  // namespace reftables
