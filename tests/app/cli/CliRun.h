// Running brenvox-cli (or another program) as a user would, for the command-line tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace brenvox::test {

// What a run gave: the exit status (-1 when the program crashed or did not finish), standard
// output as bytes and standard error as text.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Runs `program` with the test's environment plus `extraEnvironment` ("NAME=value" entries),
// waiting at most two minutes.
CliRun runProgram(const QString& program, const QStringList& arguments,
                  const QStringList& extraEnvironment = {});

// Runs the built brenvox-cli.
CliRun runCli(const QStringList& arguments, const QStringList& extraEnvironment = {});

} // namespace brenvox::test
