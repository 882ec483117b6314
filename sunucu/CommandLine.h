// kavandb-sunucu's command line:
//   kavandb-sunucu --klasor DIR [--adres 127.0.0.1] [--port 1433] [--durma-suresi 10]
//                                                                   serve the tool folder's server; on
//                                                                   SIGTERM running batches get that many
//                                                                   seconds to finish
//   kavandb-sunucu --klasor DIR giris-ekle LOGIN                    add a login (password on stdin)
//   kavandb-sunucu --klasor DIR giris-sil LOGIN                     remove a login
// Errors go to err as "HATA: ..." with exit status 1, as kavandb-cli does.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace sunucu {

int runCommandLine(const QStringList& arguments, QTextStream& in, QTextStream& out, QTextStream& err);

}  // namespace sunucu
