// Test fixture of the reference table tests: a tool folder in a temporary directory, a
// database on the embedded engine reached through the real connection settings, a recording
// Pencere, and scrambled data files written into Tablolar the way the delivery tool writes them.
#pragma once

#include "core/Modul.h"
#include "tests/support/TestPenceresi.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

class ReftablesOrtami : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs one batch on the target database.
    void sql(const QString& batch);
    // Every row of a SELECT on the target database, each value as text ("" for NULL).
    QList<QStringList> satirlar(const QString& select);
    // The first value of the first row, as a variant (invalid when there is no row or NULL).
    QVariant deger(const QString& select);
    // syscolumns.length of a column (0 when the column or table is missing).
    int kolonBoyu(const QString& tablo, const QString& kolon);
    bool anahtarVar(const QString& anahtarAdi);

    // Writes Tablolar/ad with every line scrambled under the data key (CR LF, code page 1254).
    void veriDosyasi(const QString& ad, const QStringList& duzSatirlar);
    // The same file, not scrambled.
    void duzDosya(const QString& ad, const QStringList& satirlar);

    QTemporaryDir klasor;
    TestPenceresi pencere;
    std::unique_ptr<Modul> modul;
};
