// The dry run of the update commands (tablo, tum, degisen, aktar): the command reads, checks
// and sends every statement as it would, inside one transaction on the target database that is
// rolled back at the end whatever happens, so that the database is left byte for byte as it
// was. What each file would have changed is logged per table after the command's own lines.
#pragma once

#include <functional>

class Modul;

namespace reftables {

// Runs komut as a dry run. Its outcome (an error that ends it, a refusal in modul.sonuc) is
// the command's own, as in a real run.
void DenemeCalistir(Modul& modul, const std::function<void()>& komut);

}  // namespace reftables
