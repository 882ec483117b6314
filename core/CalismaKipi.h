// Unattended run modes: the one word a scheduler or installer gives on the command line, the
// command it starts when the window is first activated, and when the tool ends afterwards.
#pragma once

#include <QString>

class Modul;

enum class KipKomutu { Yok, Tarife, Degisen, Tum, Tamamlayici };

// The command of a run-mode word; words are compared exactly, letter case included, so any
// other spelling (and no word) starts nothing.
KipKomutu kipKomutu(const QString& PARAMETRE);

// "GTIP 2026 Tablosu Güncelle" (Button7Click): the tariff update, which skips its question
// under GTIPKAPAT; under GTIPKAPAT then the changed tables, a pause of 2000 ms and the end of
// the application. An error on the way ends none of this: the tool stays open.
void TarifeKomutu(Modul& modul);

// The pause before the tool ends under GTIPKAPAT.
constexpr int kGtipKapatBekleme = 2000;
