// Pencere: the only way a command reaches the person in front of the tool.
// Three implementations: TForm1 (the window), the terminal front of kavandb-cli and
// TestPenceresi (tests). Commands never include a widget header; they call this.
#pragma once

#include <QString>
#include <QStringList>

class Pencere {
public:
    virtual ~Pencere() = default;

    // Log (Memo1): lines are appended and never edited afterwards.
    virtual void appendLog(const QString& line) = 0;
    virtual void clearLog() = 0;

    // ProgressBar1 and the status text Panel3.
    virtual void setProgressRange(int minimum, int maximum) = 0;
    virtual void setProgress(int position) = 0;
    virtual void setStatus(const QString& text) = 0;

    // Make the latest log, progress and status visible while a command still runs.
    virtual void repaint() = 0;
    // Let the window handle input that is waiting (only the tariff update and start-up do).
    virtual void processEvents() = 0;
    // A point of a long command where stopping leaves nothing half-written (see Durdurma.h).
    // The window lets itself be repainted here; true once the person has asked to stop.
    virtual bool durdurulsunMu() { return false; }

    // A confirmation box with OK and Cancel: true only for OK.
    virtual bool confirm(const QString& text) = 0;
    // Whether a confirmation can get a real answer. A command that will ask one checks this
    // before it changes anything, so that an unanswerable question never stops it halfway.
    virtual bool soruYanitlanabilir() const { return true; }
    // A plain message box with OK.
    virtual void message(const QString& text) = 0;
    // OpenDialog1 (several RTF templates may be chosen); empty when cancelled.
    virtual QStringList chooseFiles() = 0;

    // Enable or disable the nine command buttons (tariff update only).
    virtual void setCommandsEnabled(bool enabled) = 0;
    // Ask the application to end once the running handler has returned.
    virtual void requestQuit() = 0;
};
