/*
 * Formats the stage durations, held in seconds, as one trace line in milliseconds with one
 * decimal: 0.0456 becomes "45.6". The polished flag picks the label in front of the
 * post-processing time.
 */
#include "EllowmarchApp/PipelineTimings.h"

namespace {

QString milliseconds(double seconds)
{
    return QString::number(seconds * 1000.0, 'f', 1);
}

} // namespace

QString PipelineTimings::traceLine() const
{
    return QStringLiteral(
               "Zeiten (ms): Vorbereitung %1, Encoder %2, Decoder %3, Erkennung %4, %5 %6, bis zum Einfügen %7")
        .arg(milliseconds(preparation), milliseconds(encoder), milliseconds(decoder), milliseconds(recognition),
             polished ? QStringLiteral("Sprachmodell") : QStringLiteral("Bereinigung"), milliseconds(postProcessing),
             milliseconds(untilPaste));
}
