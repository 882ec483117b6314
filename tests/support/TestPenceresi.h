// TestPenceresi: the Pencere of the tests. It records every call a command makes (log lines,
// progress, status, repaints, questions, messages) and answers confirmations and the file
// dialog from a script the test sets up beforehand, so no person is ever asked.
#pragma once

#include "core/Pencere.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TestPenceresi : public Pencere {
public:
    // --- Script: what the "person" answers. ---
    // confirm() takes the first entry; an empty queue answers Cancel (false).
    QList<bool> answers;
    // chooseFiles() takes the first entry; an empty queue answers "cancelled" (no files).
    QList<QStringList> fileChoices;

    // --- Record. ---
    QStringList log;     // the log as it stands now (clearLog empties it)
    QStringList allLog;  // every line ever appended, clears notwithstanding
    int clearCount = 0;
    int progressMinimum = 0;  // a fresh progress bar runs 0..100 at position 0
    int progressMaximum = 100;
    int progressPosition = 0;
    QList<QPair<int, int>> progressRanges;  // every setProgressRange(minimum, maximum)
    QList<int> progressPositions;           // every setProgress(position)
    QString status;
    QStringList statuses;  // every setStatus
    int repaintCount = 0;
    int processEventsCount = 0;
    QStringList questions;  // texts of every confirm(), in order
    QStringList messages;   // texts of every message(), in order
    int fileDialogCount = 0;
    bool commandsEnabled = true;
    QList<bool> commandsEnabledCalls;
    bool quitRequested = false;

    void appendLog(const QString& line) override;
    void clearLog() override;
    void setProgressRange(int minimum, int maximum) override;
    void setProgress(int position) override;
    void setStatus(const QString& text) override;
    void repaint() override;
    void processEvents() override;
    bool confirm(const QString& text) override;
    void message(const QString& text) override;
    QStringList chooseFiles() override;
    void setCommandsEnabled(bool enabled) override;
    void requestQuit() override;
};
