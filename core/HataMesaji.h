// The text shown for an error that ends a command, the same in the window's message box and
// in the command-line front's "HATA: " line.
#pragma once

#include <QString>
#include <exception>

// db::DbError: its server messages; common::FileError: its Turkish text; any other
// exception: its what() (UTF-8).
QString hataMesaji(const std::exception& error);
