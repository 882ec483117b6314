// The schema script's batch rules. Kept apart from the runner so that the rules can be
// checked line by line without a server.
#include "provisioning/Batches.h"

namespace provisioning {
namespace {

// Spaces and every C0 control character, as a classic Trim removes them (QString::trimmed
// would also take Unicode spaces such as U+00A0 that the script may carry as data).
bool isTrimmed(QChar c) { return c.unicode() <= 0x20; }

QString trimControls(const QString& line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isTrimmed(line[begin])) ++begin;
    while (end > begin && isTrimmed(line[end - 1])) --end;
    return line.mid(begin, end - begin);
}

// ASCII folding only: the comparison must not depend on the process locale.
bool isGoLine(const QString& trimmed) {
    return trimmed.size() == 2 && (trimmed[0] == u'g' || trimmed[0] == u'G') &&
           (trimmed[1] == u'o' || trimmed[1] == u'O');
}

}  // namespace

QStringList scriptBatches(const QStringList& lines) {
    QStringList batches;
    QString current;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = trimControls(lines[i]);
        if (trimmed.isEmpty()) continue;
        if (isGoLine(trimmed)) {
            batches.append(current);
            current.clear();
            continue;
        }
        if (!trimmed.startsWith(u'/')) current += u' ' + lines[i];
        if (i == lines.size() - 1 && !current.isEmpty()) batches.append(current);
    }
    return batches;
}

}  // namespace provisioning
