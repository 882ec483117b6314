// Error texts for the edges of the program (window, command line).
#include "core/HataMesaji.h"

#include "db/DbError.h"
#include "common/TextFile.h"

QString hataMesaji(const std::exception& error) {
    if (const auto* db = dynamic_cast<const db::DbError*>(&error)) return db->message();
    if (const auto* file = dynamic_cast<const common::FileError*>(&error)) return file->message();
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("Beklenmeyen bir hata oluştu.") : text;
}
