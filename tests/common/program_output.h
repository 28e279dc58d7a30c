#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tests {

// Runs a program to its end and answers what it wrote to standard output; empty when it
// did not finish within 30 s.
QString programOutput(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace tests
