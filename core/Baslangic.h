// What the window's creation handler does before any control is involved, shared with the
// command-line front so that both start from the same settings and the same number format.
#pragma once

#include <QStringList>

class Modul;

// Decimal "," and thousands "." for every number/text conversion of the run, whatever the
// system's locale says now or later.
void sayiBiciminiSabitle();

// The creation handler's steps in their order: number format, PARAMETRE (the first of
// arguments, unchanged, or empty), settings load. arguments excludes the program name.
// Throws common::FileError when the settings file cannot be written or read.
void baslangic(Modul& modul, const QStringList& arguments);
