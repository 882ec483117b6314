// Terminal front of Pencere. A confirmation nobody can answer (no terminal, no --evet) is a
// Cancel, so an unattended run never hangs and never does what it was not told to.
#include "cli/TerminalPenceresi.h"

#include <QCoreApplication>

TerminalPenceresi::TerminalPenceresi(QTextStream& in, QTextStream& out, QTextStream& err, Ayar ayar)
    : in_(in), out_(out), err_(err), ayar_(ayar) {}

void TerminalPenceresi::appendLog(const QString& line) {
    cubuguSil();
    out_ << line << '\n';
    out_.flush();
}

// The terminal keeps what was printed; a cleared log only matters to the window.
void TerminalPenceresi::clearLog() {}

void TerminalPenceresi::setProgressRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

void TerminalPenceresi::setProgress(int position) {
    position_ = position;
    cubuguCiz();
}

void TerminalPenceresi::setStatus(const QString& text) {
    status_ = text;
    cubuguCiz();
}

void TerminalPenceresi::repaint() {
    out_.flush();
    err_.flush();
}

void TerminalPenceresi::processEvents() { QCoreApplication::processEvents(); }

bool TerminalPenceresi::confirm(const QString& text) {
    cubuguSil();
    if (ayar_.deneme) {
        bildir(text + QStringLiteral(" -> Tamam (deneme: hiçbir şey yazılmaz)"));
        return true;
    }
    if (ayar_.evet) {
        bildir(text + QStringLiteral(" -> Tamam (--evet)"));
        return true;
    }
    if (!ayar_.girisTerminal) {
        bildir(text + QStringLiteral(" -> İptal (soru yanıtlanamıyor; onay için --evet verin)"));
        return false;
    }
    bekleyenleriYaz();
    err_ << text << QStringLiteral(" [Tamam: e / İptal: h] ");
    err_.flush();
    QString answer;
    if (!in_.readLineInto(&answer)) return false;
    answer = answer.trimmed().toLower();
    return answer == u"e" || answer == u"evet" || answer == u"t" || answer == u"tamam";
}

void TerminalPenceresi::message(const QString& text) {
    cubuguSil();
    bildir(text);
}

void TerminalPenceresi::bildir(const QString& line) {
    if (!ayar_.hataTerminal) {
        bekleyenler_.append(line);
        return;
    }
    err_ << line << '\n';
    err_.flush();
}

void TerminalPenceresi::bekleyenleriYaz(const QString& hata) {
    for (const QString& line : std::as_const(bekleyenler_)) {
        QString metin = line;
        if (metin.startsWith(QStringLiteral("HATA: "))) metin.remove(0, 6);
        if (!hata.isEmpty() && hata.contains(metin.trimmed())) continue;
        err_ << line << '\n';
    }
    bekleyenler_.clear();
    err_.flush();
}

QStringList TerminalPenceresi::chooseFiles() {
    if (chosenFiles_.isEmpty()) message(QStringLiteral("Komut satırında dosya seçilmedi."));
    return chosenFiles_;
}

// No buttons on a terminal.
void TerminalPenceresi::setCommandsEnabled(bool) {}

void TerminalPenceresi::requestQuit() { quitRequested_ = true; }

void TerminalPenceresi::cubuguCiz() {
    if (!ayar_.hataTerminal) return;
    constexpr int kGenislik = 30;
    const int aralik = maximum_ - minimum_;
    int dolu = aralik > 0 ? (position_ - minimum_) * kGenislik / aralik : 0;
    dolu = qBound(0, dolu, kGenislik);
    err_ << "\r\033[K[" << QString(dolu, u'#') << QString(kGenislik - dolu, u'.') << "] " << position_ << '/'
         << maximum_ << ' ' << status_;
    err_.flush();
    cubukCizili_ = true;
}

void TerminalPenceresi::cubuguSil() {
    if (!cubukCizili_) return;
    err_ << "\r\033[K";
    err_.flush();
    cubukCizili_ = false;
}
