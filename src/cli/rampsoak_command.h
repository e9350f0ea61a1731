#pragma once
// zucomm rampsoak read | write | show: ramp/soak programs between .r$s files
// and controllers, on the same transfers as the ramp/soak window, for pushing
// one schedule to many controllers; and a program file as a table.
#include <QStringList>
#include <QTextStream>

namespace zu::cli {

// args: "rampsoak", the verb and its options.
int RunRampSoak(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace zu::cli
