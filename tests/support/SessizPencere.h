// A Pencere that shows nothing and answers every question OK: what a benchmark runs a
// command with, so that only the command's own work is measured.
#pragma once

#include "core/Pencere.h"

class SessizPencere : public Pencere {
public:
    void appendLog(const QString&) override {}
    void clearLog() override {}
    void setProgressRange(int, int) override {}
    void setProgress(int) override {}
    void setStatus(const QString&) override {}
    void repaint() override {}
    void processEvents() override {}
    bool confirm(const QString&) override { return true; }
    void message(const QString&) override {}
    QStringList chooseFiles() override { return {}; }
    void setCommandsEnabled(bool) override {}
    void requestQuit() override {}
};
