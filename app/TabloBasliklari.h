// Captions of the single-table list of the main window, in list order (positions 0 to 61).
#pragma once

#include <QStringList>

QStringList tabloBasliklari();
