// Test fixture of the reference table tests: a tool folder in a temporary directory, a
// database on the embedded engine reached through the real connection settings, a recording
// Pencere, and scrambled data files written into Tablolar the way the delivery tool writes them.
#pragma once

#include "tests/support/AracOrtami.h"

#include <QTemporaryDir>

class ReftablesOrtami : public AracOrtami {
protected:
    void SetUp() override;

    // syscolumns.length of a column (0 when the column or table is missing).
    int kolonBoyu(const QString& tablo, const QString& kolon);
    bool anahtarVar(const QString& anahtarAdi);

    // Writes Tablolar/ad with every line scrambled under the data key (CR LF, code page 1254).
    void veriDosyasi(const QString& ad, const QStringList& duzSatirlar);
    // The same file, not scrambled.
    void duzDosya(const QString& ad, const QStringList& satirlar);

    QTemporaryDir klasor;
};
