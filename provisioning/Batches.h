// Cutting a schema script into the batches that are sent one by one: SQL Server's tool
// style, where a line reading "go" closes a batch. Pure text work; sending the batches and
// reporting their errors is the runner's (Veritabani.cpp).
#pragma once

#include <QString>
#include <QStringList>

namespace provisioning {

// The batches of the script's lines, in order. Blank lines (nothing left after trimming
// spaces and control characters) are skipped; a line that is "go" in any letter case once
// trimmed closes the batch, also an empty one (sent as "", which the server refuses); a line
// whose trimmed text begins with "/" is left out; every other line is appended as one space
// and the untrimmed line, so a batch is one long line. An unclosed batch is sent when the
// script's very last line is one of its lines, not when blank lines follow it.
QStringList scriptBatches(const QStringList& lines);

}  // namespace provisioning
