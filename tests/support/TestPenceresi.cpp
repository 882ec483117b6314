// Recording and scripted answers of the tests' Pencere.
#include "tests/support/TestPenceresi.h"

void TestPenceresi::appendLog(const QString& line) {
    // clearLog() empties only log, so allLog keeps every line across clears.
    log.append(line);
    allLog.append(line);
}

void TestPenceresi::clearLog() {
    log.clear();
    ++clearCount;
}

void TestPenceresi::setProgressRange(int minimum, int maximum) {
    progressMinimum = minimum;
    progressMaximum = maximum;
    // The current range is overwritten, and each call is also kept in order in progressRanges.
    progressRanges.append({minimum, maximum});
}

void TestPenceresi::setProgress(int position) {
    progressPosition = position;
    progressPositions.append(position);
}

void TestPenceresi::setStatus(const QString& text) {
    status = text;
    statuses.append(text);
}

void TestPenceresi::repaint() { ++repaintCount; }

void TestPenceresi::processEvents() { ++processEventsCount; }

bool TestPenceresi::confirm(const QString& text) {
    // The question is recorded before the answer is taken, so it is recorded even when the queue
    // is empty. With answers {true}, the first confirm() returns true and every later one returns
    // false.
    questions.append(text);
    return answers.isEmpty() ? false : answers.takeFirst();
}

void TestPenceresi::message(const QString& text) { messages.append(text); }

QStringList TestPenceresi::chooseFiles() {
    ++fileDialogCount;
    // It is counted before the queue is checked; an empty queue yields an empty list, which stands
    // for a cancelled dialog.
    return fileChoices.isEmpty() ? QStringList() : fileChoices.takeFirst();
}

void TestPenceresi::setCommandsEnabled(bool enabled) {
    commandsEnabled = enabled;
    // The latest state is kept, and each call is also appended, so a test can check that commands
    // were disabled and then enabled again.
    commandsEnabledCalls.append(enabled);
}

void TestPenceresi::requestQuit() { quitRequested = true; }
