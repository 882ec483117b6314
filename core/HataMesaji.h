// The text shown for an error that ends a command, the same in the window's message box and
// in the command-line front's "HATA: " line.
#pragma once

#include <QString>
#include <exception>

// db::DbError: its server messages; common::FileError: its Turkish text; any other
// exception: its what() (UTF-8). A database file the server could not open or use gets its
// cause (see dosyaTanisi) after the server's text.
QString hataMesaji(const std::exception& error);

// Why a database file of the embedded server cannot be used, and what to do about it: a full
// disk, no permission, a missing file, an empty or damaged one (checked with SQLite's integrity
// check), or a damaged server catalog (sunucuKatalogu: the file is master.db). Dropping is
// advised only for a file found damaged, and a backup comes first. Empty when the file is sound
// and the disk has room.
QString dosyaTanisi(const QString& dosya, bool sunucuKatalogu, const QString& sunucununMetni = {});
