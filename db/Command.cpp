// Command: the text goes to the server exactly as set; only an empty text is refused here,
// since a server would refuse it too and the driver cannot report that case uniformly.
#include "db/Command.h"

#include "db/LayerError.h"

namespace db {

void Command::execute() { execute({}); }

void Command::execute(const QList<QVariant>& parameters) {
    if (text_.trimmed().isEmpty())
        connection_.fail(layerError(QStringLiteral("Komut metni boş: sunucuya gönderilecek bir ifade yok."),
                                    QStringLiteral("42000")));
    connection_.execute(text_, parameters);
}

}  // namespace db
