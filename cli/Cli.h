// kavandb-cli: the tool's commands without a window.
//   kavandb-cli [--klasor DIR] [--evet] KOMUT [ARGÜMAN...]
// Exit status: 0 success, 1 an error ended the command or the log reported a failure ("HATA: ..."
// on stderr), 2 wrong usage, 3 a question was answered Cancel.
#pragma once

#include <QStringList>
#include <QTextStream>

class Modul;
class TerminalPenceresi;

namespace cli {

// What a command gets: the Modul (settings already loaded), its own arguments and the streams.
struct Baglam {
    Modul& modul;
    QStringList argumanlar;
    QTextStream& in;
    QTextStream& out;
    QTextStream& err;
    TerminalPenceresi& terminal;
};

// Thrown by a command that finds its arguments wrong: usage text and exit status 2.
struct KullanimHatasi {};

struct Ortam {
    QString varsayilanKlasor;   // the tool's folder when --klasor is not given
    bool girisTerminal = false; // stdin is a terminal
    bool hataTerminal = false;  // stderr is a terminal
};

// Runs one command line (program name excluded) and returns the exit status.
int calistir(const QStringList& arguments, const Ortam& ortam, QTextStream& in, QTextStream& out,
             QTextStream& err);

}  // namespace cli
