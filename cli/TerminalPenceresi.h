// The Pencere of kavandb-cli. Log lines go to standard output exactly as the window's log
// would hold them; everything else a person would see (messages, questions, a progress bar)
// goes to standard error, so that the output can be piped and compared.
#pragma once

#include "core/Pencere.h"

#include <QTextStream>

class TerminalPenceresi : public Pencere {
public:
    struct Ayar {
        bool evet = false;           // --evet: every confirmation is answered OK
        bool girisTerminal = false;  // stdin is a terminal: confirmations are asked there
        bool hataTerminal = false;   // stderr is a terminal: a progress bar is drawn there
        bool deneme = false;         // --dene: nothing is written, so every confirmation is OK
    };

    TerminalPenceresi(QTextStream& in, QTextStream& out, QTextStream& err, Ayar ayar);

    void appendLog(const QString& line) override;
    void clearLog() override;
    void setProgressRange(int minimum, int maximum) override;
    void setProgress(int position) override;
    void setStatus(const QString& text) override;
    void repaint() override;
    void processEvents() override;
    bool confirm(const QString& text) override;
    bool soruYanitlanabilir() const override { return ayar_.evet || ayar_.girisTerminal; }
    void message(const QString& text) override;
    QStringList chooseFiles() override;
    void setCommandsEnabled(bool enabled) override;
    void requestQuit() override;

    bool quitRequested() const { return quitRequested_; }
    // Without a terminal on standard error, notices (message texts, the echo of an answered
    // question) wait here, so that a failure's "HATA: " line can come first; the front writes
    // them when the command ends, leaving out any whose text the error line already holds.
    void bekleyenleriYaz(const QString& hata = {});
    bool girisTerminali() const { return ayar_.girisTerminal; }
    // What the file dialog returns: the files named on the command line.
    void setChosenFiles(const QStringList& files) { chosenFiles_ = files; }

private:
    void cubuguCiz();
    void cubuguSil();
    void bildir(const QString& line);

    QTextStream& in_;
    QTextStream& out_;
    QTextStream& err_;
    Ayar ayar_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    QString status_;
    bool cubukCizili_ = false;
    bool quitRequested_ = false;
    QStringList chosenFiles_;
    QStringList bekleyenler_;
};
