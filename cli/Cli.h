// kavandb-cli: the tool's commands without a window.
//   kavandb-cli [--klasor DIR] [--evet] [--dene] KOMUT [ARGÜMAN...]
// Exit status: 0 success; 1 the command failed or refused (an error ended it, or the log
// reported a refusal or failure), with one "HATA: ..." line on stderr; 2 wrong usage, with a
// "HATA: " line naming the problem before the usage text; 3 a confirmation answered Cancel
// before anything changed, or a question nobody can answer refused up front; 4 a Cancel after
// changes were stored (partly done, what was done and skipped listed on stderr).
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

inline constexpr int kBasarili = 0;
inline constexpr int kHata = 1;
inline constexpr int kKullanimHatasi = 2;
inline constexpr int kIptal = 3;
inline constexpr int kKismen = 4;

// Thrown by a command that finds its arguments wrong: the problem, the usage text, exit status 2.
struct KullanimHatasi {
    QString sorun;
};

struct Ortam {
    QString varsayilanKlasor;    // the tool's folder when --klasor is not given
    bool girisTerminal = false;  // stdin is a terminal
    bool hataTerminal = false;   // stderr is a terminal
};

// Runs one command line (program name excluded) and returns the exit status.
int calistir(const QStringList& arguments, const Ortam& ortam, QTextStream& in, QTextStream& out, QTextStream& err);

}  // namespace cli
